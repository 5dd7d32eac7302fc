/*
 * Checks the client tab's shell: the captions, layout and class info it is built with, what each
 * display reads and resets, and how failures in its display and its handlers are shown, swallowed
 * or passed on. Each test builds the tab through the TabTest fixture. The fixture's fake suite
 * state records created components and calls, and can be told to fail a creation. The fixture's
 * boxes member records each message box the tab shows, except in the last test, which uses real
 * QMessageBox dialogs. Most tests store a server choice, show the tab, then drive its controls or
 * call its methods and compare the recorded boxes, calls and globals.
 */
#include "TabFixture.h"
#include "support/Placement.h"

#include "platform/Error.h"

#include "support/ExecCloseHelper.h"

#include <QLoggingCategory>
#include <QMessageBox>
#include <QMetaClassInfo>
#include <QTest>

#include <functional>
#include <tuple>

using namespace qx::test;

namespace {

// Pairs a child's object name with the caption it must carry; the text is compared after
// QString::fromUtf8.
struct Caption {
    const char* control;
    const char* text;
};

// Every caption the page loads at creation, with its exact text.
const Caption kCaptions[] = {
    {"lblArea", "Select area to manage:"},
    {"lblNote",
     "Note: Changes made from this tab affect only the Corvane client on which the QX "
     "Administration utility is running."},
    {"fraServerSelect", "Corvane Server Selection"},
    {"lblUse", "Use:"},
    {"optButSDS", "&System default server"},
    {"optButUPS", "&User preferred server"},
    {"optButCD", "CD-&ROM"},
    {"cmdServerBrowse", "&Browse..."},
    {"lblPathCaption", "Path to selected server:"},
    {"cmdVerify", "&Verify"},
    {"cmdCancelVerif", "Cancel v&erification"},
    {"lblVeriffav", "Verify User Favorites"},
    {"fraVerifyUserFav", "Verify User Favorites"},
    {"lblpath", "Path to current user favorites:"},
};

// Reads the caption of a page control: a group box's title, a button's text, otherwise a label's
// text. Any name passed must therefore name one of these three widget types.
QString captionOf(QWidget* w)
{
    if (auto* frame = qobject_cast<QGroupBox*>(w))
        return frame->title();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    return qobject_cast<QLabel*>(w)->text();
}

// Gives the tests of this file their own suite name on top of TabTest's fixture.
class ClientTabShell : public TabTest {};

// makeTab(false) builds the tab without a display. Creation alone loads every caption and both
// area items. It leaves no area chosen and no option checked, and creates no suite component.
TEST_F(ClientTabShell, DesignerCreationLoadsCaptionsAndContactsNothing)
{
    makeTab(false);
    for (const Caption& c : kCaptions)
        EXPECT_EQ(captionOf(child<QWidget>(c.control)), QString::fromUtf8(c.text)) << c.control;
    ASSERT_EQ(areaList()->count(), 2);
    EXPECT_EQ(areaList()->itemText(0), QStringLiteral("Corvane Server Selection"));
    EXPECT_EQ(areaList()->itemText(1), QStringLiteral("Verify User Favorites"));
    EXPECT_FALSE(areaList()->isEditable());
    EXPECT_EQ(child<QPushButton>("cmdServerBrowse")->toolTip(), QStringLiteral("Allows to Browse the Server "));

    // Kept in a lambda so the same created state can be checked before and after show(); showing
    // in designer mode must change none of it.
    const auto checkCreatedState = [&] {
        EXPECT_EQ(areaList()->currentIndex(), -1);
        for (const char* name : {"optButSDS", "optButUPS", "optButCD"})
            EXPECT_FALSE(option(name)->isChecked()) << name;
        EXPECT_TRUE(shown("fraServerSelect"));
        EXPECT_TRUE(shown("fraVerifyUserFav"));
        EXPECT_FALSE(child<QPushButton>("cmdCancelVerif")->isEnabled());
        EXPECT_TRUE(child<QPushButton>("cmdVerify")->isEnabled());
        EXPECT_TRUE(browseEnabled());
        // The two path labels are not in kCaptions because they are filled at display time, so
        // they start empty.
        EXPECT_EQ(labelText("lblfavpath"), QString());
        EXPECT_EQ(labelText("lblServerPath"), QString());
        EXPECT_TRUE(boxes.boxes().isEmpty());
    };
    checkCreatedState();
    EXPECT_EQ(state->totalCreated(), 0);

    // Shown in a designer: the favourites object is made and released, nothing is read.
    tab->show();
    checkCreatedState();
    // The one component made is FavoritesFolder, and the empty call list shows that none of its
    // methods ran.
    EXPECT_EQ(state->totalCreated(), 1);
    EXPECT_EQ(state->created.value(QStringLiteral("FavoritesFolder")), 1);
    EXPECT_TRUE(state->calls.isEmpty());
}

// Rects are in pixels, converted from the form's twips at 15 twips per pixel; for example, the 544
// x 260 tab is 8160 x 3900 twips. Rects of controls inside a frame are relative to that frame.
TEST_F(ClientTabShell, PageLayoutFollowsTheTwipPositions)
{
    struct Place {
        const char* control;
        QRect rect;
    };
    const Place places[] = {
        {"lblArea", {0, 0, 169, 25}},
        {"cboSelArea", {0, 16, 217, 21}},
        {"lblNote", {0, 48, 217, 73}},
        {"fraServerSelect", {224, 8, 313, 249}},
        {"lblUse", {8, 32, 57, 25}},
        {"optButSDS", {8, 48, 185, 13}},
        {"optButUPS", {8, 64, 137, 13}},
        {"optButCD", {8, 80, 145, 13}},
        {"cmdServerBrowse", {176, 56, 65, 25}},
        {"lblPathCaption", {8, 120, 161, 25}},
        {"lblServerPath", {8, 136, 297, 49}},
        {"fraVerifyUserFav", {224, 8, 313, 249}},
        {"lblVeriffav", {16, 32, 137, 25}},
        {"cmdVerify", {232, 32, 65, 25}},
        {"pgbarProgress", {16, 64, 281, 25}},
        {"cmdCancelVerif", {184, 104, 113, 25}},
        {"lblpath", {16, 144, 193, 25}},
        {"lblfavpath", {16, 160, 281, 49}},
    };
    makeTab(false);
    // Both frames share one rect, so the area list decides which of the two is seen after a
    // display.
    EXPECT_EQ(tab->size(), QSize(544, 260));
    EXPECT_DOUBLE_EQ(tab->font().pointSizeF(), 8.25);
    for (const Place& p : places)
        expectPlacedAt(child<QWidget>(p.control), p.rect);
    expectNotClipped(tab.get());
    // Radio buttons are exclusive only among siblings, so all three options must share one parent
    // to form one group.
    for (const char* name : {"optButUPS", "optButCD"})
        EXPECT_EQ(option(name)->parentWidget(), option("optButSDS")->parentWidget());
    EXPECT_EQ(child<QProgressBar>("pgbarProgress")->minimum(), 0);
    EXPECT_EQ(child<QProgressBar>("pgbarProgress")->maximum(), 100);
}

// Each class info name must exist on the meta-object with exactly the given value, and the two
// methods and the signal that the DISPID entries name must be declared.
TEST_F(ClientTabShell, ClassInfoCarriesTheComponentIdentities)
{
    const std::pair<const char*, const char*> identities[] = {
        {"TypeLibrary", "QX_DIDuroraRAD"},
        {"TypeLibraryHelpString", "DERuroriZIV"},
        {"TypeLibraryID", "{923E9AE5-EF14-4AE8-B406-996067912CC2}"},
        {"ClassID", "{D2A3E50E-02C9-40B0-9854-13C620150D02}"},
        {"Interface", "_ctlClientTab"},
        {"InterfaceID", "{11E2F18D-4FDA-479C-9958-EB92994326C3}"},
        {"EventsInterface", "__ctlClientTab"},
        {"EventsID", "{8B65D8F7-B8AE-482D-8160-EA1B40025165}"},
        {"DISPID Server_Change", "0x60030002"},
        {"DISPID GetInstallType", "0x6003000D"},
        {"DISPID OnServerChange", "1"},
    };
    const QMetaObject& meta = ctlClientTab::staticMetaObject;
    for (const auto& [name, value] : identities) {
        const int index = meta.indexOfClassInfo(name);
        ASSERT_GE(index, 0) << name;
        EXPECT_STREQ(meta.classInfo(index).value(), value) << name;
    }
    EXPECT_GE(meta.indexOfMethod("Server_Change()"), 0);
    EXPECT_GE(meta.indexOfMethod("GetInstallType()"), 0);
    EXPECT_GE(meta.indexOfSignal("OnServerChange()"), 0);
}

// A first display with the stored "User Server" of "False" shows only the server area, fills both
// path labels and checks only the system default option.
TEST_F(ClientTabShell, FirstDisplayShowsServerAreaWithOneOption)
{
    state->location = QStringLiteral("/home/ann/Favorites/");
    state->currentServer = state->defaultServer = QStringLiteral("/srv/corvane/");
    storeChoice(QStringLiteral("False"));
    shownTab();

    EXPECT_TRUE(child<QWidget>("fraServerSelect")->isVisible());
    EXPECT_FALSE(child<QWidget>("fraVerifyUserFav")->isVisible());
    EXPECT_EQ(areaList()->currentIndex(), 0);
    EXPECT_EQ(labelText("lblfavpath"), state->location);
    EXPECT_EQ(labelText("lblServerPath"), state->defaultServer);
    EXPECT_TRUE(option("optButSDS")->isChecked());
    EXPECT_FALSE(option("optButUPS")->isChecked());
    EXPECT_FALSE(option("optButCD")->isChecked());
    EXPECT_TRUE(boxes.boxes().isEmpty());
    // The favourites folder is asked once per display.
    EXPECT_EQ(callCount(QStringLiteral("FavoritesFolder.Location")), 1);
}

// After the first display the user checks an unstored option and moves to the verify area. A
// redisplay must then bring back the stored option, the server area and a freshly read favourites
// path.
TEST_F(ClientTabShell, EveryDisplayResetsToTheStoredChoiceAndServerArea)
{
    storeChoice(QStringLiteral("False"));
    state->currentServer = state->defaultServer = QStringLiteral("/srv/corvane/");
    shownTab();
    // The area switch runs at every display, also when item 0 is chosen already: the
    // options are read from the stored settings at step 5 and again at step 6.
    EXPECT_EQ(callCount(QStringLiteral("ServerSettings.vGetValueName")), 2);

    option("optButUPS")->click();  // a choice the host never stores
    ASSERT_TRUE(option("optButUPS")->isChecked());
    gLocationValid = true;  // as after an accepted browse
    QTest::keyClick(areaList(), Qt::Key_Down);
    ASSERT_TRUE(child<QWidget>("fraVerifyUserFav")->isVisible());
    state->location = QStringLiteral("/home/ann/Other/");
    // Cleared so that the counts below cover only the redisplay.
    state->calls.clear();

    redisplay();
    EXPECT_EQ(callCount(QStringLiteral("ServerSettings.vGetValueName")), 1);  // step 6 keeps the browse
    EXPECT_TRUE(option("optButSDS")->isChecked());
    // Browse follows the restored system default option, so it is off again.
    EXPECT_FALSE(browseEnabled());
    EXPECT_TRUE(child<QWidget>("fraServerSelect")->isVisible());
    EXPECT_FALSE(child<QWidget>("fraVerifyUserFav")->isVisible());
    EXPECT_EQ(labelText("lblfavpath"), state->location);

    // Without an accepted browse, both steps read the stored settings again, which gives the count
    // of 2 below.
    gLocationValid = false;
    state->calls.clear();
    redisplay();  // index 0 already chosen: the switch still runs
    EXPECT_EQ(callCount(QStringLiteral("ServerSettings.vGetValueName")), 2);
}

// Whether a browse was accepted before the switch (gLocationValid); then the user's
// unstored choice survives it.
class AreaSwitch : public ClientTabShell, public ::testing::WithParamInterface<bool> {};

// With locationValid true, the user's click on the user preferred option survives the move to the
// verify area. With false, the switch reads back the stored "False" and checks the system default
// option instead. Either way, moving back up shows the server area and no box appears.
TEST_P(AreaSwitch, ResetsOptionsUnlessABrowseWasAccepted)
{
    const bool locationValid = GetParam();
    storeChoice(QStringLiteral("False"));
    shownTab();
    option("optButUPS")->click();
    gLocationValid = locationValid;

    QTest::keyClick(areaList(), Qt::Key_Down);  // the user chooses verification
    EXPECT_EQ(areaList()->currentIndex(), 1);
    EXPECT_TRUE(child<QWidget>("fraVerifyUserFav")->isVisible());
    EXPECT_FALSE(child<QWidget>("fraServerSelect")->isVisible());
    EXPECT_EQ(option("optButUPS")->isChecked(), locationValid);
    EXPECT_EQ(option("optButSDS")->isChecked(), !locationValid);

    QTest::keyClick(areaList(), Qt::Key_Up);  // and back
    EXPECT_TRUE(child<QWidget>("fraServerSelect")->isVisible());
    EXPECT_FALSE(child<QWidget>("fraVerifyUserFav")->isVisible());
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// Names the two instances after the parameter so that a failure shows which path ran.
INSTANTIATE_TEST_SUITE_P(ClientTabShell, AreaSwitch, ::testing::Bool(), [](const auto& test) {
    return std::string(test.param ? "AfterAnAcceptedBrowse" : "WithoutAnAcceptedBrowse");
});

// When FavoritesFolder cannot be created, the display stops before it fills anything or chooses an
// area, shows no box, and leaves both frames as created.
TEST_F(ClientTabShell, DisplayWithoutFavoritesFolderIsSilent)
{
    storeChoice(QStringLiteral("False"));
    state->currentServer = QStringLiteral("/srv/corvane/");
    state->failCreate[QStringLiteral("FavoritesFolder")] = qx::err::CannotCreateObject;
    shownTab();

    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(labelText("lblfavpath"), QString());
    EXPECT_EQ(labelText("lblServerPath"), QString());
    EXPECT_EQ(areaList()->currentIndex(), -1);
    EXPECT_FALSE(option("optButSDS")->isChecked());
    EXPECT_TRUE(shown("fraServerSelect"));
    EXPECT_TRUE(shown("fraVerifyUserFav"));
    // Only the failed creation is counted; nothing after it was created.
    EXPECT_EQ(state->totalCreated(), 1);
}

TEST_F(ClientTabShell, FailuresOfTheDisplayEndItSilentlyAtTheFailingStep)
{
    // funLoadQXServer reports its own failure; ServerOptionsInit's error then ends the
    // display without a further box and before an area is chosen.
    state->location = QStringLiteral("/home/ann/Favorites/");
    state->failCreate[QStringLiteral("ServerSettings")] = qx::err::CannotCreateObject;
    shownTab();

    // Only funLoadQXServer's own box appears. Its text joins the fixed text, the number 429 and
    // that number's description.
    ASSERT_EQ(boxes.boxes().size(), 1);
    const auto& box = boxes.boxes().first();
    EXPECT_EQ(box.text,
              QStringLiteral("Error in Accessing the Connected Server Location 429: ") + qx::classicDescription(429));
    EXPECT_EQ(box.title, QStringLiteral("ctlClient funLoadQXServer"));
    EXPECT_EQ(box.icon, qx::BoxIcon::Information);
    EXPECT_EQ(box.buttons, qx::BoxButtons::Ok);
    // The shown text is also kept in the global gErrMsg.
    EXPECT_EQ(gErrMsg, box.text);
    // The favourites path was read before the server settings failed, so it stays filled while the
    // server path stays empty.
    EXPECT_EQ(labelText("lblfavpath"), state->location);
    EXPECT_EQ(labelText("lblServerPath"), QString());
    EXPECT_EQ(areaList()->currentIndex(), -1);
    EXPECT_FALSE(option("optButSDS")->isChecked());
}

// One swallowing handler: how to make it fail, the text its log line must contain, and whether the
// tab keeps the error as its display error.
struct SwallowedCase {
    const char* name;
    std::function<void(FakeSuiteState&)> fail;
    const char* where;
    bool swallowedByDisplay;
};

const SwallowedCase kSwallowed[] = {
    {"DisplaySilent",
     [](FakeSuiteState& s) { s.failCreate[QStringLiteral("FavoritesFolder")] = qx::err::CannotCreateObject; },
     "ctlClientTab UserControl_Show swallowed error 429", true},
    {"SystemDirectoryIgnored",
     [](FakeSuiteState&) {
         // Makes every system directory lookup throw error 57, which GetSystemDir swallows instead
         // of passing on.
         qx::suite::factory().systemDirectory = []() -> QString { throw qx::classicError(qx::err::DeviceIOError); };
     },
     "ctlClientTab GetSystemDir swallowed error 57", false},
};

// A swallowing handler, and whether the logging rules turn qx.swallowed on.
class SwallowedErrors : public ClientTabShell, public ::testing::WithParamInterface<std::tuple<SwallowedCase, bool>> {};

// Silent and ignoring handlers leave a trace: the tab keeps what its display swallowed
// for its host, and each swallowed error is one debug line of the category qx.swallowed,
// which is off unless the logging rules turn it on.
TEST_P(SwallowedErrors, AreKeptAndLoggedToAnOffByDefaultCategory)
{
    // Static because the handler given to qInstallMessageHandler is a plain function pointer, so
    // its lambda cannot capture a local.
    static QStringList lines;
    // Restores the previous handler and clears the filter rules when the scope ends, even when an
    // ASSERT returns early, so later tests log as before.
    struct Capture {
        QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
                lines << QLatin1String(context.category) + QStringLiteral(": ") + text;
            });
        ~Capture()
        {
            qInstallMessageHandler(previous);
            QLoggingCategory::setFilterRules(QString());
        }
    };
    const auto& [c, enabled] = GetParam();
    Capture capture;
    lines.clear();
    // An empty rule set leaves qx.swallowed at its default, which must be off.
    QLoggingCategory::setFilterRules(enabled ? QStringLiteral("qx.swallowed.debug=true") : QString());
    storeChoice(QString());  // a first run asks for the install type
    c.fail(*state);
    shownTab();
    // Only the display's own swallowed error is kept on the tab; the one GetSystemDir swallows is
    // only logged.
    EXPECT_EQ(tab->displayError().has_value(), c.swallowedByDisplay);
    if (c.swallowedByDisplay) {
        EXPECT_EQ(tab->displayError()->number(), qx::err::CannotCreateObject);
    }
    // Lines of other categories are dropped, so only qx.swallowed output is checked.
    QStringList matching;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("qx.swallowed: ")))
            matching << line;
    }
    if (enabled) {
        ASSERT_FALSE(matching.isEmpty());
        // The first matching line must name the swallowing site and its error number.
        EXPECT_TRUE(matching.first().contains(QLatin1String(c.where))) << matching.first().toStdString();
    } else {
        EXPECT_TRUE(matching.isEmpty()) << matching.join(QLatin1Char('\n')).toStdString();
    }
    tab.reset();
}

// Gives four instances, each case with logging on and off, named for example
// DisplaySilent_LoggingOn.
INSTANTIATE_TEST_SUITE_P(ClientTabShell, SwallowedErrors,
                         ::testing::Combine(::testing::ValuesIn(kSwallowed), ::testing::Bool()), [](const auto& test) {
                             return std::string(std::get<0>(test.param).name)
                                 + (std::get<1>(test.param) ? "_LoggingOn" : "_LoggingOff");
                         });

// After a normal display, optButCD's handler fails to create SystemInfo. Its box joins the
// handler's text, the number and its description, under a title naming the handler.
TEST_F(ClientTabShell, HandlerFailureIsReportedWithTextNumberAndDescription)
{
    storeChoice(QStringLiteral("False"));
    shownTab();
    state->failCreate[QStringLiteral("SystemInfo")] = qx::err::CannotCreateObject;
    option("optButCD")->click();

    ASSERT_EQ(boxes.boxes().size(), 1);
    const auto& box = boxes.boxes().first();
    EXPECT_EQ(box.text, QStringLiteral("Error in Browsing CD ROM 429: ") + qx::classicDescription(429));
    EXPECT_EQ(box.title, QStringLiteral("ctlClientTab optButCD_Click"));
    EXPECT_EQ(box.icon, qx::BoxIcon::Information);
    EXPECT_EQ(box.buttons, qx::BoxButtons::Ok);
    EXPECT_EQ(gErrMsg, box.text);
}

TEST_F(ClientTabShell, AreaSwitchPassesErrorsOnUnderItsOwnSource)
{
    storeChoice(QStringLiteral("False"));
    // Built but not shown, so no display step has chosen an area yet.
    makeTab();
    // Chosen in code before cboSelArea_Click is called directly, so the handler sees item 1 with
    // no user action involved.
    areaList()->setCurrentIndex(1);
    state->failCreate[QStringLiteral("SettingsStore")] = qx::err::CannotCreateObject;
    try {
        // A direct call has a caller to take the error, so the error is thrown with the handler's
        // source instead of shown.
        ctlClientTabPrivate::of(*tab).cboSelArea_Click();
        ADD_FAILURE() << "no error passed on";
    } catch (const qx::Error& e) {
        EXPECT_EQ(e.number(), 429);
        EXPECT_EQ(e.description(), qx::classicDescription(429));
        EXPECT_EQ(e.source(), QStringLiteral("ctlClientTab cboSelArea_Click"));
    }
    // The areas were switched before the options failed.
    EXPECT_TRUE(child<QWidget>("fraServerSelect")->isHidden());
    EXPECT_FALSE(child<QWidget>("fraVerifyUserFav")->isHidden());

    // When the user chose the item, nobody above takes the error: it is shown.
    tab->show();  // the display ends silently before it chooses an area
    ASSERT_TRUE(boxes.boxes().isEmpty());
    // Moving from item 1 to item 0 runs the handler from a user key. The error is then shown in a
    // box whose text holds only the number and description.
    QTest::keyClick(areaList(), Qt::Key_Up);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes().last().title, QStringLiteral("ctlClientTab cboSelArea_Click"));
    EXPECT_EQ(boxes.boxes().last().text, QStringLiteral("429: ") + qx::classicDescription(429));
}

// A tab built outside the fixture shows real QMessageBox dialogs. ExecCloseHelper reads and
// accepts the modal box so that the click returns.
TEST_F(ClientTabShell, WithoutMessageBoxesOfItsOwnTheTabShowsQMessageBoxes)
{
    ctlClientTab own;  // user mode, not shown: nothing is read yet
    state->failCreate[QStringLiteral("SystemInfo")] = qx::err::CannotCreateObject;
    QString title, text;
    ExecCloseHelper helper;
    helper.start([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            title = box->windowTitle();
            text = box->text();
            // Accepting closes the modal box; without it, the click would stay blocked in the box.
            box->accept();
        }
    });
    own.findChild<QRadioButton*>(QStringLiteral("optButCD"))->click();
    EXPECT_TRUE(helper.ran());
    EXPECT_EQ(title, QStringLiteral("ctlClientTab optButCD_Click"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Error in Browsing CD ROM 429: ")));
}

}  // namespace
