#pragma once

#include "SettingsSnapshot.h"
#include "platform/files/FileStamp.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>

#include <array>
#include <mutex>
#include <optional>

namespace qx::suite {

// What has been read from each settings file, for as long as the file stays the same.
// Components are created for every call and read a value or two each: without this, a
// verification run parsed the file anew for every target. One stat() per read checks
// that another process (or another component) has not changed it since; within a
// settings snapshot (SettingsSnapshot.h) one for the whole span. QSettings itself takes
// a file as unchanged while its size and the millisecond of its modification time stay,
// so this is never staler than reading through it each time. IniConfig alone reads and
// writes through it; every setting it keeps is kept here.
class SettingsCache {
public:
    // What is kept of a file: the values of its keys, the stored name of a key looked up
    // without regard to letter case, and what was worked out from its values.
    enum class Kind { Value, KeyName, Derived };

    // The one cache of the process: every IniConfig of a file sees what the others read
    // and forget.
    static SettingsCache& instance();

    // What `key` of that kind is in the file at `path`; `read(stamp)` reads it when it is
    // not known for the file as it is now (the stamp taken before the read, so that a
    // change in between shows up as a new stamp next time).
    template <class Read>
    std::optional<QString> get(const QString& path, Kind kind, const QString& key, Read read);

    // Drops what is known of the file (it is being written).
    void forget(const QString& path);

private:
    struct File {
        QByteArray encodedPath;
        FileStamp stamp;
        std::array<QHash<QString, std::optional<QString>>, 3> kept;  // by Kind
        quint64 lookedAtIn = 0;  // the settings snapshot its stamp was last looked at in
    };
    static constexpr qsizetype kMaxFiles = 16;

    std::mutex mutex_;
    QHash<QString, File> files_;
};

template <class Read>
std::optional<QString> SettingsCache::get(const QString& path, Kind kind, const QString& key, Read read)
{
    const auto index = static_cast<std::size_t>(kind);
    // Asked for every target of a run: one look under the lock, the file's name encoded
    // once rather than for every read.
    QByteArray encoded;
    FileStamp known;
    std::optional<std::optional<QString>> cached;
    const quint64 snapshot = SettingsSnapshot::current();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto file = files_.constFind(path);
        if (file != files_.cend()) {
            encoded = file->encodedPath;
            known = file->stamp;
            const auto found = file->kept[index].constFind(key);
            if (found != file->kept[index].cend())
                cached = *found;
            if (cached && snapshot != 0 && file->lookedAtIn == snapshot)
                return *cached;
        } else {
            encoded = QFile::encodeName(path);
        }
    }
    const FileStamp stamp = FileStamp::of(encoded);
    if (cached && stamp == known) {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto file = files_.find(path);
        if (file != files_.end() && file->stamp == stamp)
            file->lookedAtIn = snapshot;
        return *cached;
    }
    std::optional<QString> result = read(stamp);
    const std::lock_guard<std::mutex> lock(mutex_);
    auto file = files_.find(path);
    if (file == files_.end()) {
        if (files_.size() >= kMaxFiles)
            files_.clear();
        file = files_.insert(path, File{encoded, stamp, {}, snapshot});
    } else if (!(file->stamp == stamp)) {
        *file = File{encoded, stamp, {}, snapshot};
    }
    file->kept[index].insert(key, result);
    return result;
}

}  // namespace qx::suite
