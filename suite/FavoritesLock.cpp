#include "FavoritesLock.h"

#include "platform/Error.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace qx::suite {

namespace {

constexpr std::chrono::milliseconds kStaleAfter{60000};

struct Held {
    std::unique_ptr<QLockFile> file;
    int depth = 0;
};

// The locks this process holds, by folder. The library runs on one thread; the mutex
// only keeps the table sound should that ever change.
std::mutex& tableMutex()
{
    static std::mutex m;
    return m;
}

std::map<QString, Held>& table()
{
    static std::map<QString, Held> held;
    return held;
}

// One name per folder, however it was spelled (a link to it, a trailing separator).
QString keyOf(const QString& folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Taking over the lock of a program that ended, QLockFile first locks a second file
// beside it, "<lock file>.rmlock", which a program killed in that moment leaves for good.
// QLockFile's own test tells whether that one's program has ended too (on this machine:
// its process is gone; from another one: the file is older than the stale time); only
// then is it taken over and removed. One held by a program that lives stays.
void removeLeftoverRemovalLock(const QString& lockFile)
{
    const QString leftover = lockFile + QStringLiteral(".rmlock");
    if (!QFileInfo(leftover).isFile())
        return;
    QLockFile removal(leftover);
    removal.setStaleLockTime(static_cast<int>(kStaleAfter.count()));
    if (removal.tryLock(0))
        removal.unlock();
}

// QLockFile makes its file and then writes who holds it: a program killed between the two
// leaves an empty lock file, which QLockFile takes for stale only after the stale time,
// keeping every run out until then. Nobody holds an empty lock file for long, so one that
// has stayed empty a few seconds is removed; under the same helper lock QLockFile's own
// takeover uses, and looked at again there, so that a lock made meanwhile stays.
constexpr std::chrono::seconds kEmptyStaleAfter{5};

bool isEmptyAndOld(const QString& lockFile)
{
    const QFileInfo info(lockFile);
    return info.isFile() && info.size() == 0
        && info.lastModified().msecsTo(QDateTime::currentDateTime())
        >= std::chrono::duration_cast<std::chrono::milliseconds>(kEmptyStaleAfter).count();
}

void removeEmptyLeftover(const QString& lockFile)
{
    if (!isEmptyAndOld(lockFile))
        return;
    QLockFile removal(lockFile + QStringLiteral(".rmlock"));
    removal.setStaleLockTime(static_cast<int>(kStaleAfter.count()));
    if (!removal.tryLock(0))
        return;
    if (isEmptyAndOld(lockFile))
        QFile::remove(lockFile);
    removal.unlock();
}

}  // namespace

QString FavoritesLock::lockFileOf(const QString& folder)
{
    return keyOf(folder) + QStringLiteral("/.qx_favorites.lock");
}

FavoritesLock::FavoritesLock(const QString& folder, std::chrono::milliseconds wait) : key_(keyOf(folder))
{
    const std::lock_guard<std::mutex> guard(tableMutex());
    Held& held = table()[key_];
    if (held.depth > 0) {
        ++held.depth;
        return;
    }
    const QString lockFile = lockFileOf(folder);
    auto file = std::make_unique<QLockFile>(lockFile);
    file->setStaleLockTime(static_cast<int>(kStaleAfter.count()));
    // Tried in slices, to look for an empty lock file left by a killed program between
    // them.
    constexpr std::chrono::milliseconds kSlice{500};
    const QDeadlineTimer deadline(wait);
    bool locked = false;
    for (;;) {
        removeEmptyLeftover(lockFile);
        const auto slice =
            std::min<std::chrono::milliseconds>(kSlice, std::chrono::milliseconds(deadline.remainingTime()));
        locked = file->tryLock(static_cast<int>(slice.count()));
        if (locked || file->error() != QLockFile::LockFailedError || deadline.hasExpired())
            break;
    }
    if (!locked) {
        table().erase(key_);
        if (file->error() == QLockFile::LockFailedError) {
            throw Error(err::PermissionDenied,
                        QStringLiteral("The favourites in \"%1\" are in use by another program; try again when it "
                                       "has finished.")
                            .arg(QDir::toNativeSeparators(key_)));
        }
        throw Error(err::PermissionDenied,
                    QStringLiteral("The favourites in \"%1\" cannot be locked for writing.")
                        .arg(QDir::toNativeSeparators(key_)));
    }
    held.file = std::move(file);
    held.depth = 1;
    removeLeftoverRemovalLock(lockFile);
}

FavoritesLock::~FavoritesLock()
{
    const std::lock_guard<std::mutex> guard(tableMutex());
    auto it = table().find(key_);
    if (it == table().end())
        return;
    if (--it->second.depth == 0)
        table().erase(it);  // the lock file goes with its QLockFile
}

}  // namespace qx::suite
