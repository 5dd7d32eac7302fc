#include "TabFixture.h"

#include "platform/StringTable.h"
#include "support/SlowSheet.h"
#include "support/WhileReportIsMade.h"

#include <QDir>
#include <QTest>
#include <QTimer>

using namespace qx::test;

namespace {

const QString kTerminated = QStringLiteral("Verification Terminated.");
const QString kCancelled = QStringLiteral("Verification process cancelled.");
const QString kNoFavorites = QStringLiteral("Currently there are no user favorites available to verify. ");

// A favourites folder with link entries, and a server whose style sheet renders reports.
class VerificationPanel : public TabTest {
protected:
    void SetUp() override
    {
        TabTest::SetUp();
        state->location = files.mkdir(QStringLiteral("fav")) + QLatin1Char('/');
        state->currentServer = state->defaultServer = files.mkdir(QStringLiteral("server")) + QLatin1Char('/');
        state->clientPath = files.mkdir(QStringLiteral("client")) + QLatin1Char('/');
        files.write(QStringLiteral("server/Docs/_Global Information/UserFav/QX_VerifyReport.xsl"),
                    "<?xml version=\"1.0\"?>\n"
                    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                    "<xsl:template match=\"/\"><html/></xsl:template></xsl:stylesheet>\n");
        // The suite's store files the report book in QX_TOC.xml.
        state->onAddNodeToFav = [this](const QString&) {
            QByteArray toc = TempDir::read(files.file(QStringLiteral("fav/QX_TOC.xml")));
            toc.replace("</QX_Books>",
                        "<Book><Book_Name>Verifying User Favorites Link</Book_Name>"
                        "<Book_File>QXR.xml</Book_File><Book_Acro>QXR1</Book_Acro></Book></QX_Books>");
            files.write(QStringLiteral("fav/QX_TOC.xml"), toc);
        };
        storeChoice(QStringLiteral("False"));
    }
    void writeFavorites(int links)
    {
        QByteArray entries;
        for (int i = 0; i < links; ++i)
            entries += "<Book><Book_Name>Link " + QByteArray::number(i) + "</Book_Name><Book_File type=\"htm\">page"
                + QByteArray::number(i) + ".htm</Book_File><Book_Acro>L</Book_Acro></Book>";
        files.write(QStringLiteral("fav/QX_TOC.xml"),
                    "<?xml version=\"1.0\"?>\n<QX_Master><QX_Books>" + entries + "</QX_Books></QX_Master>\n");
    }
    // Shows the tab on its verification area and records every value the bar takes.
    void openPanel()
    {
        shownTab();
        QTest::keyClick(areaList(), Qt::Key_Down);
        ASSERT_TRUE(child<QWidget>("fraVerifyUserFav")->isVisible());
        QObject::connect(bar(), &QProgressBar::valueChanged, tab.get(), [this](int v) { barValues << v; });
    }
    // Clicks Cancel verification the way a user would while an entry is verified: the
    // click waits in the queue until the run lets the message loop run.
    QMetaObject::Connection cancelWhenBarReaches(int value)
    {
        return QObject::connect(bar(), &QProgressBar::valueChanged, tab.get(), [this, value](int v) {
            if (v != value)
                return;
            EXPECT_FALSE(verifyButton()->isEnabled());
            EXPECT_TRUE(cancelButton()->isEnabled());
            QTimer::singleShot(0, cancelButton(), [this] { QTest::mouseClick(cancelButton(), Qt::LeftButton); });
        });
    }
    QProgressBar* bar() const { return child<QProgressBar>("pgbarProgress"); }
    QPushButton* verifyButton() const { return child<QPushButton>("cmdVerify"); }
    QPushButton* cancelButton() const { return child<QPushButton>("cmdCancelVerif"); }
    void expectIdle() const
    {
        EXPECT_TRUE(verifyButton()->isEnabled());
        EXPECT_FALSE(cancelButton()->isEnabled());
        EXPECT_EQ(bar()->value(), 0);
    }

    TempDir files;
    QList<int> barValues;
};

struct RunCase {
    const char* name;
    int links;  // -1: no favourites file
    QList<int> values;
    QStringList boxTexts;
};

const RunCase kRuns[] = {
    {"NoFavoritesFile", -1, {}, {kNoFavorites, kTerminated}},
    {"NoEntries", 0, {}, {kNoFavorites, kTerminated}},
    {"FourEntries", 4, {25, 50, 75, 100, 0}, {}},
    {"ThreeEntries", 3, {33, 67, 100, 0}, {}},
};

class VerificationRuns : public VerificationPanel, public ::testing::WithParamInterface<RunCase> {};

TEST_P(VerificationRuns, ShowTheProgressAndEndIdle)
{
    const RunCase& c = GetParam();
    if (c.links >= 0)
        writeFavorites(c.links);
    openPanel();

    verifyButton()->click();
    EXPECT_EQ(barValues, c.values);
    expectIdle();
    if (c.boxTexts.isEmpty()) {
        // A produced report ends with the engine's own question; the panel adds nothing.
        ASSERT_FALSE(boxes.boxes().isEmpty());
        EXPECT_EQ(boxes.boxes().last().title, QStringLiteral("User Favorites Verification"));
        EXPECT_EQ(boxes.boxes().last().buttons, qx::BoxButtons::YesNo);
        EXPECT_FALSE(boxTexts().contains(kTerminated));
    } else {
        EXPECT_EQ(boxTexts(), c.boxTexts);
        EXPECT_EQ(boxes.boxes().last().title, QStringLiteral("DE_VERArivurERE"));
        EXPECT_EQ(boxes.boxes().last().icon, qx::BoxIcon::Information);
    }
}

INSTANTIATE_TEST_SUITE_P(VerificationPanel, VerificationRuns, ::testing::ValuesIn(kRuns),
                         [](const auto& test) { return std::string(test.param.name); });

struct CancelCase {
    const char* name;
    int cancelAt;
    QList<int> values;
};

const CancelCase kCancels[] = {
    {"DuringTheSecondEntry", 50, {25, 50, 0}},
    {"DuringTheLastEntry", 100, {25, 50, 75, 100, 0}},
};

class CancelVerification : public VerificationPanel, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelVerification, StopsTheRunAfterTheCurrentEntry)
{
    const CancelCase& c = GetParam();
    writeFavorites(4);
    openPanel();
    const auto userCancels = cancelWhenBarReaches(c.cancelAt);

    verifyButton()->click();
    EXPECT_EQ(barValues, c.values);
    EXPECT_EQ(boxTexts(), QStringList({kCancelled, kTerminated}));
    for (const auto& box : boxes.boxes()) {
        EXPECT_EQ(box.title, QStringLiteral("DE_VERArivurERE"));
        EXPECT_EQ(box.icon, qx::BoxIcon::Information);
        EXPECT_EQ(box.buttons, qx::BoxButtons::Ok);
    }
    expectIdle();

    // The cancel request ended with its run: the next one runs to its end.
    QObject::disconnect(userCancels);
    boxes.clear();
    barValues.clear();
    verifyButton()->click();
    EXPECT_EQ(barValues, QList<int>({25, 50, 75, 100, 0}));
    EXPECT_FALSE(boxTexts().contains(kTerminated));
}

INSTANTIATE_TEST_SUITE_P(VerificationPanel, CancelVerification, ::testing::ValuesIn(kCancels),
                         [](const auto& test) { return std::string(test.param.name); });

// An error trapped in the Verify button's handler is reported with 1022, and the panel
// goes back to idle (the classic panel left Verify disabled for the life of the page):
// Verify enabled, Cancel verification disabled, the bar at 0, no cancel request left.
TEST_F(VerificationPanel, AnErrorTrappedByVerifyIsReportedAndThePanelIsIdleAgain)
{
    writeFavorites(4);
    openPanel();
    // A run cancelled during its second entry, whose closing box then fails: the error
    // comes back into the Verify button's handler with the bar at 50 and the cancel
    // request still standing.
    const auto userCancels = cancelWhenBarReaches(50);
    bool failed = false;
    boxes.setOnShow([&](const qx::ScriptedMessageBoxes::Box& box) {
        if (box.text == kTerminated && !failed) {
            failed = true;
            EXPECT_EQ(bar()->value(), 50);
            throw qx::classicError(qx::err::DeviceIOError);
        }
    });
    verifyButton()->click();
    ASSERT_TRUE(failed);

    ASSERT_EQ(boxTexts().size(), 3);
    EXPECT_EQ(boxTexts().mid(0, 2), QStringList({kCancelled, kTerminated}));
    const auto& report = boxes.boxes().last();
    EXPECT_EQ(report.title, QStringLiteral("ctlClientTab::cmdVerify _Click"));
    EXPECT_EQ(report.text, QStringLiteral("Error in Verifying favorites. 57: ") + qx::classicDescription(57));
    EXPECT_EQ(report.icon, qx::BoxIcon::Information);
    EXPECT_EQ(report.buttons, qx::BoxButtons::Ok);
    EXPECT_EQ(gErrMsg, report.text);
    expectIdle();
    bool cancel = true;
    ctlClientTabPrivate::of(*tab).objVerifyFav_PercentDone(0.0f, cancel);
    EXPECT_FALSE(cancel) << "the cancel request outlived its run";

    // Verify works again: the next run goes to its end.
    QObject::disconnect(userCancels);
    boxes.setOnShow({});
    boxes.clear();
    barValues.clear();
    verifyButton()->click();
    EXPECT_EQ(barValues, QList<int>({25, 50, 75, 100, 0}));
    EXPECT_FALSE(boxTexts().contains(kTerminated));
}

// After the walk the report is saved and rendered (here by a sheet that takes seconds)
// while the page stays alive: the bar is busy instead of standing at 100, and events are
// handled (the test's timer fires). Cancel verification then stops the run at once: the
// panel's two boxes as after a cancel during the walk and no summary question, nothing
// filed, no report file left; the panel is idle again, its bar back to 0 of 100.
TEST_F(VerificationPanel, CancelWhileTheReportIsMadeStopsItAtOnceAndLeavesNothing)
{
    files.write(QStringLiteral("server/Docs/_Global Information/UserFav/QX_VerifyReport.xsl"), slowSheet());
    writeFavorites(4);
    openPanel();
    const WhileReportIsMade userCancels(bar(), [&] {
        EXPECT_EQ(bar()->toolTip(), qx::LoadResString(3002));
        EXPECT_FALSE(verifyButton()->isEnabled());
        QTest::mouseClick(cancelButton(), Qt::LeftButton);
    });

    verifyButton()->click();
    EXPECT_TRUE(userCancels.acted()) << "no event was handled while the report was made";
    EXPECT_EQ(barValues, QList<int>({25, 50, 75, 100, 0}));
    EXPECT_EQ(boxTexts(), QStringList({kCancelled, kTerminated}));
    EXPECT_TRUE(state->storeCalls.isEmpty()) << state->storeCalls.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(QDir(files.file(QStringLiteral("fav/Verification_Report"))).entryList(QDir::Files | QDir::Hidden),
              QStringList());
    expectIdle();
    EXPECT_EQ(bar()->maximum(), 100);
    EXPECT_TRUE(bar()->toolTip().isEmpty());
}

TEST_F(VerificationPanel, ProgressHandlerHandsBackTheCancelRequest)
{
    openPanel();
    bool cancel = true;
    ctlClientTabPrivate::of(*tab).objVerifyFav_PercentDone(12.5f, cancel);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(bar()->value(), 13);
}

}  // namespace
