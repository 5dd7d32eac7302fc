#include "VerifyFixture.h"

#include "platform/process/MemoryTuning.h"
#include "support/SlowSheet.h"
#include "verify/VerificationRun.h"

namespace {

const QString kFinal = QStringLiteral("User Favorites Verification");
const QString kNoFavorites = QStringLiteral("Currently there are no user favorites available to verify. ");
const QString kTerminated = QStringLiteral("Verification Terminated.");

// The Verify button's sequence as the panel and the command line both run it: the
// report's files when the run produced one, "Verification Terminated." when it did not
// (unless the caller has nobody left to tell).
TEST_F(CVerifyUserFavTest, VerificationRunTellsItsReportOrEndsTerminated)
{
    struct Case {
        const char* name;
        bool favourites;        // a QX_TOC.xml with one link
        bool cancel;            // PercentDone asks to stop
        bool terminationShown;  // the caller's answer when asked
        bool produced;
        QStringList titles;  // the boxes shown, by their titles ("" for the application's)
        QStringList texts;   // and the texts of those without their own title
    };
    const QString app = QStringLiteral("DE_VERArivurERE");
    const Case cases[] = {
        {"produced", true, false, true, true, {kFinal}, {}},
        {"no favourites", false, false, true, false, {app, app}, {kNoFavorites, kTerminated}},
        {"cancelled", true, true, true, false, {app}, {kTerminated}},
        {"cancelled by a host on its way out", true, true, false, false, {}, {}},
    };
    writeFav(QStringLiteral("good.htm"), "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(fav + QStringLiteral("QX_TOC.xml"));
        if (c.favourites)
            writeToc(linkEntry("Good", "htm", "good.htm"));
        boxes.clear();

        VerificationRun verification(boxes, errMsg);
        verification.PercentDone = [&](float, bool& cancel) { cancel = c.cancel; };
        verification.terminationShown = [&] { return c.terminationShown; };
        const VerificationRun::Outcome outcome = verification.run();

        EXPECT_EQ(outcome.produced, c.produced);
        EXPECT_EQ(boxTitles(), c.titles);
        QStringList texts;
        for (const auto& box : boxes.boxes()) {
            if (box.title == app)
                texts << box.text;
        }
        EXPECT_EQ(texts, c.texts);
        if (c.produced) {
            // Where the files lie on this machine; the page beside the XML report.
            EXPECT_TRUE(QFileInfo(outcome.reportXml).isFile()) << outcome.reportXml;
            EXPECT_EQ(QFileInfo(outcome.reportXml).absolutePath(), fav + QStringLiteral("Verification_Report"));
            EXPECT_TRUE(outcome.reportXml.endsWith(QLatin1String(".xml")));
            EXPECT_EQ(outcome.reportHtml, outcome.reportXml.chopped(4) + QStringLiteral(".html"));
            EXPECT_TRUE(QFileInfo(outcome.reportHtml).isFile()) << outcome.reportHtml;
            EXPECT_TRUE(boxes.boxes().first().text.contains(outcome.reportHtml));
        } else {
            EXPECT_TRUE(outcome.reportXml.isEmpty());
            EXPECT_TRUE(outcome.reportHtml.isEmpty());
        }
    }
}

// The allocator is tuned for large documents while a run lasts, produced or cancelled,
// and not after it: the window goes on with the C library's own settings.
TEST_F(CVerifyUserFavTest, TheAllocatorIsTunedForTheRunAlone)
{
    writeFav(QStringLiteral("good.htm"), "x");
    writeToc(linkEntry("Good", "htm", "good.htm"));
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "produced");
        VerificationRun verification(boxes, errMsg);
        bool tunedDuringTheWalk = false;
        verification.PercentDone = [&](float, bool& stop) {
            tunedDuringTheWalk = qx::MemoryTuning::inForce();
            stop = cancel;
        };
        verification.run();
        EXPECT_TRUE(tunedDuringTheWalk);
        EXPECT_FALSE(qx::MemoryTuning::inForce());
    }
}

// A run without a report takes away the report files it wrote: the skeleton of a
// cancelled run, the report of one whose page cannot be rendered, the report and page of
// one that cannot file them. What took the place of an earlier report of the same name (a
// run within the same minute) stays, and is named: that report was filed, and this one
// is whole.
TEST_F(CVerifyUserFavTest, ARunWithoutAReportLeavesNoReportFilesButWhatReplacedAnEarlierOne)
{
    const QString sheet = server + QStringLiteral("Docs/_Global Information/UserFav/QX_VerifyReport.xsl");
    const QByteArray sheetText = qx::test::TempDir::read(sheet);
    const struct {
        const char* what;
        bool earlier;  // a report of the same name was produced before
        std::function<void(CVerifyUserFav&)> breakIt;
        QStringList left;  // extensions of the files that stay
    } cases[] = {
        {"cancelled", false, [](CVerifyUserFav& e) { e.PercentDone = [](float, bool& cancel) { cancel = true; }; }, {}},
        {"no style sheet", false, [&](CVerifyUserFav&) { QFile::remove(sheet); }, {}},
        {"the filing fails",
         false,
         [&](CVerifyUserFav&) { state->failCall[QStringLiteral("FavoritesStore")] = 70; },
         {}},
        {"the filing fails after an earlier report of the same name",
         true,
         [&](CVerifyUserFav&) { state->failCall[QStringLiteral("FavoritesStore")] = 70; },
         {QStringLiteral("xml"), QStringLiteral("html")}},
    };
    writeFav(QStringLiteral("good.htm"), "x");
    writeToc(linkEntry("Good", "htm", "good.htm"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(fav + QStringLiteral("Verification_Report")).removeRecursively();
        writeAt(sheet, sheetText);
        state->failCall.clear();
        if (c.earlier) {
            auto first = make();
            ASSERT_TRUE(run(*first));
        }
        boxes.clear();
        auto engine = make();
        c.breakIt(*engine);
        EXPECT_FALSE(engine->VerifyUserFavorites());
        const CVerifyUserFav::ReportPaths left = engine->discardUnfiledReport();
        QStringList named;
        for (const QString& path : {left.xml, left.html}) {
            if (!path.isEmpty()) {
                EXPECT_TRUE(QFileInfo(path).isFile()) << path;
                named << QFileInfo(path).suffix();
            }
        }
        EXPECT_EQ(named, c.left);
        EXPECT_EQ(reportFolderFiles().size(), c.left.size()) << reportFolderFiles().join(QLatin1Char(' '));
    }
}

// Two runs started within the same minute give their reports the same name. The later
// one, stopped after the earlier one filed its report, takes away no file of that report,
// wherever it stops: it removes only files it wrote that are still the ones it wrote, and
// never one that took the place of another run's.
TEST_F(CVerifyUserFavTest, AStoppedRunLeavesTheReportAnotherRunFiledUnderTheSameName)
{
    const struct {
        const char* name;
        bool inWalk;  // stopped at its first entry
        int atWait;   // else stopped while 1: its report is saved; 2: its page is made
    } cases[] = {
        {"during the walk", true, 0},
        {"while its report is saved", false, 1},
        {"while its page is made", false, 2},
    };
    writeSheet(qx::test::slowSheet(1 << 14));
    writeFav(QStringLiteral("good.htm"), "x");
    writeToc(linkEntry("Good", "htm", "good.htm") + linkEntry("Gone", "htm", "gone.htm"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        now = now.addSecs(60);
        auto earlier = make();
        auto later = make();  // its skeleton takes the place of the earlier run's
        ASSERT_EQ(later->reportPaths().xml, earlier->reportPaths().xml);
        ASSERT_TRUE(run(*earlier));
        const CVerifyUserFav::ReportPaths filed = earlier->reportPaths();
        const QByteArray page = qx::test::TempDir::read(filed.html);
        ASSERT_FALSE(page.isEmpty());
        ASSERT_EQ(entriesOnDisk(filed.xml).size(), 2);

        int waits = 0;
        later->PercentDone = [&](float, bool& cancel) { cancel = c.inWalk; };
        later->Waiting = [&](qx::PendingWork& work) {
            if (++waits == c.atWait)
                work.requestStop();
            work.wait();
        };
        EXPECT_FALSE(later->VerifyUserFavorites());
        later->discardUnfiledReport();
        EXPECT_EQ(qx::test::TempDir::read(filed.html), page);  // the page filed, or this run's same page
        EXPECT_EQ(entriesOnDisk(filed.xml).size(), 2);         // a whole report, the earlier run's or this one's
    }
}

// An error of the sequence itself (here the closing box fails) is reported under the
// Verify button's title with its string 1022, and the run counts as not produced.
TEST_F(CVerifyUserFavTest, VerificationRunReportsItsOwnFailureUnder1022)
{
    boxes.setOnShow([](const qx::ScriptedMessageBoxes::Box& box) {
        if (box.text == kTerminated)
            throw qx::classicError(qx::err::DeviceUnavailable);
    });
    VerificationRun verification(boxes, errMsg);
    const VerificationRun::Outcome outcome = verification.run();
    EXPECT_FALSE(outcome.produced);
    ASSERT_FALSE(boxes.boxes().isEmpty());
    const auto& report = boxes.boxes().last();
    EXPECT_EQ(report.title, QStringLiteral("ctlClientTab::cmdVerify _Click"));
    EXPECT_EQ(report.text, QStringLiteral("Error in Verifying favorites. 68: Device unavailable"));
    EXPECT_EQ(errMsg, report.text);
}

}  // namespace
