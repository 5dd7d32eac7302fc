#include "HostFixture.h"

#include "control/QtMessageBoxes.h"
#include "control/ctlClientTab.h"
#include "control/modGlobal.h"
#include "host/AdminWindow.h"
#include "host/CommandLine.h"
#include "host/QxAdmin.h"
#include "platform/ConsoleMessageBoxes.h"
#include "suite/IniSuite.h"
#include "support/ExecCloseHelper.h"
#include "support/FakeSuite.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/SlowSheet.h"
#include "support/WhileReportIsMade.h"
#include "support/WidgetTest.h"

#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

using qx::BoxIcon;
using qx::host::AdminWindow;

// Shows the window as the program does and waits until it is on the screen and its
// tab page has run its display sequence.
bool showAndDisplay(AdminWindow& window)
{
    window.show();
    return QTest::qWaitForWindowExposed(&window) && QTest::qWaitFor([&] { return window.clientTab()->isVisible(); });
}

// The window over an in-memory suite whose stored server is the default server, and a
// CD-ROM drive D: that holds a Corvane CD, so that choosing the CD on the tab is a change.
class AdminWindowTest : public qx::test::WidgetTest {
protected:
    void SetUp() override
    {
        resetModGlobal();
        state->defaultServer = state->currentServer = QStringLiteral("/srv/corvane/");
        state->setUserServer(QStringLiteral("False"));
        state->useType = QStringLiteral("Client");
        state->systemDirectory = cd.path();
        cd.write(QStringLiteral("Corvane/QX_Server/Docs/index.htm"), "<html/>");
        cd.write(QStringLiteral("Corvane/QX_Server/Docs/QX_Selection.xml"), "<QX_Selection/>");
        state->drives.set(QLatin1Char('D'), cd.path(), QStringLiteral("CD-ROM drive"));
        state->driveTypes.insert(QStringLiteral("D:"), QStringLiteral("CD-ROM drive"));
    }
    void TearDown() override
    {
        qx::test::WidgetTest::TearDown();
        resetModGlobal();
    }

    std::shared_ptr<qx::test::FakeSuiteState> state = std::make_shared<qx::test::FakeSuiteState>();
    qx::suite::ScopedFactory factory{qx::test::fakeFactory(state)};
    qx::test::TempDir cd;
    qx::ScriptedMessageBoxes boxes;
};

TEST_F(AdminWindowTest, ShowsTheClientTabAndEnablesApplyOnlyAfterAChange)
{
    AdminWindow window(boxes);
    ASSERT_TRUE(showAndDisplay(window));

    EXPECT_EQ(window.windowTitle(), QStringLiteral("QX Administration"));
    ASSERT_EQ(window.tabs()->count(), 1);
    EXPECT_EQ(window.tabs()->tabText(0), QStringLiteral("Client"));
    EXPECT_TRUE(window.tabs()->widget(0)->isAncestorOf(window.clientTab()));
    EXPECT_EQ(window.clientTab()->selectedOptionName(), QStringLiteral("system default"));
    EXPECT_FALSE(window.applyButton()->isEnabled());
    EXPECT_TRUE(boxes.boxes().isEmpty());

    ASSERT_TRUE(window.clientTab()->chooseServerCD());
    EXPECT_TRUE(window.applyButton()->isEnabled());

    QTest::mouseClick(window.applyButton(), Qt::LeftButton);
    EXPECT_EQ(state->useType, QStringLiteral("CD"));
    EXPECT_EQ(state->currentServer, QStringLiteral("D:\\Corvane\\QX_Server\\"));
    EXPECT_FALSE(window.applyButton()->isEnabled());
    EXPECT_TRUE(window.isVisible());

    QSignalSpy closed(&window, &AdminWindow::closed);
    QTest::mouseClick(window.cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(AdminWindowTest, AFailedServerChangeIsShownAndKeepsApplyAndTheWindow)
{
    AdminWindow window(boxes);
    ASSERT_TRUE(showAndDisplay(window));
    ASSERT_TRUE(window.clientTab()->chooseServerCD());
    ASSERT_TRUE(window.applyButton()->isEnabled());

    state->failCreate.insert(QStringLiteral("ServerSettings"), 429);
    // Apply, then OK: each shows the error, and neither stores nor closes.
    QTest::mouseClick(window.applyButton(), Qt::LeftButton);
    QTest::mouseClick(window.okButton(), Qt::LeftButton);

    ASSERT_EQ(boxes.boxes().size(), 2);
    for (const auto& box : boxes.boxes()) {
        EXPECT_EQ(box.title, QStringLiteral("QX Administration"));
        EXPECT_EQ(box.icon, BoxIcon::Critical);
        EXPECT_TRUE(box.text.contains(QLatin1String("Error number: 429\n"))) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QLatin1String("Source: ctlClientTab Server_Change"))) << box.text.toStdString();
    }
    EXPECT_TRUE(window.applyButton()->isEnabled());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(state->useType, QStringLiteral("Client"));

    // Once the suite answers again, OK stores and closes.
    state->failCreate.clear();
    QTest::mouseClick(window.okButton(), Qt::LeftButton);
    EXPECT_EQ(state->useType, QStringLiteral("CD"));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(AdminWindowTest, OkWithoutAChangeStoresNothingAndCloses)
{
    AdminWindow window(boxes);
    ASSERT_TRUE(showAndDisplay(window));
    const int created = state->created.value(QStringLiteral("SettingsStore"));
    QTest::mouseClick(window.okButton(), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(state->created.value(QStringLiteral("SettingsStore")), created);
}

// Apply tells whether there is something to store: on when the tab announces a change,
// off again whenever the tab shows the stored choice, and OK stores only a real change.
TEST_F(AdminWindowTest, ApplyIsEnabledExactlyWhileTheTabShowsAnUnstoredChoice)
{
    const QString cdServer = QStringLiteral("D:\\Corvane\\QX_Server\\");
    using Step = std::function<void(AdminWindow&)>;
    const auto option = [](AdminWindow& w, const char* name) {
        QRadioButton* button = w.findChild<QRadioButton*>(QLatin1String(name));
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    };
    const auto switchAreaAndBack = [](AdminWindow& w) {
        auto* areas = w.findChild<QComboBox*>(QStringLiteral("cboSelArea"));
        QTest::keyClick(areas, Qt::Key_Down);
        QTest::keyClick(areas, Qt::Key_Up);
    };
    struct Case {
        const char* name;
        bool storedCd;  // else the system default is stored
        QList<Step> steps;
        bool apply;
    };
    const QList<Case> cases = {
        {"a stored system default, nothing chosen", false, {}, false},
        {"the CD chosen", false, {[&](AdminWindow& w) { option(w, "optButCD"); }}, true},
        {"the CD chosen, then the area switched and back (the tab shows the stored choice again)",
         false,
         {[&](AdminWindow& w) { option(w, "optButCD"); }, switchAreaAndBack},
         false},
        {"the CD chosen, then the system default again",
         false,
         {[&](AdminWindow& w) { option(w, "optButCD"); }, [&](AdminWindow& w) { option(w, "optButSDS"); }},
         false},
        {"a stored CD choice found again at opening", true, {}, false},
        {"a stored CD choice, the system default chosen",
         true,
         {[&](AdminWindow& w) { option(w, "optButSDS"); }},
         true},
        {"a stored CD choice, the system default and the CD again",
         true,
         {[&](AdminWindow& w) { option(w, "optButSDS"); }, [&](AdminWindow& w) { option(w, "optButCD"); }},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetModGlobal();
        state->setUserServer(c.storedCd ? QStringLiteral("True") : QStringLiteral("False"));
        state->useType = c.storedCd ? QStringLiteral("CD") : QStringLiteral("Client");
        state->currentServer = c.storedCd ? cdServer : state->defaultServer;
        AdminWindow window(boxes);
        ASSERT_TRUE(showAndDisplay(window));
        for (const Step& step : c.steps)
            step(window);
        EXPECT_EQ(window.applyButton()->isEnabled(), c.apply);

        // OK stores exactly when Apply would.
        const QStringList before = state->calls;
        QTest::mouseClick(window.okButton(), Qt::LeftButton);
        EXPECT_FALSE(window.isVisible());
        const bool stored = state->calls.mid(before.size()).contains(QStringLiteral("SettingsStore.setUseType"));
        EXPECT_EQ(stored, c.apply);
    }
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// A configuration that cannot be written ends the tab's first display early and
// silently; the window shows the usual area and says which file and why.
// A box of the first display (no Corvane CD in the drive for a stored CD choice) stands
// over the page as it will be: the usual area chosen and shown alone, not both areas over
// each other under an empty area list.
TEST_F(AdminWindowTest, ABoxOfTheFirstDisplayStandsOverAWholePage)
{
    state->setUserServer(QStringLiteral("True"));
    state->useType = QStringLiteral("CD");
    ASSERT_TRUE(QFile::remove(cd.file(QStringLiteral("Corvane/QX_Server/Docs/QX_Selection.xml"))));
    AdminWindow window(boxes);
    int area = -2;
    bool verifyAreaShown = true;
    boxes.setOnShow([&](const qx::ScriptedMessageBoxes::Box&) {
        area = window.findChild<QComboBox*>(QStringLiteral("cboSelArea"))->currentIndex();
        verifyAreaShown = !window.findChild<QWidget*>(QStringLiteral("fraVerifyUserFav"))->isHidden();
    });
    ASSERT_TRUE(showAndDisplay(window));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes().first().text, QStringLiteral("Invalid CD - Insert Corvane CD in CD-drive"));
    EXPECT_EQ(area, 0);
    EXPECT_FALSE(verifyAreaShown);
    window.close();
}

TEST_F(AdminWindowTest, ADisplayThatFailedIsShownWithTheFileAndTheReason)
{
    const struct {
        const char* what;
        std::function<QString(const qx::test::TempDir&)> make;  // returns the configuration file
        QString text;                                           // "%1": the file
    } cases[] = {
        {"a configuration that cannot be written",
         [](const qx::test::TempDir& dir) {
             dir.write(QStringLiteral("blocker"), "a file where a folder should be");
             return dir.file(QStringLiteral("blocker/Corvane.ini"));
         },
         QStringLiteral("The configuration file %1 cannot be written: Permission denied")},
        {"a configuration larger than any file read",
         [](const qx::test::TempDir& dir) {
             const QString config = dir.write(QStringLiteral("Corvane.ini"), "[ServerSettings]\nCurrentServer=/srv\n");
             QFile(config).resize(qint64(64) * 1024 * 1024 + 1);
             return config;
         },
         QStringLiteral("The configuration file %1 cannot be read: Out of memory: %1: the file is larger than 64 MB, "
                        "the most that is read (error 7")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        qx::test::TempDir dir;
        const QString config = c.make(dir);
        qx::suite::ScopedFactory configured{qx::suite::iniSuiteFactory(config)};

        AdminWindow window(boxes);
        ASSERT_TRUE(showAndDisplay(window));
        ASSERT_TRUE(window.clientTab()->displayError().has_value());
        EXPECT_EQ(window.findChild<QComboBox*>(QStringLiteral("cboSelArea"))->currentIndex(), 0);
        EXPECT_TRUE(window.findChild<QWidget*>(QStringLiteral("fraServerSelect"))->isVisible());
        EXPECT_FALSE(window.findChild<QWidget*>(QStringLiteral("fraVerifyUserFav"))->isVisible());
        ASSERT_EQ(boxes.boxes().size(), 1);
        const auto& box = boxes.boxes().first();
        EXPECT_EQ(box.title, QStringLiteral("QX Administration"));
        EXPECT_EQ(box.icon, BoxIcon::Critical);
        EXPECT_TRUE(box.text.startsWith(c.text.arg(config))) << box.text.toStdString();
        window.close();
    }
}

// The window as a property sheet: Esc is Cancel, Enter presses the focused button (else
// the default one), the captions' access keys work.
TEST_F(AdminWindowTest, KeyboardEscEnterAndAccessKeys)
{
    using Keys = std::function<void(AdminWindow&)>;
    const auto option = [](AdminWindow& w, const char* name) {
        return w.findChild<QRadioButton*>(QLatin1String(name))->isChecked();
    };
    // An access key presses its button as a short animated click.
    const auto accessKey = [](QWidget& w, Qt::Key key) {
        QTest::keyClick(w.windowHandle(), key, Qt::AltModifier);
        QTest::qWait(200);
    };
    struct Case {
        const char* name;
        Keys keys;
        std::function<bool(AdminWindow&)> done;
        bool open;  // the window is still open afterwards
    };
    const QList<Case> cases = {
        {"Esc closes as Cancel, storing nothing",
         [](AdminWindow& w) {
             w.clientTab()->chooseServerCD();
             QTest::keyClick(w.findChild<QComboBox*>(QStringLiteral("cboSelArea")), Qt::Key_Escape);
         },
         [this](AdminWindow&) { return state->useType == QStringLiteral("Client"); }, false},
        {"Enter on the focused Apply stores",
         [](AdminWindow& w) {
             w.clientTab()->chooseServerCD();
             w.applyButton()->setFocus();
             QTest::keyClick(w.applyButton(), Qt::Key_Return);
         },
         [this](AdminWindow& w) { return state->useType == QStringLiteral("CD") && !w.applyButton()->isEnabled(); },
         true},
        {"Enter on the focused Cancel closes",
         [](AdminWindow& w) {
             w.cancelButton()->setFocus();
             QTest::keyClick(w.cancelButton(), Qt::Key_Enter);
         },
         [](AdminWindow&) { return true; }, false},
        {"Enter where no button has the focus presses the default button, OK",
         [](AdminWindow& w) {
             w.clientTab()->chooseServerCD();
             auto* cdOption = w.findChild<QRadioButton*>(QStringLiteral("optButCD"));
             cdOption->setFocus();
             QTest::keyClick(cdOption, Qt::Key_Return);
         },
         [this](AdminWindow&) { return state->useType == QStringLiteral("CD"); }, false},
        {"Alt+R selects CD-ROM", [&](AdminWindow& w) { accessKey(w, Qt::Key_R); },
         [&](AdminWindow& w) { return option(w, "optButCD"); }, true},
        {"Alt+U then Alt+S",
         [&](AdminWindow& w) {
             accessKey(w, Qt::Key_U);
             accessKey(w, Qt::Key_S);
         },
         [&](AdminWindow& w) { return option(w, "optButSDS"); }, true},
        {"Alt+U then Alt+B opens the browse dialog, whose Alt+C is its Cancel",
         [&](AdminWindow& w) {
             accessKey(w, Qt::Key_U);
             qx::test::ExecCloseHelper dialog;
             dialog.start([&](QWidget* d) { accessKey(*d, Qt::Key_C); });
             accessKey(w, Qt::Key_B);
             (void)QTest::qWaitFor([&] { return dialog.ran(); });
             EXPECT_TRUE(dialog.ran());
             EXPECT_FALSE(dialog.leftOpen());
         },
         [&](AdminWindow& w) { return option(w, "optButUPS") && !gLocationValid; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetModGlobal();
        state->useType = QStringLiteral("Client");
        AdminWindow window(boxes);
        ASSERT_TRUE(showAndDisplay(window));
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.findChild<QComboBox*>(QStringLiteral("cboSelArea"))->setFocus();
        c.keys(window);
        EXPECT_TRUE(c.done(window));
        EXPECT_EQ(window.isVisible(), c.open);
        window.close();
    }
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// Tab visits every control that takes the focus, in the page's order and then the
// window's buttons; the option group is one stop, at its selected option.
TEST_F(AdminWindowTest, TabOrderWithTheOptionGroupAsOneStop)
{
    struct Case {
        const char* name;
        bool storedCd;      // else the system default is stored
        const char* click;  // option clicked (nullptr: none)
        bool cdFromCode;    // the CD chosen as the command line does, without a click
        QStringList order;  // from the area list round to it again
    };
    const QList<Case> cases = {
        {"system default stored", false, nullptr, false, {"optButSDS", "OK", "Cancel", "tab bar", "cboSelArea"}},
        // Selected by the display, not by a click: the group still has its stop there.
        {"CD stored", true, nullptr, false, {"optButCD", "OK", "Cancel", "tab bar", "cboSelArea"}},
        {"CD chosen from code", false, nullptr, true, {"optButCD", "OK", "Cancel", "Apply", "tab bar", "cboSelArea"}},
        {"user preferred clicked",
         false,
         "optButUPS",
         false,
         {"optButUPS", "cmdServerBrowse", "OK", "Cancel", "tab bar", "cboSelArea"}},
        {"user preferred clicked, then the CD stored choice back by an area switch",
         true,
         "optButUPS",
         false,
         {"optButCD", "OK", "Cancel", "tab bar", "cboSelArea"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetModGlobal();
        state->setUserServer(c.storedCd ? QStringLiteral("True") : QStringLiteral("False"));
        state->useType = c.storedCd ? QStringLiteral("CD") : QStringLiteral("Client");
        state->currentServer = c.storedCd ? QStringLiteral("D:\\Corvane\\QX_Server\\") : state->defaultServer;
        AdminWindow window(boxes);
        ASSERT_TRUE(showAndDisplay(window));
        QApplication::setActiveWindow(&window);
        if (c.click) {
            auto* button = window.findChild<QRadioButton*>(QLatin1String(c.click));
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
            if (c.storedCd) {
                auto* areas = window.findChild<QComboBox*>(QStringLiteral("cboSelArea"));
                QTest::keyClick(areas, Qt::Key_Down);
                QTest::keyClick(areas, Qt::Key_Up);
            }
        }
        if (c.cdFromCode) {
            ASSERT_TRUE(window.clientTab()->chooseServerCD());
        }
        auto* areas = window.findChild<QComboBox*>(QStringLiteral("cboSelArea"));
        areas->setFocus();
        QStringList order;
        for (int i = 0; i < c.order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            QString name = focus ? focus->objectName() : QStringLiteral("(none)");
            if (auto* button = qobject_cast<QPushButton*>(focus); button && name.isEmpty())
                name = button->text().remove(QLatin1Char('&'));
            if (qobject_cast<QTabBar*>(focus))
                name = QStringLiteral("tab bar");
            order << name;
        }
        EXPECT_EQ(order, c.order);
        window.close();
    }
}

// The page is never cut: the window cannot shrink below it, and as the window grows the
// page's controls stay together in the middle of the tab.
TEST_F(AdminWindowTest, ThePageIsWhollyShownAndStaysInTheMiddleAsTheWindowGrows)
{
    AdminWindow window(boxes);
    ASSERT_TRUE(showAndDisplay(window));
    QWidget* tabPage = window.tabs()->currentWidget();
    // Where the page's controls are, in the tab's page.
    const auto controls = [&] {
        QRect area;
        for (const char* name : {"lblArea", "cboSelArea", "lblNote", "fraServerSelect"}) {
            auto* w = window.findChild<QWidget*>(QLatin1String(name));
            area |= QRect(w->mapTo(tabPage, QPoint(0, 0)), w->size());
        }
        return area;
    };
    const QList<QSize> growths = {{0, 0}, {240, 0}, {0, 160}, {300, 200}};
    for (const QSize& growth : growths) {
        SCOPED_TRACE(growth.width() * 1000 + growth.height());
        window.resize(window.minimumSize() + growth);
        // Layouts follow a resize through posted requests, one level at a time.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        EXPECT_GE(window.width(), window.minimumSize().width());
        const QRect area = controls();
        EXPECT_TRUE(tabPage->rect().contains(area));
        const QPoint offset = area.center() - tabPage->rect().center();
        EXPECT_LE(qAbs(offset.x()), 8) << offset.x();
        EXPECT_LE(qAbs(offset.y()), 8) << offset.y();
    }
    window.close();
}

// Every box is modal and centred over the window that raised it: the main window for the
// tab (a box of the first display too, once the window is on the screen), the browse
// dialog for the dialog's own boxes.
TEST_F(AdminWindowTest, BoxesOpenModalOverTheWindowThatRaisedThem)
{
    struct Seen {
        bool ran = false;
        QString text;
        QWidget* parent = nullptr;
        bool modal = false;
        bool ownerExposed = false;
        QPoint offset;  // between the centres of the box and of its window
    };
    const auto look = [](QWidget* modal, Seen& seen) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seen.ran = true;
        seen.text = box->text();
        seen.parent = box->parentWidget();
        seen.modal = box->isModal();
        if (seen.parent) {
            QWidget* owner = seen.parent->window();
            seen.ownerExposed = owner->windowHandle() && owner->windowHandle()->isExposed();
            seen.offset = box->frameGeometry().center() - owner->frameGeometry().center();
        }
        QTest::keyClick(box, Qt::Key_Return);
    };
    const auto expectOver = [](const Seen& seen, QWidget* owner, const QString& text) {
        EXPECT_TRUE(seen.ran);
        EXPECT_EQ(seen.text, text);
        EXPECT_EQ(seen.parent, owner);
        EXPECT_TRUE(seen.modal);
        EXPECT_TRUE(seen.ownerExposed) << "the box came before its window was on the screen";
        EXPECT_LE(seen.offset.manhattanLength(), 2) << seen.offset.x() << "," << seen.offset.y();
    };
    const QString noCd = QStringLiteral("Invalid CD - Insert Corvane CD in CD-drive");

    // A stored CD choice and no CD: the first display raises the box.
    state->setUserServer(QStringLiteral("True"));
    state->useType = QStringLiteral("CD");
    state->currentServer = QStringLiteral("D:\\Corvane\\QX_Server\\");
    state->driveTypes.clear();
    // A drive whose folder is gone, for an error of the browse dialog.
    state->drives.set(QLatin1Char('X'), cd.file(QStringLiteral("gone")), QString());

    qx::QtMessageBoxes windowBoxes;
    AdminWindow window(windowBoxes);
    windowBoxes.setOwner(&window);
    Seen atDisplay;
    qx::test::ExecCloseHelper displayBox;
    displayBox.start([&](QWidget* modal) { look(modal, atDisplay); });
    ASSERT_TRUE(showAndDisplay(window));
    (void)QTest::qWaitFor([&] { return atDisplay.ran; });
    expectOver(atDisplay, &window, noCd);

    // The tab's handler, later: over the window again.
    state->driveTypes.insert(QStringLiteral("D:"), QStringLiteral("CD-ROM drive"));
    QTest::mouseClick(window.findChild<QRadioButton*>(QStringLiteral("optButSDS")), Qt::LeftButton, {}, QPoint(6, 6));
    QDir(cd.file(QStringLiteral("Corvane"))).removeRecursively();
    Seen atClick;
    qx::test::ExecCloseHelper clickBox;
    clickBox.start([&](QWidget* modal) { look(modal, atClick); });
    QTest::mouseClick(window.findChild<QRadioButton*>(QStringLiteral("optButCD")), Qt::LeftButton, {}, QPoint(6, 6));
    expectOver(atClick, &window, noCd);

    // The browse dialog's own box: over the dialog.
    QTest::mouseClick(window.findChild<QRadioButton*>(QStringLiteral("optButUPS")), Qt::LeftButton, {}, QPoint(6, 6));
    Seen inDialog;
    QWidget* dialog = nullptr;
    qx::test::ExecCloseHelper browse;
    browse.start([&](QWidget* modal) {
        dialog = modal;
        auto* drives = modal->findChild<QComboBox*>(QStringLiteral("dlbDrive"));
        qx::test::ExecCloseHelper driveBox;
        driveBox.start([&](QWidget* box) { look(box, inDialog); });
        drives->setCurrentIndex(drives->findText(QStringLiteral("X:"), Qt::MatchStartsWith));
        (void)QTest::qWaitFor([&] { return inDialog.ran; });
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdServerBrowse")), Qt::LeftButton);
    expectOver(inDialog, dialog, QStringLiteral("Device unavailable"));
    window.close();
}

TEST_F(AdminWindowTest, SmokeTestOpensTheWindowAndClosesItOnceShown)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        QStringList boxTexts;  // the boxes the display opened, as logged
    };
    const QList<Case> cases = {
        {"a quiet display", [] {}, {}},
        // A stored CD choice without a CD: the display opens a box before the window is
        // mapped; the smoke test closes it and still sees the window.
        {"a box at display",
         [this] {
             state->setUserServer(QStringLiteral("True"));
             state->useType = QStringLiteral("CD");
             state->driveTypes.clear();
         },
         {QStringLiteral("Invalid CD - Insert Corvane CD in CD-drive")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        qx::test::TempDir logDir;
        const QString log = logDir.file(QStringLiteral("boxes.jsonl"));
        qx::test::CapturedConsole console;
        const auto line = qx::host::CommandLine::parse(
            {QStringLiteral("qx-admin"), QStringLiteral("--smoke-test"), QStringLiteral("--dialog-log"), log});
        EXPECT_EQ(qx::host::runCommand(line, console.console()), qx::host::ExitCode::Success)
            << console.err().toStdString();
        EXPECT_EQ(console.out(), QStringLiteral("QX Administration window shown\n"));
        QStringList texts;
        for (const QJsonObject& box : qx::test::readDialogLog(log))
            texts << box.value(QLatin1String("text")).toString();
        EXPECT_EQ(texts, c.boxTexts);
    }
}

}  // namespace

namespace {

// The window over a copy of the sample suite (six favourites entries, a server whose
// style sheet renders the report), its tab on the verification area.
class WindowOnSample : public qx::test::WidgetTest {
protected:
    void SetUp() override { resetModGlobal(); }
    void TearDown() override
    {
        qx::test::WidgetTest::TearDown();
        resetModGlobal();
    }

    static QComboBox* areaList(QWidget& window) { return window.findChild<QComboBox*>(QStringLiteral("cboSelArea")); }
    static QProgressBar* bar(QWidget& window)
    {
        return window.findChild<QProgressBar*>(QStringLiteral("pgbarProgress"));
    }
    static QPushButton* verifyButton(QWidget& window)
    {
        return window.findChild<QPushButton*>(QStringLiteral("cmdVerify"));
    }
    static void openVerificationArea(QWidget& window)
    {
        QTest::keyClick(areaList(window), Qt::Key_Down);
        ASSERT_TRUE(window.findChild<QWidget*>(QStringLiteral("fraVerifyUserFav"))->isVisible());
    }
    static bool reportFiled(const qx::test::SampleSuite& suite)
    {
        const bool html = !QDir(suite.file(QStringLiteral("favorites/Verification_Report")))
                               .entryList({QStringLiteral("*.html")}, QDir::Files)
                               .isEmpty();
        const bool book = qx::test::TempDir::read(suite.file(QStringLiteral("favorites/QX_TOC.xml")))
                              .contains("User Favorites Verification Reports");
        return html || book;
    }

    // Every way the window is closed, by its user or from outside.
    using Close = std::function<void(AdminWindow&)>;
    static QList<QPair<const char*, Close>> closes()
    {
        return {
            {"Cancel", [](AdminWindow& w) { QTest::mouseClick(w.cancelButton(), Qt::LeftButton); }},
            {"OK", [](AdminWindow& w) { QTest::mouseClick(w.okButton(), Qt::LeftButton); }},
            {"Esc", [](AdminWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
            {"the window's close box", [](AdminWindow& w) { w.close(); }},
            {"a termination request", [](AdminWindow& w) { w.terminate(); }},
            {"the window destroyed from outside", [](AdminWindow& w) { w.windowLost(); }},
        };
    }
    // A window closed while it verified: gone, closed once, no box at all, nothing filed.
    static void expectClosedQuietly(const AdminWindow& window, const QSignalSpy& closed,
                                    const qx::ScriptedMessageBoxes& boxes, const qx::test::SampleSuite& suite)
    {
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(closed.count(), 1);
        QStringList texts;
        for (const auto& box : boxes.boxes())
            texts << box.title + QStringLiteral(": ") + box.text;
        EXPECT_TRUE(texts.isEmpty()) << texts.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(reportFiled(suite));
    }
};

// However the window is closed while a verification runs, the run stops at the next
// entry as after Cancel verification, and the window closes once it has: no box after
// that (no "Verification Terminated.", no summary question), no report filed.
TEST_F(WindowOnSample, ClosingTheWindowDuringARunStopsTheRunThenCloses)
{
    for (const auto& [name, closeWith] : closes()) {
        SCOPED_TRACE(name);
        const auto closeWindow = closeWith;  // a lambda may not capture a structured binding (clang 14)
        resetModGlobal();
        qx::test::SampleSuite suite;
        qx::ScriptedMessageBoxes boxes;
        AdminWindow window(boxes);
        ASSERT_TRUE(showAndDisplay(window));
        openVerificationArea(window);

        QList<int> values;
        QSignalSpy closed(&window, &AdminWindow::closed);
        bool shownAtClose = false;
        QObject::connect(bar(window), &QProgressBar::valueChanged, &window, [&](int v) {
            values << v;
            if (values.size() != 1)
                return;
            // The user's close waits in the queue until the run lets events through.
            QTimer::singleShot(0, &window, [&] {
                closeWindow(window);
                shownAtClose = window.isVisible();
            });
        });
        QTest::mouseClick(verifyButton(window), Qt::LeftButton);

        EXPECT_TRUE(shownAtClose) << "the window went while the run went on";
        EXPECT_EQ(values, QList<int>({17, 0}));
        expectClosedQuietly(window, closed, boxes, suite);
    }
}

// However the window is closed while the report is made after the walk (here by a sheet
// that takes seconds), the window has gone on handling events (the test's timer fires
// while the bar is busy), and the close stops the run at once: the window closes, no box
// (no "Verification Terminated.", no summary question), nothing filed, no report file.
TEST_F(WindowOnSample, ClosingTheWindowWhileTheReportIsMadeStopsItAtOnce)
{
    for (const auto& [name, closeWith] : closes()) {
        SCOPED_TRACE(name);
        const auto closeWindow = closeWith;  // a lambda may not capture a structured binding (clang 14)
        resetModGlobal();
        qx::test::SampleSuite suite;
        suite.dir().write(QStringLiteral("server/Docs/_Global Information/UserFav/QX_VerifyReport.xsl"),
                          qx::test::slowSheet());
        qx::ScriptedMessageBoxes boxes;
        AdminWindow window(boxes);
        ASSERT_TRUE(showAndDisplay(window));
        openVerificationArea(window);

        QSignalSpy closed(&window, &AdminWindow::closed);
        const qx::test::WhileReportIsMade userCloses(bar(window), [&] { closeWindow(window); });
        QTest::mouseClick(verifyButton(window), Qt::LeftButton);
        (void)QTest::qWaitFor([&] { return !window.isVisible(); });

        EXPECT_TRUE(userCloses.acted()) << "no event was handled while the report was made";
        expectClosedQuietly(window, closed, boxes, suite);
        EXPECT_EQ(
            QDir(suite.file(QStringLiteral("favorites/Verification_Report"))).entryList(QDir::Files | QDir::Hidden),
            QStringList());
    }
}

// Once the window is destroyed from outside, it closes, and no box is shown any more:
// nothing stands behind one, and nobody may be left to answer it. A question is
// answered No unseen, as its Esc would answer it.
TEST_F(WindowOnSample, NoBoxIsShownOnceTheWindowIsDestroyedFromOutside)
{
    qx::test::SampleSuite suite;
    qx::ScriptedMessageBoxes boxes;
    AdminWindow window(boxes);
    ASSERT_TRUE(showAndDisplay(window));
    QSignalSpy closed(&window, &AdminWindow::closed);
    window.windowLost();
    (void)QTest::qWaitFor([&] { return !window.isVisible(); });

    EXPECT_EQ(window.clientTab()->messageBoxes().show(QStringLiteral("Do you want to view the report now?"), QString(),
                                                      BoxIcon::None, qx::BoxButtons::YesNo),
              qx::BoxAnswer::No);
    expectClosedQuietly(window, closed, boxes, suite);
}

// A termination request (SIGTERM) while a box of the run is open: the box goes, and the
// run stops at the entry that raised it, not at some later tick.
TEST_F(WindowOnSample, ATerminationRequestDuringABoxOfTheRunStopsItAtThatEntry)
{
    qx::test::SampleSuite suite;
    suite.dir().write(QStringLiteral("favorites/AdminGuide.xml"), "<Book_Master><broken");
    const QString log = suite.file(QStringLiteral("boxes.jsonl"));
    qx::QtMessageBoxes windowBoxes;
    qx::LoggingMessageBoxes logged(windowBoxes, log);
    AdminWindow window(logged);
    windowBoxes.setOwner(&window);
    ASSERT_TRUE(showAndDisplay(window));
    openVerificationArea(window);

    qx::test::ExecCloseHelper engineBox;
    engineBox.start([&](QWidget*) { window.terminate(); });
    QTest::mouseClick(verifyButton(window), Qt::LeftButton);
    EXPECT_TRUE(engineBox.ran());
    (void)QTest::qWaitFor([&] { return !window.isVisible(); });

    EXPECT_FALSE(window.isVisible());
    QStringList titles;
    for (const QJsonObject& box : qx::test::readDialogLog(log))
        titles << box.value(QLatin1String("title")).toString();
    EXPECT_EQ(titles.join(QStringLiteral(" | ")).toStdString(), "CVerifyUserFav::VerifyBookXmlFile");
    EXPECT_FALSE(reportFiled(suite));
}

// The real program: SIGTERM while the window verifies. The run stops, the window
// closes, the program ends as after Cancel (exit 0) and no box was shown.
TEST_F(WindowOnSample, SigtermDuringARunEndsTheProgramWithoutABox)
{
    qx::test::SampleSuite suite;
    const QString log = suite.file(QStringLiteral("boxes.jsonl"));
    bool started = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        AdminWindow* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            window = window ? window : qobject_cast<AdminWindow*>(w);
        if (started || !window || !window->clientTab()->isVisible())
            return;
        started = true;
        openVerificationArea(*window);
        QObject::connect(bar(*window), &QProgressBar::valueChanged, window, [](int v) {
            if (v > 0 && v < 50)
                ::raise(SIGTERM);
        });
        QTest::mouseClick(verifyButton(*window), Qt::LeftButton);
    });
    // A box would wait for an answer for ever: close it after a while (it is logged).
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    driver.start(10);
    watchdog.start(3000);

    qx::test::CapturedConsole console;
    const auto line = qx::host::CommandLine::parse({QStringLiteral("qx-admin"), QStringLiteral("--dialog-log"), log});
    EXPECT_EQ(qx::host::runCommand(line, console.console()), qx::host::ExitCode::Success)
        << console.err().toStdString();
    EXPECT_TRUE(started);
    EXPECT_TRUE(qx::test::readDialogLog(log).isEmpty()) << qx::test::TempDir::read(log).toStdString();
    EXPECT_FALSE(reportFiled(suite));
}

}  // namespace
