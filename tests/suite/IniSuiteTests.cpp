/*
 * Tests for an INI-backed settings suite. Each test gets a fixture with a fresh temporary
 * directory, a config path inside it and a SuiteFactory bound to that path. Tests write the file
 * through QSettings (store), as raw text (dir.write) or through the suite's own setters, then read
 * it back through components fetched from the factory. They cover round trips of awkward values,
 * defaults taken from the environment, drive and share tables, size and operation limits, and the
 * Error numbers and descriptions for unwritable, full, oversized or non-file configurations.
 */
#include "suite/IniSuite.h"

#include "ScopedEnv.h"
#include "support/BytesRead.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include "platform/Error.h"

#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace qx::suite {
namespace {

// Members are initialised in declaration order, so dir must come before config and config before
// suite; reordering them would build the factory over an empty path.
class IniSuiteTest : public ::testing::Test {
protected:
    // The file as a user or an installer writes it.
    void store(const QString& key, const QString& value) const
    {
        // QSettings writes its changes back when it is destroyed at the end of this scope, so the
        // value is on disk before the next read through the suite.
        QSettings s(config, QSettings::IniFormat);
        s.setValue(key, value);
    }
    // Gives the raw bytes, so tests can check how a key or value is spelt in the file and not only
    // what QSettings makes of it.
    QString fileText() const { return QString::fromUtf8(test::TempDir::read(config)); }

    test::TempDir dir;
    QString config = dir.file(QStringLiteral("Corvane.ini"));
    SuiteFactory suite = iniSuiteFactory(config);
};

// Values chosen to trip INI or QSettings syntax: a null string, spaces, backslashes, a
// double-backslash share, commas, a leading @Variant, quotes with = ; # padding, and non-ASCII
// text. Each must come back exactly as written.
const QStringList kAwkwardValues{
    QString(),
    QStringLiteral("/srv/Corvane Server/"),
    QStringLiteral("C:\\Docs\\QX\\"),
    QStringLiteral("\\\\host\\share\\qx"),
    QStringLiteral("a, b,c"),
    QStringLiteral("@Variant(x)"),
    QStringLiteral(" padded \"quoted\" = ; # "),
    QStringLiteral("Grüße/数据"),
};

TEST_F(IniSuiteTest, WrittenValuesReadBackThroughNewComponents)
{
    // The same file is reused across iterations, so each value overwrites the one before it, and
    // every read must return the latest value.
    for (const QString& value : kAwkwardValues) {
        SCOPED_TRACE(value.toStdString());
        // A named copy is passed, so value stays untouched as the reference for the comparison.
        QString folder = value;
        suite.serverSettings()->SetQXServer(folder, false);
        EXPECT_EQ(suite.serverSettings()->GetQXServer(), value);

        suite.settingsStore()->setUseType(value);
        EXPECT_EQ(suite.settingsStore()->UseType(), value);

        // A registry-style value is stored under the user hive and read back by the same hive, key
        // and name.
        suite.serverSettings()->SetValueName(kHKeyCurrentUser, kCorvaneKey, QStringLiteral("Other"), value);
        EXPECT_EQ(suite.serverSettings()->vGetValueName(kHKeyCurrentUser, kCorvaneKey, QStringLiteral("Other")), value);
    }
}

// Table-driven: each case stores a raw key, then reads it through a component member. Cases share
// one file and run in order, so a later case with the same key overwrites an earlier one. For
// example, UserName "Ann Admin" is followed by an empty UserName, which must read as empty and not
// as a fallback.
TEST_F(IniSuiteTest, StoredSettingsAreWhatTheMembersReturn)
{
    struct Case {
        const char* key;
        QString stored;
        std::function<QString(SuiteFactory&)> read;
        QString expected;
    };
    // A real path inside the temporary directory. The expected Location is this path with '/'
    // appended, while an empty Location stays empty.
    const QString favorites = dir.file(QStringLiteral("favs"));
    const Case cases[] = {
        {"ServerSettings/DefaultServer", QStringLiteral("/srv/default/"),
         [](SuiteFactory& f) { return f.serverSettings()->GetQXDefaultServer(); }, QStringLiteral("/srv/default/")},
        {"ServerSettings/CurrentServer", QStringLiteral("/srv/current"),
         [](SuiteFactory& f) { return f.serverSettings()->GetQXServer(); }, QStringLiteral("/srv/current")},
        {"SettingsStore/UseType", QStringLiteral("CD"), [](SuiteFactory& f) { return f.settingsStore()->UseType(); },
         QStringLiteral("CD")},
        {"SettingsStore/ClientPath", QStringLiteral("/opt/client"),
         [](SuiteFactory& f) { return f.settingsStore()->ClientPath(); }, QStringLiteral("/opt/client/")},
        {"SettingsStore/ClientPath", QStringLiteral("C:\\Client\\"),
         [](SuiteFactory& f) { return f.settingsStore()->ClientPath(); }, QStringLiteral("C:\\Client\\")},
        {"SystemInfo/UserName", QStringLiteral("Ann Admin"), [](SuiteFactory& f) { return f.systemInfo()->UserName(); },
         QStringLiteral("Ann Admin")},
        {"SystemInfo/UserName", QString(), [](SuiteFactory& f) { return f.systemInfo()->UserName(); }, QString()},
        {"FavoritesFolder/Location", favorites, [](SuiteFactory& f) { return f.favoritesFolder()->Location(); },
         favorites + QLatin1Char('/')},
        {"FavoritesFolder/Location", QString(), [](SuiteFactory& f) { return f.favoritesFolder()->Location(); },
         QString()},
        {"System/Directory", QStringLiteral("/opt/sys"), [](SuiteFactory& f) { return f.systemDirectory(); },
         QStringLiteral("/opt/sys")},
    };
    // ClientPath shows the trailing-separator rule: "/opt/client" reads as "/opt/client/", while
    // "C:\\Client\\" already ends in a backslash and is returned unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        store(QString::fromLatin1(c.key), c.stored);
        EXPECT_EQ(c.read(suite), c.expected);
    }
}

// The file is written as a person might type it: a ';' comment, an unquoted comma, spaces around
// '=', a quoted value with a trailing space, lowercase drive keys, and a registry key in lower
// case with its space spelt %20.
TEST_F(IniSuiteTest, HandWrittenFileIsReadAsTyped)
{
    dir.write(QStringLiteral("Corvane.ini"),
              "; written by hand\n"
              "[ServerSettings]\n"
              "CurrentServer=/srv/docs, old\n"
              "DefaultServer = \"/srv/quoted \"\n"
              "[DriveRoots]\n"
              "d:=/media/cdrom0\n"
              "[DriveTypes]\n"
              "d:=CD-ROM drive\n"
              "[Registry]\n"
              "hkey_current_user\\software\\tervanex\\dxr\\corvane\\user%20server=TRUE\n");
    // The drive name has a colon and a trailing backslash, yet it still finds the type stored
    // under "d:".
    QString drive = QStringLiteral("D:\\");
    // The unquoted comma stays inside one string instead of splitting the value into a list.
    EXPECT_EQ(suite.serverSettings()->GetQXServer(), QStringLiteral("/srv/docs, old"));
    // The quotes are stripped but the space inside them is kept.
    EXPECT_EQ(suite.serverSettings()->GetQXDefaultServer(), QStringLiteral("/srv/quoted "));
    EXPECT_EQ(suite.systemInfo()->GetDriveTypeForName(drive), QStringLiteral("CD-ROM drive"));
    // The DriveRoots key "d:" is found by the uppercase letter 'D'.
    EXPECT_EQ(suite.driveTable().find(QLatin1Char('D'))->root, QStringLiteral("/media/cdrom0"));
    // The all-lowercase key with %20 matches the hive, key and value-name constants, so lookup
    // ignores letter case.
    EXPECT_EQ(suite.serverSettings()->vGetValueName(kHKeyCurrentUser, kCorvaneKey, kUserServerValue),
              QStringLiteral("TRUE"));
}

// Nothing is stored, so every value must come from a default. XDG_DATA_HOME and USER are pinned to
// make the user name and favorites folder predictable. All other members read empty, and reading
// must not create the file.
TEST_F(IniSuiteTest, MissingFileReadsEmptyAndIsNotCreated)
{
    test::ScopedEnv env;
    env.set("XDG_DATA_HOME", dir.file(QStringLiteral("data")).toUtf8());
    env.set("USER", "ann");
    QString drive = QStringLiteral("Z:");
    EXPECT_EQ(suite.serverSettings()->GetQXServer(), QString());
    EXPECT_EQ(suite.serverSettings()->GetQXDefaultServer(), QString());
    EXPECT_EQ(suite.serverSettings()->vGetValueName(kHKeyCurrentUser, kCorvaneKey, kUserServerValue), QString());
    EXPECT_EQ(suite.settingsStore()->UseType(), QString());
    EXPECT_EQ(suite.settingsStore()->ClientPath(), QString());
    EXPECT_EQ(suite.systemInfo()->GetDriveTypeForName(drive), QString());
    EXPECT_EQ(suite.systemInfo()->UserName(), QStringLiteral("ann"));
    EXPECT_EQ(suite.favoritesFolder()->Location(), dir.file(QStringLiteral("data/Tervanex/Corvane/Favorites/")));
    EXPECT_EQ(suite.systemDirectory(), QString());
    EXPECT_FALSE(QFileInfo::exists(config));
}

// The account name of this process, as the system's own tool tells it.
QString accountName()
{
    QProcess id;
    id.start(QStringLiteral("id"), {QStringLiteral("-un")});
    id.waitForFinished();
    return QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed();
}

// Each case sets all six variables and checks the config path, the favorites folder and the user
// name. Case 1: QX_SUITE_CONFIG is taken as it is, and USER wins over LOGNAME. Case 2: empty
// values count as unset, so the config and data folders fall back to the config home and HOME, and
// the user falls back to LOGNAME. Case 3: with nothing but HOME, the folders derive from HOME and
// the user is the account name. Case 4: relative XDG values are ignored, as if unset.
TEST_F(IniSuiteTest, DefaultsFollowTheEnvironment)
{
    struct Case {
        QByteArray suiteConfig, configHome, dataHome, home, user, logname;
        QString expectedConfig, expectedLocation, expectedUser;
    };
    const Case cases[] = {
        {"/etc/qx.ini", "/cfg", "/data", "/home/u", "ann", "bob", "/etc/qx.ini", "/data/Tervanex/Corvane/Favorites/",
         "ann"},
        {"", "/cfg", "", "/home/u", "", "bob", "/cfg/Tervanex/Corvane.ini",
         "/home/u/.local/share/Tervanex/Corvane/Favorites/", "bob"},
        // Without a login environment the account's own name is the user's.
        {QByteArray(), QByteArray(), QByteArray(), "/home/u", QByteArray(), QByteArray(),
         "/home/u/.config/Tervanex/Corvane.ini", "/home/u/.local/share/Tervanex/Corvane/Favorites/", accountName()},
        {QByteArray(), "relative", "relative", "/home/u", QByteArray(), "bob", "/home/u/.config/Tervanex/Corvane.ini",
         "/home/u/.local/share/Tervanex/Corvane/Favorites/", "bob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedConfig.toStdString());
        // Made inside the loop, so each case starts with its own ScopedEnv.
        test::ScopedEnv env;
        env.set("QX_SUITE_CONFIG", c.suiteConfig);
        env.set("XDG_CONFIG_HOME", c.configHome);
        env.set("XDG_DATA_HOME", c.dataHome);
        env.set("HOME", c.home);
        env.set("USER", c.user);
        env.set("LOGNAME", c.logname);
        EXPECT_EQ(defaultConfigPath(), c.expectedConfig);
        // The fixture's file is never written here, so Location and UserName come from the
        // environment even though suite is bound to the fixture's path.
        EXPECT_EQ(suite.favoritesFolder()->Location(), c.expectedLocation);
        EXPECT_EQ(suite.systemInfo()->UserName(), c.expectedUser);
    }
}

// The factory is created before QX_SUITE_CONFIG is set and is then read twice with two values.
// Each result follows the variable at the time of the call, not at the time of creation.
TEST_F(IniSuiteTest, ProcessFactoryReadsTheFileNamedByQxSuiteConfigAtEachCreation)
{
    SuiteFactory process = defaultIniSuiteFactory();
    const QString other = dir.file(QStringLiteral("other.ini"));
    QSettings(other, QSettings::IniFormat)
        .setValue(QStringLiteral("ServerSettings/CurrentServer"), QStringLiteral("/b"));
    store(QStringLiteral("ServerSettings/CurrentServer"), QStringLiteral("/a"));

    test::ScopedEnv env("QX_SUITE_CONFIG", config.toUtf8());
    EXPECT_EQ(process.serverSettings()->GetQXServer(), QStringLiteral("/a"));
    env.set("QX_SUITE_CONFIG", other.toUtf8());
    EXPECT_EQ(process.serverSettings()->GetQXServer(), QStringLiteral("/b"));
}

TEST_F(IniSuiteTest, SetQXServerWithFlagMarksTheUserServer)
{
    // A fresh directory per flag keeps the true run from seeing the false run's file. With false,
    // no marker is written at all, so it reads as empty rather than "False".
    for (const bool flag : {false, true}) {
        test::TempDir scratch;
        SuiteFactory f = iniSuiteFactory(scratch.file(QStringLiteral("c.ini")));
        QString folder = QStringLiteral("/srv/qx");
        f.serverSettings()->SetQXServer(folder, flag);
        EXPECT_EQ(f.serverSettings()->GetQXServer(), QStringLiteral("/srv/qx"));
        EXPECT_EQ(f.serverSettings()->vGetValueName(kHKeyCurrentUser, kCorvaneKey, kUserServerValue),
                  flag ? QStringLiteral("True") : QString());
    }
    // An existing "False" is replaced, whatever letter case it was stored under.
    suite.serverSettings()->SetValueName(kHKeyCurrentUser, QStringLiteral("SOFTWARE\\tervanex\\dxr\\corvane"),
                                         QStringLiteral("user server"), QStringLiteral("False"));
    QString folder = QStringLiteral("/srv/qx");
    suite.serverSettings()->SetQXServer(folder, true);
    EXPECT_EQ(suite.serverSettings()->vGetValueName(kHKeyCurrentUser, kCorvaneKey, kUserServerValue),
              QStringLiteral("True"));
    // No stale "False" may remain under the other spelling, so the write replaced the value
    // instead of adding a second key.
    EXPECT_FALSE(fileText().contains(QStringLiteral("False"))) << fileText().toStdString();
}

// Shows how GetQXServer chooses between the stored folder and DefaultServer, depending on the
// user-server marker. GetCompleteFilePath prefixes the chosen server to a reference without
// converting its separators.
TEST_F(IniSuiteTest, TheServerInUseFollowsTheStoredChoice)
{
    store(QStringLiteral("ServerSettings/DefaultServer"), QStringLiteral("/srv/default/"));
    store(QStringLiteral("FavoritesFolder/Location"), dir.path());
    QString cd = QStringLiteral("D:\\Corvane\\QX_Server\\");
    const auto inUse = [&] { return suite.serverSettings()->GetQXServer(); };
    const auto expanded = [&] {
        QString reference = QStringLiteral("Docs\\index.htm");
        return suite.favoritesStore()->GetCompleteFilePath(reference);
    };

    // Never chosen: the stored folder.
    store(QStringLiteral("ServerSettings/CurrentServer"), QStringLiteral("/srv/old/"));
    // No marker has been written yet, so the stored CurrentServer is returned as it is.
    EXPECT_EQ(inUse(), QStringLiteral("/srv/old/"));
    // A CD or user preferred server stored by the tab.
    suite.serverSettings()->SetQXServer(cd, true);
    // SetQXServer(cd, true) writes both the folder and the "True" marker, so the CD folder is in
    // use.
    EXPECT_EQ(inUse(), cd);
    EXPECT_EQ(expanded(), cd + QStringLiteral("Docs\\index.htm"));
    // The system default stored by the tab ("User Server" = "False", no folder written):
    // the client uses the default server, not the folder stored before.
    suite.serverSettings()->SetValueName(kHKeyCurrentUser, kCorvaneKey, kUserServerValue, QStringLiteral("false"));
    // A lowercase "false" marker switches to DefaultServer, although CurrentServer still holds the
    // CD folder.
    EXPECT_EQ(inUse(), QStringLiteral("/srv/default/"));
    // The default ends in '/', and the reference keeps its backslash: "/srv/default/" +
    // "Docs\\index.htm".
    EXPECT_EQ(expanded(), QStringLiteral("/srv/default/Docs\\index.htm"));
}

// Every entry must name its own place. All writes happen first and all reads after, so if two
// entries shared a place, the earlier one would read the later index. Examples are a backslash
// moved between key and name, slash against backslash, a trailing backslash, an empty name,
// "100%2F" against "100%", an empty key, and three hive numbers.
TEST_F(IniSuiteTest, RegistryValuesKeepTheirOwnPlaces)
{
    struct Entry {
        qint32 hive;
        QString key, name;
    };
    const Entry entries[] = {
        {kHKeyCurrentUser, kCorvaneKey, kUserServerValue},
        {static_cast<qint32>(0x80000002u), kCorvaneKey, kUserServerValue},
        {static_cast<qint32>(0x8000000Au), kCorvaneKey, kUserServerValue},
        {kHKeyCurrentUser, QStringLiteral("Software\\Tervanex\\DXR"), QStringLiteral("Corvane\\User Server")},
        {kHKeyCurrentUser, QStringLiteral("Software\\Tervanex\\DXR"), QStringLiteral("Corvane/User Server")},
        {kHKeyCurrentUser, QStringLiteral("Software/Tervanex\\DXR\\Corvane"), kUserServerValue},
        {kHKeyCurrentUser, kCorvaneKey + QLatin1Char('\\'), kUserServerValue},
        {kHKeyCurrentUser, kCorvaneKey, QString()},
        {kHKeyCurrentUser, kCorvaneKey, QStringLiteral("100%2F")},
        {kHKeyCurrentUser, kCorvaneKey, QStringLiteral("100%")},
        {kHKeyCurrentUser, QString(), QStringLiteral(" ")},
    };
    for (int i = 0; i < int(std::size(entries)); ++i)
        suite.serverSettings()->SetValueName(entries[i].hive, entries[i].key, entries[i].name, QString::number(i));
    for (int i = 0; i < int(std::size(entries)); ++i) {
        EXPECT_EQ(suite.serverSettings()->vGetValueName(entries[i].hive, entries[i].key, entries[i].name),
                  QString::number(i))
            << i;
    }
    // Entry 0 must be spelt with the hive name in capitals and its space escaped as %20.
    EXPECT_TRUE(
        fileText().contains(QStringLiteral("HKEY_CURRENT_USER\\Software\\Tervanex\\DXR\\Corvane\\User%20Server=0")))
        << fileText().toStdString();
}

// [ShareRoots] keys are written as Windows writes a share, two backslashes first, which
// QSettings cannot give a value for; they are read from the file's lines, and still once
// QSettings has rewritten the file (storing a server choice), escaping what it escapes.
TEST_F(IniSuiteTest, ShareRootsAreReadAsWrittenAndSurviveARewrite)
{
    // CRLF line ends, a comment inside the section, spaces around '=', and a quoted root
    // containing a space.
    dir.write(QStringLiteral("Corvane.ini"),
              "[DriveRoots]\r\nD=/media/cdrom0\r\n[ShareRoots]\r\n; the team's server\r\n"
              "\\\\fileserver\\corvane = /mnt/corvane\r\n\\\\nas\\Team Docs=\"/mnt/team docs\"\r\n"
              "[System]\r\nDirectory=/etc/corvane/\r\n");
    const auto mapped = [&](const char* path) {
        const std::optional<ShareRoots::Found> found = suite.driveTable().shares().find(QString::fromUtf8(path));
        return found ? found->root + QLatin1Char('|') + found->rest : QStringLiteral("<none>");
    };
    // Round 0 reads the file as written. The store at the end of each round makes QSettings
    // rewrite the file, so round 1 checks the same lookups on the rewritten text.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "as written" : "after QSettings rewrote the file");
        // The share is matched regardless of letter case, and the remaining path has its
        // backslashes turned into slashes.
        EXPECT_EQ(mapped("\\\\FileServer\\Corvane\\Docs\\index.htm"), QStringLiteral("/mnt/corvane|Docs/index.htm"));
        EXPECT_EQ(mapped("\\\\nas\\team docs\\a.htm"), QStringLiteral("/mnt/team docs|a.htm"));
        EXPECT_EQ(mapped("\\\\nas\\other\\a.htm"), QStringLiteral("<none>"));
        // The rewrite must keep [DriveRoots] readable too, not only [ShareRoots].
        ASSERT_NE(suite.driveTable().find(QLatin1Char('D')), nullptr);
        store(QStringLiteral("ServerSettings/CurrentServer"), QStringLiteral("/srv/qx/"));
    }
    // After the rewrite, the space in the share key is escaped as QSettings escapes it.
    EXPECT_TRUE(fileText().contains(QStringLiteral("\\\\nas\\Team%20Docs="))) << fileText().toStdString();
}

// DriveRoots keys must be a single letter, in either case. They are stored in upper case, and "Fx"
// is dropped. DriveTypes attach a type to a drive, but do not add a drive.
TEST_F(IniSuiteTest, DriveTableAndDriveTypes)
{
    store(QStringLiteral("DriveRoots/D"), dir.file(QStringLiteral("cd")));
    store(QStringLiteral("DriveRoots/e"), QStringLiteral("/mnt/e"));
    store(QStringLiteral("DriveRoots/Fx"), QStringLiteral("/ignored"));
    store(QStringLiteral("DriveTypes/d"), QStringLiteral("CD-ROM drive"));
    store(QStringLiteral("DriveTypes/G"), QStringLiteral("Network drive"));

    const DriveTable table = suite.driveTable();
    // Only D and E become drives: G has a type but no root.
    EXPECT_EQ(table.drives().keys(), (QList<QChar>{QLatin1Char('D'), QLatin1Char('E')}));
    ASSERT_NE(table.find(QLatin1Char('d')), nullptr);
    EXPECT_EQ(table.find(QLatin1Char('d'))->root, dir.file(QStringLiteral("cd")));
    EXPECT_EQ(table.find(QLatin1Char('d'))->type, QStringLiteral("CD-ROM drive"));
    EXPECT_EQ(table.find(QLatin1Char('E'))->type, QString());

    // GetDriveTypeForName takes a letter followed by a colon, with or without a path after it. A
    // bare letter, a Unix path, an empty string, a digit or a drive with no type gives an empty
    // result.
    const std::pair<QString, QString> names[] = {
        {QStringLiteral("D:"), QStringLiteral("CD-ROM drive")},
        {QStringLiteral("d:\\Corvane\\QX_Server"), QStringLiteral("CD-ROM drive")},
        {QStringLiteral("G:"), QStringLiteral("Network drive")},
        {QStringLiteral("E:"), QString()},
        {QStringLiteral("H:"), QString()},
        {QStringLiteral("/media/cdrom0"), QString()},
        {QStringLiteral("D"), QString()},
        {QString(), QString()},
        {QStringLiteral("1:"), QString()},
    };
    for (const auto& [name, type] : names) {
        QString argument = name;
        EXPECT_EQ(suite.systemInfo()->GetDriveTypeForName(argument), type) << name.toStdString();
        // The argument is passed by name, and the check confirms the call leaves it unchanged.
        EXPECT_EQ(argument, name);
    }
}

// [Limits] MaxFileSize, in megabytes, sets how much of a file is read; anything that is
// not a whole number above zero leaves the default of 64.
TEST_F(IniSuiteTest, FileSizeLimitComesFromTheConfiguration)
{
    constexpr qint64 kMegabyte = 1024 * 1024;
    // With no file the default is 64 MiB. " 2 " is trimmed and gives 2 MiB. Zero, negatives,
    // units, fractions, empty text and the fourteen-digit value all keep the default.
    EXPECT_EQ(suite.readLimits().fileSize, 64 * kMegabyte);  // no file, no key
    const std::pair<QString, qint64> cases[] = {
        {QStringLiteral("128"), 128 * kMegabyte},
        {QStringLiteral(" 2 "), 2 * kMegabyte},
        {QStringLiteral("1"), kMegabyte},
        {QStringLiteral("0"), 64 * kMegabyte},
        {QStringLiteral("-5"), 64 * kMegabyte},
        {QStringLiteral("12MB"), 64 * kMegabyte},
        {QStringLiteral("1.5"), 64 * kMegabyte},
        {QString(), 64 * kMegabyte},
        {QStringLiteral("99999999999999"), 64 * kMegabyte},
    };
    // Cases share one key, and each store replaces the previous value.
    for (const auto& [value, bytes] : cases) {
        store(QStringLiteral("Limits/MaxFileSize"), value);
        EXPECT_EQ(suite.readLimits().fileSize, bytes) << value.toStdString();
    }
}

// [Limits] SheetOperations, in millions, sets the report style sheet's operation budget
// besides its allowance per node; anything that is not a whole number above zero (or is
// past a million million) leaves the default of 250 million, and the file size alone.
TEST_F(IniSuiteTest, SheetOperationsComeFromTheConfiguration)
{
    constexpr qint64 kMillion = 1'000'000;
    // The bounds are exact: 1000000 gives one million million operations, while 1000001 falls back
    // to 250 million.
    EXPECT_EQ(suite.readLimits().sheetOperations, 250 * kMillion);  // no file, no key
    const std::pair<QString, qint64> cases[] = {
        {QStringLiteral("2000"), 2000 * kMillion},
        {QStringLiteral(" 1 "), kMillion},
        {QStringLiteral("1000000"), kMillion * kMillion},
        {QStringLiteral("1000001"), 250 * kMillion},
        {QStringLiteral("0"), 250 * kMillion},
        {QStringLiteral("-5"), 250 * kMillion},
        {QStringLiteral("1e9"), 250 * kMillion},
        {QStringLiteral("2.5"), 250 * kMillion},
        {QString(), 250 * kMillion},
    };
    for (const auto& [value, operations] : cases) {
        store(QStringLiteral("Limits/SheetOperations"), value);
        EXPECT_EQ(suite.readLimits().sheetOperations, operations) << value.toStdString();
        // Changing SheetOperations must never change the file-size limit.
        EXPECT_EQ(suite.readLimits().fileSize, ReadLimits::kDefaultFileSize) << value.toStdString();
    }
}

TEST_F(IniSuiteTest, WithoutConfiguredRootsTheDrivesAreTheMountedOpticalMedia)
{
    // A drive type alone adds no drive, so the table is whatever mountedOpticalMedia reports on
    // this machine.
    store(QStringLiteral("DriveTypes/Q"), QStringLiteral("Fixed drive"));
    const DriveTable mounted = DriveTable::mountedOpticalMedia();
    const DriveTable table = suite.driveTable();
    EXPECT_EQ(table.drives().keys(), mounted.drives().keys());
    QString q = QStringLiteral("Q:");
    // Q's type comes from the configuration even though Q is not in the table.
    EXPECT_EQ(suite.systemInfo()->GetDriveTypeForName(q), QStringLiteral("Fixed drive"));
    for (auto it = mounted.drives().cbegin(); it != mounted.drives().cend(); ++it) {
        QString name = QString(it.key()) + QLatin1Char(':');
        // Mounted drives report the type recorded in the mounted table.
        EXPECT_EQ(suite.systemInfo()->GetDriveTypeForName(name), it->type);
    }
}

TEST_F(IniSuiteTest, UnwritableFileRaisesPermissionDenied)
{
    // The config's parent directory path is a plain file, so the config can never be created
    // there.
    dir.write(QStringLiteral("plain"), "not a folder");
    SuiteFactory broken = iniSuiteFactory(dir.file(QStringLiteral("plain/Corvane.ini")));
    const std::function<void()> writes[] = {
        [&] {
            QString f = QStringLiteral("/srv");
            broken.serverSettings()->SetQXServer(f, true);
        },
        [&] { broken.settingsStore()->setUseType(QStringLiteral("Full")); },
        [&] {
            broken.serverSettings()->SetValueName(kHKeyCurrentUser, kCorvaneKey, kUserServerValue,
                                                  QStringLiteral("False"));
        },
    };
    // Each write must throw an Error carrying PermissionDenied. A write that returns normally is
    // reported as a failure.
    for (const auto& write : writes) {
        try {
            write();
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), err::PermissionDenied);
            EXPECT_EQ(e.description(), QStringLiteral("Permission denied"));
        }
    }
    // None of the failed writes left a value behind.
    EXPECT_EQ(broken.settingsStore()->UseType(), QString());
}

// Settings written on a full disk stay as they were, and the write says why.
TEST_F(IniSuiteTest, AFullDiskLeavesTheSettingsAsTheyWere)
{
    // The three cases are: a small file that fits a write buffer, a large one that does not, and a
    // limit that admits the old file but not the new one.
    const struct {
        const char* what;
        qsizetype padding;  // of a value already stored
        rlim_t room;        // 0: just more than the old file, less than the new one
    } cases[] = {
        {"within a write buffer", 3000, 1024},
        {"beyond it", 300000, 64 * 1024},
        {"only the new file too large", 3000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from its own freshly written file.
        QFile::remove(config);
        store(QStringLiteral("ServerSettings/CurrentServer"), QStringLiteral("/srv/old"));
        store(QStringLiteral("SettingsStore/Notes"), QString(c.padding, QLatin1Char('n')));
        const QByteArray before = test::TempDir::read(config);
        // Stays 0 if nothing is thrown, which fails the DiskFull check below.
        long number = 0;
        {
            // The limit holds only for this block. With room 0 it is the old size plus 8 bytes:
            // enough for the old contents, too small for the new folder and marker.
            const test::FileSizeLimit fullDisk(c.room ? c.room : rlim_t(before.size()) + 8);
            try {
                QString folder = QStringLiteral("/srv/new");
                suite.serverSettings()->SetQXServer(folder, true);
            } catch (const Error& e) {
                number = e.number();
            }
        }
        EXPECT_EQ(number, err::DiskFull);
        // Byte for byte the same file, so a failed write never leaves a truncated or partial
        // config.
        EXPECT_EQ(test::TempDir::read(config), before);
        EXPECT_EQ(suite.serverSettings()->GetQXServer(), QStringLiteral("/srv/old"));
    }
}

// The configuration is held to the largest file read, like every other input (its own
// MaxFileSize is not known before it is read, so the default of 64 MB holds for it); a
// pipe at its name, which could keep a reader waiting or feed it for ever, is not read
// at all. Every read and every store refuses it, saying which file and why, having read
// none of it, and the file stays as it is.
TEST_F(IniSuiteTest, AConfigurationTooLargeOrNoFileAtAllIsRefusedUnread)
{
    // Two configurations no use may read: a sparse file one byte past the default limit, and a
    // named pipe. Each of the six uses must throw with the expected number and the description
    // "classic text: path: reason".
    const struct {
        const char* what;
        std::function<void()> make;
        long number;
        QString why;
    } cases[] = {
        {"a file larger than 64 MB",
         [this] {
             store(QStringLiteral("ServerSettings/CurrentServer"), QStringLiteral("/srv/qx"));
             QFile file(config);
             ASSERT_TRUE(file.resize(ReadLimits::kDefaultFileSize + 1));  // sparse: no disk taken
         },
         err::OutOfMemory, QStringLiteral("the file is larger than 64 MB, the most that is read")},
        {"a pipe", [this] { ASSERT_EQ(::mkfifo(QFile::encodeName(config).constData(), 0600), 0); }, err::DeviceIOError,
         QStringLiteral("not a file, so not read")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(config);
        c.make();
        const QFileInfo before(config);
        // Counts what is read while it lives. Every use together must read under 64 KiB.
        const test::BytesRead read;
        const std::function<void()> uses[] = {
            [&] { suite.serverSettings()->GetQXServer(); },
            [&] { suite.settingsStore()->UseType(); },
            [&] { suite.readLimits(); },
            [&] { suite.driveTable(); },
            [&] {
                QString q = QStringLiteral("Q:");
                suite.systemInfo()->GetDriveTypeForName(q);
            },
            [&] {
                QString f = QStringLiteral("/srv/new");
                suite.serverSettings()->SetQXServer(f, true);
            },
        };
        // Reads, limits, tables and a store are all tried, and none may succeed.
        for (const auto& use : uses) {
            try {
                use();
                ADD_FAILURE() << "not refused";
            } catch (const Error& e) {
                EXPECT_EQ(e.number(), c.number);
                EXPECT_EQ(e.description(),
                          classicDescription(c.number) + QStringLiteral(": ") + config + QStringLiteral(": ") + c.why);
            }
        }
        EXPECT_TRUE(read.lessThan(64 * 1024));
        // Size and modification time are unchanged, so the refused store did not touch the file.
        EXPECT_EQ(QFileInfo(config).size(), before.size());
        EXPECT_EQ(QFileInfo(config).lastModified(), before.lastModified());
    }
}

// A file that QSettings cannot write back exactly as it read it (keys it renames or merges,
// values no type reads) still takes a stored value: that is the file's oddity, not a
// write cut short by a full disk.
TEST_F(IniSuiteTest, OddFilesStillTakeAStoredValue)
{
    // Each text is something QSettings reads and would write back differently. A store must still
    // succeed and read back, rather than being reported as a full disk.
    const struct {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"untitled section", "[]\nx=1\n"},
        {"untitled section meeting [General]", "[]\nx=1\n[General]\nx=2\n"},
        {"section named by a slash", "[/]\nx=1\n"},
        {"key ending in a slash, which QSettings drops", "[a]\nk/=1\n"},
        {"section spelt like [General] in other letter case", "[%GeNeral]\na\\b=c\n"},
        {"variant of no known type", "[a]\nk=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x18QStringList)\n"},
        {"a list that comes back as a list of variants", "[a]\nk=x\\0y, z\n"},
        {"a NaN", "[a]\nk=@Variant(\\0\\0\\0\\x6\\0\\x7f\\xf8\\0\\0\\0\\0\\0\\0)\n"},
    };
    // Each case overwrites the fixture's file with its raw text before the store.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write(QStringLiteral("Corvane.ini"), c.text);
        QString folder = QStringLiteral("/srv/new");
        EXPECT_NO_THROW(suite.serverSettings()->SetQXServer(folder, true));
        EXPECT_EQ(suite.serverSettings()->GetQXServer(), folder);
    }
}

}  // namespace
}  // namespace qx::suite
