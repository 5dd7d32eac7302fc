#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace qx::suite {

// One setting of the suite's INI file: where it is kept, what a missing value means, the
// range a number must lie in, and what it is for. The accessors (IniConfig and the
// components) read their keys, defaults and ranges here; the README's and the manual
// page's tables of settings are checked against this one by a test.
struct Setting {
    QString section;
    QString key;   // empty for a section of many keys (a drive letter each, a registry value each)
    QString each;  // for such a section: what one of its keys names, as the tables say it
    QString path;  // "Section/Key", as QSettings takes it

    bool number = false;
    // A number outside [least, most], or not a number, counts as missing.
    qint64 least = 0;
    qint64 most = 0;
    // What a missing value stands for: a number (its documentation says "default N"), or
    // words (it says "absent: <words>"), or neither (a missing value is empty).
    std::optional<qint64> byDefault;
    QString absent;

    QString meaning;  // one line
};

namespace settings {

extern const Setting kDefaultServer;
extern const Setting kCurrentServer;
extern const Setting kRegistry;
extern const Setting kUseType;
extern const Setting kClientPath;
extern const Setting kUserName;
extern const Setting kFavoritesLocation;
extern const Setting kLockWait;  // seconds, fractions allowed
extern const Setting kDriveRoots;
extern const Setting kDriveTypes;
extern const Setting kShareRoots;
extern const Setting kSystemDirectory;
extern const Setting kTestsInFlight;
extern const Setting kLookupTimeout;    // seconds, fractions allowed
extern const Setting kMaxFileSize;      // megabytes
extern const Setting kSheetOperations;  // millions
extern const Setting kMetricsFile;

// Every setting, in the order the documentation lists them.
const QList<const Setting*>& all();

}  // namespace settings

}  // namespace qx::suite
