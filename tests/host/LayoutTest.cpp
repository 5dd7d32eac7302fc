#include "browse/frmBrowseHelp.h"
#include "browse/frmServerBrowse.h"
#include "control/ctlClientTab.h"
#include "control/modGlobal.h"
#include "host/AdminWindow.h"
#include "support/ExecCloseHelper.h"
#include "support/FakeSuite.h"
#include "support/LayoutFaults.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/WidgetTest.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

// Readable rectangles and sizes in test failures.
inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}
inline void PrintTo(const QSize& s, std::ostream* os)
{
    *os << s.width() << 'x' << s.height();
}

// The window, the browse dialog and the help pop-up at the screen's logical DPI. CTest runs
// this program at 96 DPI and again at 120 and 144 (QT_FONT_DPI, Qt's own scaling off: the
// DPI reaches the program as it does with large fonts); each run also tries a 14 pt
// desktop font.
namespace {

using qx::host::AdminWindow;
using qx::test::LayoutFaults;

// The designed rectangle, in pixels at 96 DPI, at the screen's logical DPI: each edge
// converted and rounded.
QRect atDpi(const QRect& designed)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double sx = screen->logicalDotsPerInchX() / 96.0, sy = screen->logicalDotsPerInchY() / 96.0;
    const auto x = [&](int px) { return int(std::lround(px * sx)); };
    const auto y = [&](int px) { return int(std::lround(px * sy)); };
    return QRect(QPoint(x(designed.left()), y(designed.top())),
                 QPoint(x(designed.left() + designed.width()) - 1, y(designed.top() + designed.height()) - 1));
}

std::string faultText(const QStringList& faults)
{
    return faults.join(QLatin1Char('\n')).toStdString();
}

// The desktop's font for the life of a case (0: as it is).
class DesktopFont {
public:
    explicit DesktopFont(qreal points)
    {
        if (points <= 0)
            return;
        QFont font = QApplication::font();
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    ~DesktopFont() { QApplication::setFont(before_); }
    DesktopFont(const DesktopFont&) = delete;
    DesktopFont& operator=(const DesktopFont&) = delete;

private:
    QFont before_ = QApplication::font();
};

class LayoutAtTheLogicalDpi : public qx::test::WidgetTest {
protected:
    void SetUp() override
    {
        resetModGlobal();
        state->defaultServer = state->currentServer = QStringLiteral("/srv/corvane/");
        state->setUserServer(QStringLiteral("False"));
        state->location = QStringLiteral("/home/ann/.local/share/Tervanex/Corvane/Favorites/");
    }
    void TearDown() override
    {
        qx::test::WidgetTest::TearDown();
        resetModGlobal();
    }

    // Runs the check inside the modal loop of a dialog, as it stands on the screen.
    template <typename Dialog>
    QStringList faultsOfShown(Dialog& dialog)
    {
        QStringList faults;
        qx::test::ExecCloseHelper helper;
        helper.start([&](QWidget*) { faults = LayoutFaults::of(&dialog); });
        dialog.showModal();
        EXPECT_TRUE(helper.ran());
        return faults;
    }

    std::shared_ptr<qx::test::FakeSuiteState> state = std::make_shared<qx::test::FakeSuiteState>();
    qx::suite::ScopedFactory factory{qx::test::fakeFactory(state)};
    qx::ScriptedMessageBoxes boxes;
    QString errMsg;
};

// The run has the DPI CTest asked for: a run that fell back to 96 would check nothing new.
TEST_F(LayoutAtTheLogicalDpi, TheRunHasTheDpiItWasGiven)
{
    const QByteArray asked = qgetenv("QT_FONT_DPI");
    if (asked.isEmpty())
        GTEST_SKIP() << "no DPI given";
    EXPECT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInchY(), asked.toDouble());
}

// The designed twips convert at the screen's logical DPI: forms and the controls that the
// style does not grow stand at their designed rectangles, converted; at 96 DPI that is
// the design itself.
TEST_F(LayoutAtTheLogicalDpi, DesignedPositionsFollowTheDpi)
{
    AdminWindow window(boxes);
    const ctlClientTab* tab = window.clientTab();
    EXPECT_EQ(tab->minimumSize(), atDpi({0, 0, 544, 260}).size());
    EXPECT_EQ(tab->size(), atDpi({0, 0, 544, 260}).size());
    struct Place {
        const char* control;
        QRect designed;
    };
    const Place page[] = {
        {"lblNote", {0, 48, 217, 73}},        {"fraServerSelect", {224, 8, 313, 249}},
        {"lblServerPath", {8, 136, 297, 49}}, {"fraVerifyUserFav", {224, 8, 313, 249}},
        {"pgbarProgress", {16, 64, 281, 25}}, {"lblfavpath", {16, 160, 281, 49}},
    };
    for (const Place& p : page)
        EXPECT_EQ(tab->findChild<QWidget*>(QLatin1String(p.control))->geometry(), atDpi(p.designed)) << p.control;

    frmServerBrowse browse(boxes, errMsg);
    EXPECT_EQ(browse.size(), atDpi({0, 0, 312, 285}).size());
    EXPECT_EQ(browse.minimumSize(), browse.size());
    EXPECT_EQ(browse.maximumSize(), browse.size());
    const Place dialog[] = {
        {"lblDef", {8, 64, 265, 17}},
        {"dlbDir", {8, 88, 300, 141}},
        {"FrameLocation", {8, 232, 209, 49}},
        {"txtValid", {16, 20, 145, 20}},
    };
    for (const Place& p : dialog)
        EXPECT_EQ(browse.findChild<QWidget*>(QLatin1String(p.control))->geometry(), atDpi(p.designed)) << p.control;

    frmBrowseHelp help(boxes, errMsg);
    EXPECT_EQ(help.size(), atDpi({0, 0, 400, 232}).size());
    EXPECT_EQ(help.findChild<QWidget*>(QStringLiteral("lblText"))->geometry(), atDpi({9, 35, 361, 105}));
}

// Every control shows whole: its text, caption or title fits, it is as large as the style
// draws it, and nothing covers another, in both areas of the page, the browse dialog and
// the help pop-up, with the desktop's font and with a large one.
TEST_F(LayoutAtTheLogicalDpi, NothingIsClippedOrOverlaps)
{
    struct Setting {
        const char* name;
        qreal desktopPoints;  // 0: as it is
    };
    const Setting settings[] = {{"the desktop's font", 0}, {"a 14 pt desktop font", 14}};
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.name);
        const DesktopFont font(setting.desktopPoints);
        AdminWindow window(boxes);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.clientTab()->isVisible(); }));
        if (setting.desktopPoints > 0) {
            ASSERT_EQ(window.okButton()->font().pointSizeF(), setting.desktopPoints);  // it took effect
        }

        EXPECT_EQ(faultText(LayoutFaults::of(&window)), "") << "the window";
        EXPECT_EQ(faultText(LayoutFaults::of(window.clientTab())), "") << "the server area";
        QTest::keyClick(window.findChild<QComboBox*>(QStringLiteral("cboSelArea")), Qt::Key_Down);
        ASSERT_TRUE(window.findChild<QWidget*>(QStringLiteral("fraVerifyUserFav"))->isVisible());
        EXPECT_EQ(faultText(LayoutFaults::of(window.clientTab())), "") << "the verification area";

        frmServerBrowse browse(boxes, errMsg, &window);
        EXPECT_EQ(faultText(faultsOfShown(browse)), "") << "the browse dialog";
        frmBrowseHelp help(boxes, errMsg, &window);
        EXPECT_EQ(faultText(faultsOfShown(help)), "") << "the help pop-up";
        window.close();
    }
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

}  // namespace
