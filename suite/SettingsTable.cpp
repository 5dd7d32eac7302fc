#include "SettingsTable.h"

#include "platform/files/ReadLimits.h"
#include "platform/files/SystemDirectory.h"

namespace qx::suite {

namespace {

Setting text(const char* section, const char* key, const char* meaning, QString absent = {})
{
    Setting s;
    s.section = QString::fromLatin1(section);
    s.key = QString::fromLatin1(key);
    s.path = s.section + QLatin1Char('/') + s.key;
    s.absent = std::move(absent);
    s.meaning = QString::fromLatin1(meaning);
    return s;
}

Setting number(const char* section, const char* key, const char* meaning, qint64 least, qint64 most,
               std::optional<qint64> byDefault, QString absent = {})
{
    Setting s = text(section, key, meaning, std::move(absent));
    s.number = true;
    s.least = least;
    s.most = most;
    s.byDefault = byDefault;
    return s;
}

Setting manyKeys(const char* section, const char* each, const char* meaning)
{
    Setting s;
    s.section = QString::fromLatin1(section);
    s.each = QString::fromLatin1(each);
    s.path = s.section;
    s.meaning = QString::fromLatin1(meaning);
    return s;
}

constexpr qint64 kMegabyte = qint64(1024) * 1024;

}  // namespace

namespace settings {

const Setting kDefaultServer = text("ServerSettings", "DefaultServer", "the system default server folder");
const Setting kCurrentServer =
    text("ServerSettings", "CurrentServer", "the user preferred or CD server stored on Apply");
const Setting kRegistry =
    manyKeys("Registry", "hive, key path and value name", "registry values, such as \"User Server\"");
const Setting kUseType = text("SettingsStore", "UseType", "the install type: Full, Client or CD");
const Setting kClientPath =
    text("SettingsStore", "ClientPath", "the client installation folder, which holds bin/StartApp.exe");
const Setting kUserName = text("SystemInfo", "UserName", "the user named in reports", QStringLiteral("the login name"));
const Setting kFavoritesLocation = text("FavoritesFolder", "Location", "the user's favourites folder",
                                        QStringLiteral("$XDG_DATA_HOME/Tervanex/Corvane/Favorites/"));
// Up to an hour: a run that waits longer is better told that the favourites are in use.
const Setting kLockWait = number("FavoritesFolder", "LockWait",
                                 "seconds a run waits while another program writes the favourites", 0, 3600, 20);
const Setting kDriveRoots = manyKeys("DriveRoots", "a letter", "the folder a drive name such as D: stands for");
const Setting kDriveTypes = manyKeys("DriveTypes", "a letter", "the type of that drive");
const Setting kShareRoots =
    manyKeys("ShareRoots", "a share", "the folder a network share such as \\\\server\\share is mounted at");
// The platform knows where the system keeps it; the table names that folder.
const Setting kSystemDirectory =
    text("System", "Directory", "the folder holding QXInstall.ini", systemDirectory(QString()));
const Setting kTestsInFlight =
    number("FileSystem", "TestsInFlight", "how many existence tests a verification makes at once", 1, 64, std::nullopt,
           QStringLiteral("the file system's choice"));
// Up to an hour: past that a share is not coming back within the run.
const Setting kLookupTimeout =
    number("FileSystem", "LookupTimeout",
           "seconds a verification waits for a share to answer one existence test, then counts the link unchecked", 1,
           3600, 30);
// Up to a terabyte: anything larger is a typing error, and would overflow. The default
// is the platform's, which holds to it where nothing is configured.
const Setting kMaxFileSize =
    number("Limits", "MaxFileSize", "the largest file read and report page written, in megabytes", 1, 1024 * 1024,
           ReadLimits::kDefaultFileSize / kMegabyte);
// Up to a million million operations: hours of work, past any report a sheet renders.
const Setting kSheetOperations =
    number("Limits", "SheetOperations", "how long the report style sheet may run, in millions of operations", 1,
           1'000'000, ReadLimits::kDefaultSheetOperations / 1'000'000);

// A file beside the other collectors' in node_exporter's textfile folder, say.
const Setting kMetricsFile =
    text("Monitoring", "MetricsFile", "where qx-admin verify writes the run's figures in the Prometheus text format",
         QStringLiteral("none written"));

const QList<const Setting*>& all()
{
    static const QList<const Setting*> table{
        &kDefaultServer,     &kCurrentServer, &kRegistry,    &kUseType,         &kClientPath,  &kUserName,
        &kFavoritesLocation, &kLockWait,      &kDriveRoots,  &kDriveTypes,      &kShareRoots,  &kSystemDirectory,
        &kTestsInFlight,     &kLookupTimeout, &kMaxFileSize, &kSheetOperations, &kMetricsFile,
    };
    return table;
}

}  // namespace settings

}  // namespace qx::suite
