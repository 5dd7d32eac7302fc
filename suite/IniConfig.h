#pragma once

#include "SettingsTable.h"
#include "platform/files/DriveTable.h"
#include "platform/files/ReadLimits.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace qx::suite {

// The suite's INI file as the components see it. Every call reads the file as it is now
// (values already read are reused while its size, times and inode stay the same), so a
// value written by one component or another process is read by the next call; a missing
// file reads as empty and is not created by reading. Writes are flushed at once and raise
// 70 when the file cannot be written, 61 when the disk is full; a write that fails leaves
// the file as it was.
class IniConfig {
public:
    explicit IniConfig(QString path) : path_(std::move(path)) {}

    const QString& path() const { return path_; }

    // "section/key" as stored; nothing when absent. A value that the INI syntax splits
    // into a list (an unquoted comma) comes back joined by ", ".
    std::optional<QString> value(const QString& key) const;
    QString text(const QString& key) const { return value(key).value_or(QString()); }

    // Writes several values in one go (one flush, one error check).
    void setValues(const QList<QPair<QString, QString>>& values) const;
    void setValue(const QString& key, const QString& value) const { setValues({{key, value}}); }

    // The stored key of a section that equals `key` ignoring letter case, preferring an
    // exact match; nothing when there is none.
    std::optional<QString> findKeyIgnoringCase(const QString& section, const QString& key) const;

    // What `compute` works out from values of this file, reused like the values while
    // the file stays the same; `name` tells one such result from another.
    QString derived(const QString& name, const std::function<QString()>& compute) const;

    // A number setting as a whole number; nothing when absent, not a whole number or out
    // of the setting's range.
    std::optional<qint64> wholeNumber(const Setting& setting) const;

    // The accessors of settings that the suite's components share; each reads its key,
    // default and range in the table of settings (SettingsTable.h).
    // [FavoritesFolder] Location, ending with a separator; the per-user data folder when
    // the key is absent, empty when it is set empty.
    QString favoritesLocation() const;
    // [DriveRoots] with the types of [DriveTypes], the mounted optical media when no root
    // is configured; and the shares of [ShareRoots].
    DriveTable driveTable() const;
    // [DriveTypes] for a letter; empty when not configured.
    QString configuredDriveType(QChar letter) const;
    // [Limits] MaxFileSize in megabytes and SheetOperations in millions; the defaults
    // where absent or out of range.
    ReadLimits readLimits() const;
    // [FavoritesFolder] LockWait in seconds (fractions allowed); the default when absent
    // or out of range.
    std::chrono::milliseconds favoritesLockWait() const;
    // [FileSystem] TestsInFlight; 0 (the file system's choice) when absent or out of range.
    int testsInFlight() const;
    // [FileSystem] LookupTimeout in seconds (fractions allowed); the default when absent
    // or out of range.
    std::chrono::milliseconds lookupTimeout() const;

private:
    DriveTable drivesOnly() const;

    QString path_;
};

// A folder setting as the components use it: with a separator at its end
// (withTrailingSeparator), but empty when set empty.
QString folderText(const QString& folder);

}  // namespace qx::suite
