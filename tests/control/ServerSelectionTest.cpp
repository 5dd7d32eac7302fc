/*
 * Checks how the tab's three server options are set from stored settings and changed by the user,
 * the host and the command line. It covers the first run that stores a choice from the install
 * type, and the CD search over drive letters. It also covers when OnServerChange fires, how
 * Server_Change stores the choice and cuts a Docs folder off the path, and how handler failures
 * are shown or passed on. Tests read the tab through the globals gServerPath, gUseUserServer and
 * gLocationValid, the fake suite state, and serverChanges, counted as OnServerChange events.
 */
#include "TabFixture.h"

#include "platform/Error.h"

#include <QTest>

using namespace qx::test;

namespace {

const QString kDefault = QStringLiteral("/srv/corvane/");
// The box text the tab shows when no CD-ROM drive holds both server files.
const QString k2001 = QStringLiteral("Invalid CD - Insert Corvane CD in CD-drive");

// SetUp makes the stored current server differ from the default, so a switch to the default raises
// OnServerChange.
class ServerSelection : public TabTest {
protected:
    void SetUp() override
    {
        TabTest::SetUp();
        state->defaultServer = kDefault;
        state->currentServer = QStringLiteral("/srv/stored/");
    }
    // Gives "system default", "user preferred" or "CD-ROM", as the cases use.
    QString checkedOption() const { return tab->selectedOptionName(); }
    // Counts only boxes whose text is exactly the no-CD text.
    int count2001() const { return int(boxTexts().count(k2001)); }
};

// serverCd says whether drive D holds the server files; boxes2001 is how many no-CD boxes appear.
struct FirstRunCase {
    const char* name;
    std::optional<QByteArray> installFile;
    bool serverCd;
    const char* useType;
    const char* option;
    int boxes2001;
    bool useUserServer;
    int events;  // the stored server differs from the default
};

// Only all three names make a Full install. The single name makes a CD install, because the
// default server here lies on a CD-ROM drive.
const QByteArray kFullInstall("ServerLocation ProductCount InstallDirectory");
const QByteArray kPartialInstall("ServerLocation");
// On a CD install the CD option is chosen first; the area switch that ends the display
// then reads back the "User Server" = "False" that the first run wrote, and the system
// default option takes over until the host stores a choice.
const FirstRunCase kFirstRuns[] = {
    {"NoInstallFile", std::nullopt, true, "Client", "system default", 0, false, 1},
    {"FullInstall", kFullInstall, true, "Full", "system default", 0, false, 1},
    {"CdInstallWithTheServerCd", kPartialInstall, true, "CD", "system default", 0, false, 2},
    {"CdInstallWithoutAServerCd", kPartialInstall, false, "CD", "system default", 1, false, 1},
};

class FirstRun : public ServerSelection, public ::testing::WithParamInterface<FirstRunCase> {};

// Every first run stores "User Server" as "False" and UseType from the install type. The display
// always ends on the system default option with Browse off.
TEST_P(FirstRun, FollowsTheInstallType)
{
    const FirstRunCase& c = GetParam();
    if (c.installFile)
        writeInstallFile(*c.installFile);
    state->defaultServer = QStringLiteral("D:\\Corvane\\QX_Server\\");  // the default server lies on the CD
    // With serverCd false, D is a CD-ROM drive without the server files, so a CD install shows one
    // no-CD box.
    addDrive(QLatin1Char('D'), kCdType, c.serverCd);

    shownTab();
    EXPECT_EQ(state->userServer(), QStringLiteral("False"));
    EXPECT_EQ(state->useType, QString::fromUtf8(c.useType));
    EXPECT_EQ(checkedOption(), QString::fromUtf8(c.option));
    EXPECT_EQ(count2001(), c.boxes2001);
    EXPECT_EQ(boxes.boxes().size(), c.boxes2001);
    EXPECT_EQ(gUseUserServer, c.useUserServer);
    EXPECT_EQ(gServerPath, state->defaultServer);  // the CD's server folder is the default here
    EXPECT_EQ(labelText("lblServerPath"), gServerPath);
    EXPECT_EQ(serverChanges, c.events);
    EXPECT_FALSE(browseEnabled());
}

INSTANTIATE_TEST_SUITE_P(ServerSelection, FirstRun, ::testing::ValuesIn(kFirstRuns),
                         [](const auto& test) { return std::string(test.param.name); });

struct StoredChoiceCase {
    const char* name;
    const char* userServer;
    const char* useType;
    const char* option;
    bool browse;
};

// "User Server" is read without regard to case: any case of "true" checks user preferred and
// enables Browse. Any other value, "maybe" included, checks system default, whatever UseType
// holds.
const StoredChoiceCase kStoredChoices[] = {
    {"FalseWithCd", "False", "CD", "system default", false},
    {"FalseUpperCase", "FALSE", "", "system default", false},
    {"TrueWithClient", "True", "Client", "user preferred", true},
    {"TrueUpperCaseWithFull", "TRUE", "Full", "user preferred", true},
    {"TrueLowerCase", "true", "", "user preferred", true},
    {"NeitherTrueNorFalse", "maybe", "CD", "system default", false},
};

class StoredSettings : public ServerSelection, public ::testing::WithParamInterface<StoredChoiceCase> {};

TEST_P(StoredSettings, SelectTheOption)
{
    const StoredChoiceCase& c = GetParam();
    storeChoice(QString::fromUtf8(c.userServer), QString::fromUtf8(c.useType));
    shownTab();
    EXPECT_EQ(checkedOption(), QString::fromUtf8(c.option));
    EXPECT_EQ(browseEnabled(), c.browse);
    // Stored values are only read.
    EXPECT_EQ(state->userServer(), QString::fromUtf8(c.userServer));
    EXPECT_EQ(state->useType, QString::fromUtf8(c.useType));
    // Neither stored value is written back during the display.
    EXPECT_FALSE(state->calls.contains(QStringLiteral("ServerSettings.SetValueName")));
    EXPECT_FALSE(state->calls.contains(QStringLiteral("SettingsStore.setUseType")));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(ServerSelection, StoredSettings, ::testing::ValuesIn(kStoredChoices),
                         [](const auto& test) { return std::string(test.param.name); });

// A stored "True" with UseType "cd" picks the CD option despite the lower case. Drive E is a
// CD-ROM without the server files, so one box appears under the application title and the CD
// option stays checked with Browse off.
TEST_F(ServerSelection, StoredCdWithoutServerCdWarnsOnceAndKeepsTheCdOption)
{
    storeChoice(QStringLiteral("True"), QStringLiteral("cd"));
    addDrive(QLatin1Char('E'), kCdType, false);
    shownTab();

    ASSERT_EQ(boxes.boxes().size(), 1);
    const auto& box = boxes.boxes().first();
    EXPECT_EQ(box.text, k2001);
    EXPECT_EQ(box.title, QStringLiteral("DE_VERArivurERE"));
    EXPECT_EQ(box.icon, qx::BoxIcon::Information);
    EXPECT_EQ(box.buttons, qx::BoxButtons::Ok);
    EXPECT_EQ(checkedOption(), QStringLiteral("CD-ROM"));
    EXPECT_FALSE(browseEnabled());
    EXPECT_FALSE(gUseUserServer);
    EXPECT_EQ(gServerPath, QString());
    // The label still shows the stored server, since no CD path was found and gServerPath stays
    // empty.
    EXPECT_EQ(labelText("lblServerPath"), state->currentServer);
    EXPECT_EQ(serverChanges, 0);
    // One search: every letter asked once.
    EXPECT_EQ(callCount(QStringLiteral("SystemInfo.GetDriveTypeForName")), 26);
}

// C holds both files but is a fixed drive, D holds only Docs/index.htm, and E holds both. The
// search therefore stops at E after five lookups and never reaches F.
TEST_F(ServerSelection, CdSearchFindsTheFirstDriveHoldingBothServerFiles)
{
    storeChoice(QStringLiteral("False"));
    addDrive(QLatin1Char('C'), QStringLiteral("Fixed drive"), true);  // not a CD-ROM drive
    addDrive(QLatin1Char('D'), kCdType, false);
    // The drive added last; the single file is written into its directory.
    TempDir& d = *driveDirs.back();
    d.write(QStringLiteral("Corvane/QX_Server/Docs/index.htm"), "<html/>");  // one file only
    addDrive(QLatin1Char('E'), kCdType, true);
    addDrive(QLatin1Char('F'), kCdType, true);
    shownTab();
    // Reset after the display so that only the click's effects are counted.
    serverChanges = 0;
    state->calls.clear();

    option("optButCD")->click();
    EXPECT_EQ(gServerPath, QStringLiteral("E:\\Corvane\\QX_Server\\"));
    EXPECT_TRUE(gUseUserServer);
    EXPECT_EQ(labelText("lblServerPath"), gServerPath);
    EXPECT_FALSE(browseEnabled());
    EXPECT_EQ(serverChanges, 1);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(callCount(QStringLiteral("SystemInfo.GetDriveTypeForName")), 5);  // A to E
}

struct SystemDefaultCase {
    const char* name;
    const char* stored;  // the stored current server
    int events;
};

// The comparison with the default ignores case, so the upper-case path raises nothing. An empty
// stored server differs from the default and raises the event.
const SystemDefaultCase kSystemDefaultCases[] = {
    {"StoredIsTheDefault", "/srv/corvane/", 0},
    {"StoredIsTheDefaultInOtherCase", "/SRV/Corvane/", 0},
    {"StoredIsAnother", "/srv/other/", 1},
    {"NoneStored", "", 1},
};

class SystemDefault : public ServerSelection, public ::testing::WithParamInterface<SystemDefaultCase> {};

TEST_P(SystemDefault, RaisesTheEventOnlyWhenTheStoredServerDiffers)
{
    const SystemDefaultCase& c = GetParam();
    storeChoice(QStringLiteral("True"), QStringLiteral("Client"));
    state->currentServer = QString::fromUtf8(c.stored);
    shownTab();
    serverChanges = 0;
    option("optButSDS")->click();
    EXPECT_EQ(serverChanges, c.events);
    EXPECT_EQ(gServerPath, kDefault);
    EXPECT_FALSE(gUseUserServer);
    EXPECT_EQ(labelText("lblServerPath"), kDefault);
    EXPECT_FALSE(browseEnabled());
}

INSTANTIATE_TEST_SUITE_P(ServerSelection, SystemDefault, ::testing::ValuesIn(kSystemDefaultCases),
                         [](const auto& test) { return std::string(test.param.name); });

// With the system default already checked, a click changes no state, so the handler reads nothing
// and fires nothing.
TEST_F(ServerSelection, AUserClickOnTheSelectedOptionRunsNothing)
{
    storeChoice(QStringLiteral("False"));
    shownTab();
    state->calls.clear();
    serverChanges = 0;
    option("optButSDS")->click();
    EXPECT_TRUE(state->calls.isEmpty());
    EXPECT_EQ(serverChanges, 0);
}

// The user preferred option only enables Browse; the path, the flags and the event wait for a
// browse.
TEST_F(ServerSelection, UserPreferredOptionOnlyEnablesBrowse)
{
    storeChoice(QStringLiteral("False"));
    shownTab();
    const QString path = labelText("lblServerPath");
    serverChanges = 0;
    option("optButUPS")->click();
    EXPECT_TRUE(browseEnabled());
    EXPECT_EQ(labelText("lblServerPath"), path);
    EXPECT_EQ(gServerPath, kDefault);
    EXPECT_FALSE(gUseUserServer);
    EXPECT_EQ(serverChanges, 0);
}

struct StoreCase {
    const char* name;
    const char* option;  // object name of the option selected on the tab
    bool useUserServer;
    const char* useType;        // stored UseType afterwards
    const char* currentServer;  // stored current server afterwards
    const char* userServer;     // stored "User Server" afterwards
};

// Server_Change writes only when the flag and the checked option agree: the user flag with UPS or
// CD, the system flag with SDS. The two mismatched cases leave every stored value at "old". SDS
// stores UseType Client and "False", and keeps the stored server.
const StoreCase kStoreCases[] = {
    {"UserPreferred", "optButUPS", true, "Client", "/mnt/share/corvane/", "True"},
    {"Cd", "optButCD", true, "CD", "/mnt/share/corvane/", "True"},
    {"SystemDefault", "optButSDS", false, "Client", "/srv/stored/", "False"},
    {"UserFlagWithoutItsOption", "optButSDS", true, "old", "/srv/stored/", "old"},
    {"SystemDefaultFlagOnTheCdOption", "optButCD", false, "old", "/srv/stored/", "old"},
};

class ServerChangeStores : public ServerSelection, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(ServerChangeStores, TheChoiceShownOnTheTab)
{
    const StoreCase& c = GetParam();
    addDrive(QLatin1Char('D'), kCdType, true);
    storeChoice(QStringLiteral("True"), QStringLiteral("Client"));  // user preferred: no handler reads a drive
    shownTab();
    option(c.option)->click();
    // Boxes from the click are dropped and the stored values are reset to "old" so that any write
    // by Server_Change shows.
    boxes.clear();
    storeChoice(QStringLiteral("old"), QStringLiteral("old"));
    gServerPath = QStringLiteral("/mnt/share/corvane/");
    gUseUserServer = c.useUserServer;

    tab->Server_Change();
    EXPECT_EQ(state->useType, QString::fromUtf8(c.useType));
    EXPECT_EQ(state->currentServer, QString::fromUtf8(c.currentServer));
    EXPECT_EQ(state->userServer(), QString::fromUtf8(c.userServer));
    EXPECT_EQ(labelText("lblServerPath"), gServerPath);
}

INSTANTIATE_TEST_SUITE_P(ServerSelection, ServerChangeStores, ::testing::ValuesIn(kStoreCases),
                         [](const auto& test) { return std::string(test.param.name); });

struct DocsCutCase {
    const char* name;
    const char* chosen;
    const char* stored;
};

// Traced from the cases: Docs as written is cut at its first place, even inside a name, so
// /mnt/MyDocs/x/Docs/ gives /mnt/My. Without that spelling, a whole folder named docs in another
// case is cut, as in /mnt/docs/x/ giving /mnt/, while mydocs inside a name is kept. When Docs
// appears both as written and in another case, the cut is at the folder Docs.
const DocsCutCase kDocsCuts[] = {
    {"NetworkShareDocs", "\\\\host\\DXR_Server\\Docs", "\\\\host\\DXR_Server\\"},
    {"FolderDocs", "/mnt/DXR_Server/Docs", "/mnt/DXR_Server/"},
    {"DocsInsideAName", "/mnt/MyDocs/DXR_Server/Docs/", "/mnt/My"},
    {"NoDocs", "/mnt/DXR_Server/", "/mnt/DXR_Server/"},
    // The Docs folder of a server from Windows, in another letter case.
    {"LowerCaseDocs", "/mnt/DXR_Server/docs", "/mnt/DXR_Server/"},
    {"UpperCaseDocsOnAShare", "\\\\host\\DXR_Server\\DOCS\\", "\\\\host\\DXR_Server\\"},
    {"LowerCaseDocsFolderAbove", "/mnt/docs/DXR_Server/", "/mnt/"},
    {"TheLastFolderInAnotherCase", "/mnt/DOCS/DXR_Server/docs/", "/mnt/DOCS/DXR_Server/"},
    {"DocsAsWrittenBeforeAnotherCase", "/mnt/docs/DXR_Server/Docs", "/mnt/docs/DXR_Server/"},
    {"AnotherCaseInsideANameKept", "/mnt/mydocs/DXR_Server/", "/mnt/mydocs/DXR_Server/"},
};

class ServerChangeCuts : public ServerSelection, public ::testing::WithParamInterface<DocsCutCase> {};

TEST_P(ServerChangeCuts, ThePathAtTheFirstDocs)
{
    const DocsCutCase& c = GetParam();
    storeChoice(QStringLiteral("True"), QStringLiteral("Client"));
    shownTab();
    ASSERT_EQ(checkedOption(), QStringLiteral("user preferred"));
    gServerPath = QString::fromUtf8(c.chosen);
    gUseUserServer = true;
    tab->Server_Change();
    EXPECT_EQ(gServerPath, QString::fromUtf8(c.stored));
    EXPECT_EQ(state->currentServer, QString::fromUtf8(c.stored));
    EXPECT_EQ(labelText("lblServerPath"), QString::fromUtf8(c.stored));
}

INSTANTIATE_TEST_SUITE_P(ServerSelection, ServerChangeCuts, ::testing::ValuesIn(kDocsCuts),
                         [](const auto& test) { return std::string(test.param.name); });

// CD then user preferred without browsing keeps the CD path and the user flag, so Server_Change
// stores the CD folder with UseType Client.
TEST_F(ServerSelection, CdThenUserPreferredWithoutBrowsingStoresTheCdFolderAsClient)
{
    storeChoice(QStringLiteral("False"));
    addDrive(QLatin1Char('D'), kCdType, true);
    shownTab();
    option("optButCD")->click();
    option("optButUPS")->click();
    ASSERT_TRUE(gUseUserServer);

    tab->Server_Change();
    EXPECT_EQ(state->useType, QStringLiteral("Client"));
    EXPECT_EQ(state->currentServer, QStringLiteral("D:\\Corvane\\QX_Server\\"));
}

struct HandlerFailureCase {
    const char* name;
    const char* failing;  // component whose creation fails after the display
    const char* option;   // the option the user then clicks
    const char* text;
    const char* title;
};

// Each case makes one component fail after the display. In the last case, the CD handler finds no
// server CD and fails while going back to the stored choice.
const HandlerFailureCase kHandlerFailures[] = {
    {"SystemDefault", "ServerSettings", "optButSDS", "Error in Browsing System Default Server",
     "ctlClientTab optButSDS_Click"},
    {"CdSearch", "SystemInfo", "optButCD", "Error in Browsing CD ROM", "ctlClientTab optButCD_Click"},
    {"StoredChoiceAfterNoCd", "SettingsStore", "optButCD", "Error in Browsing CD ROM", "ctlClientTab optButCD_Click"},
};

class HandlerFailure : public ServerSelection, public ::testing::WithParamInterface<HandlerFailureCase> {};

TEST_P(HandlerFailure, IsReportedWithItsIdAndTitle)
{
    const HandlerFailureCase& c = GetParam();
    storeChoice(QStringLiteral("True"), QStringLiteral("Client"));
    shownTab();
    const QString path = labelText("lblServerPath");
    boxes.clear();
    state->failCreate[QString::fromUtf8(c.failing)] = qx::err::CannotCreateObject;

    option(c.option)->click();
    const QString expected = QString::fromUtf8(c.text) + QStringLiteral(" 429: ") + qx::classicDescription(429);
    // Only boxes mentioning 429 are counted; the last case may show the no-CD box first, hence
    // last() below.
    ASSERT_EQ(boxTexts().filter(QStringLiteral("429")).size(), 1);
    const auto& box = boxes.boxes().last();
    EXPECT_EQ(box.text, expected);
    EXPECT_EQ(box.title, QString::fromUtf8(c.title));
    EXPECT_EQ(box.icon, qx::BoxIcon::Information);
    // Nothing after the failing step ran.
    EXPECT_EQ(labelText("lblServerPath"), path);
    // Browse stays enabled from the stored user choice, and gServerPath stays empty as the user
    // preferred display left it.
    EXPECT_TRUE(browseEnabled());
    EXPECT_EQ(gServerPath, QString());
}

INSTANTIATE_TEST_SUITE_P(ServerSelection, HandlerFailure, ::testing::ValuesIn(kHandlerFailures),
                         [](const auto& test) { return std::string(test.param.name); });

// The component whose creation fails.
class ServerOptionsInitAndServerChange : public ServerSelection, public ::testing::WithParamInterface<const char*> {};

// Unlike the handlers, ServerOptionsInit and Server_Change throw the error under their own source
// and show no box.
TEST_P(ServerOptionsInitAndServerChange, PassErrorsOn)
{
    storeChoice(QStringLiteral("True"), QStringLiteral("Client"));
    shownTab();
    const auto expectPassedOn = [](const std::function<void()>& call, const char* source) {
        try {
            call();
            ADD_FAILURE() << "no error passed on from " << source;
        } catch (const qx::Error& e) {
            EXPECT_EQ(e.number(), qx::err::CannotCreateObject);
            EXPECT_EQ(e.description(), qx::classicDescription(qx::err::CannotCreateObject));
            EXPECT_EQ(e.source(), QString::fromUtf8(source));
        }
    };
    state->failCreate[QString::fromUtf8(GetParam())] = qx::err::CannotCreateObject;
    boxes.clear();
    // Reached through the private accessor, since ServerOptionsInit has no public entry.
    expectPassedOn([&] { ctlClientTabPrivate::of(*tab).ServerOptionsInit(); }, "ctlClient ServerOptionsInit");
    expectPassedOn([&] { tab->Server_Change(); }, "ctlClientTab Server_Change");
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(ServerSelection, ServerOptionsInitAndServerChange,
                         ::testing::Values("SettingsStore", "ServerSettings"),
                         [](const auto& test) { return std::string(test.param); });

// The ServerSettings call fails after UseType has been written through the settings store. UseType
// is already CD, while the current server and "User Server" keep their old values.
TEST_F(ServerSelection, FailingServerChangeKeepsWhatItStoredBeforeTheFailure)
{
    storeChoice(QStringLiteral("False"));
    addDrive(QLatin1Char('D'), kCdType, true);
    shownTab();
    option("optButCD")->click();
    state->failCall[QStringLiteral("ServerSettings")] = qx::err::PermissionDenied;

    EXPECT_THROW(tab->Server_Change(), qx::Error);
    EXPECT_EQ(state->useType, QStringLiteral("CD"));
    EXPECT_EQ(state->currentServer, QStringLiteral("/srv/stored/"));
    EXPECT_EQ(state->userServer(), QStringLiteral("False"));
}

struct MomentCase {
    const char* name;
    const char* option;      // the option clicked; none: a server folder browsed to
    const char* label;       // the path shown at the event; none: the stored server still
    const char* serverPath;  // gServerPath at the event; none: the folder browsed to
    bool useUserServer;
    bool browse;  // Browse enabled at the event
};

const MomentCase kMoments[] = {
    // after the path and the flag are set, before Browse is disabled
    {"SystemDefault", "optButSDS", "/srv/corvane/", "/srv/corvane/", false, true},
    // last of all
    {"Cd", "optButCD", "D:\\Corvane\\QX_Server\\", "D:\\Corvane\\QX_Server\\", true, false},
    // after the flag is set, before the path is shown
    {"Browse", nullptr, nullptr, nullptr, true, true},
};

class ServerChangeEvent : public ServerSelection, public ::testing::WithParamInterface<MomentCase> {};

TEST_P(ServerChangeEvent, ComesAtItsMomentInItsHandler)
{
    const MomentCase& c = GetParam();
    TempDir folders;
    folders.write(QStringLiteral("srv/qx_selection.xml"), "<x/>");
    const QString stored = state->currentServer;
    addDrive(QLatin1Char('D'), kCdType, true);
    storeChoice(QStringLiteral("True"), QStringLiteral("Client"));
    shownTab();
    struct Seen {
        QString label;
        QString serverPath;
        bool useUserServer;
        bool browse;
    };
    // Records the tab's state at the moment the signal fires; the expected values place the emit
    // within each handler.
    std::optional<Seen> seen;
    QObject::connect(tab.get(), &ctlClientTab::OnServerChange, tab.get(), [&] {
        seen = Seen{labelText("lblServerPath"), gServerPath, gUseUserServer, browseEnabled()};
    });
    if (c.option)
        option(c.option)->click();
    else
        tab->chooseUserServer(folders.file(QStringLiteral("srv")));
    ASSERT_TRUE(seen.has_value());
    // A null label means the stored server still shows; a null serverPath means whatever the
    // browse set.
    EXPECT_EQ(seen->label, c.label ? QString::fromUtf8(c.label) : stored);
    EXPECT_EQ(seen->serverPath, c.serverPath ? QString::fromUtf8(c.serverPath) : gServerPath);
    EXPECT_EQ(seen->useUserServer, c.useUserServer);
    EXPECT_EQ(seen->browse, c.browse);
}

INSTANTIATE_TEST_SUITE_P(ServerSelection, ServerChangeEvent, ::testing::ValuesIn(kMoments),
                         [](const auto& test) { return std::string(test.param.name); });

// chooseServerCD and chooseSystemDefault run the same handlers as the option clicks and return
// whether the choice took.
TEST_F(ServerSelection, CommandLineChoicesShareTheHandlers)
{
    storeChoice(QStringLiteral("True"), QStringLiteral("Client"));
    shownTab();
    EXPECT_EQ(checkedOption(), QStringLiteral("user preferred"));

    // No server CD: refused, back to the stored choice.
    EXPECT_FALSE(tab->chooseServerCD());
    EXPECT_EQ(count2001(), 1);
    EXPECT_EQ(checkedOption(), QStringLiteral("user preferred"));

    // G is the only CD-ROM drive with the server files, so the path is found there.
    addDrive(QLatin1Char('G'), kCdType, true);
    serverChanges = 0;
    EXPECT_TRUE(tab->chooseServerCD());
    EXPECT_EQ(checkedOption(), QStringLiteral("CD-ROM"));
    EXPECT_EQ(gServerPath, QStringLiteral("G:\\Corvane\\QX_Server\\"));
    EXPECT_EQ(serverChanges, 1);
    EXPECT_TRUE(tab->chooseServerCD());  // already chosen
    EXPECT_EQ(serverChanges, 1);

    EXPECT_TRUE(tab->chooseSystemDefault());
    EXPECT_EQ(checkedOption(), QStringLiteral("system default"));
    EXPECT_EQ(gServerPath, kDefault);
    EXPECT_FALSE(gUseUserServer);
}

}  // namespace
