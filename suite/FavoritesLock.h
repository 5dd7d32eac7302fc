#pragma once

#include <QString>

#include <chrono>

namespace qx::suite {

// Holds the user's favourites for one read-modify-write of the favourites file or a book
// file, against every other program that edits them the same way (another run, the
// tab and a command at once). Across processes it is a lock file in the favourites
// folder; within the process it nests, so that a caller holding it can call the store,
// which takes it again.
//
// A lock left behind by a program that ended (killed, crashed) is taken over at once on
// this machine, and after a minute when it came from another machine; an empty one (the
// program was killed as it made it) once it has stayed empty five seconds; the helper
// file such a takeover uses, left by a program killed during one, is removed the same way.
// The lock file goes when the lock is released, so nothing of it stays once the next
// program has held the lock.
class FavoritesLock {
public:
    // `folder`: the favourites folder on this machine. Waits up to `wait` for another
    // program to finish, then raises 70 saying that the favourites are in use; raises 70
    // too when the lock file cannot be made at all.
    FavoritesLock(const QString& folder, std::chrono::milliseconds wait);
    ~FavoritesLock();
    FavoritesLock(const FavoritesLock&) = delete;
    FavoritesLock& operator=(const FavoritesLock&) = delete;

    // The lock file of a favourites folder.
    static QString lockFileOf(const QString& folder);

private:
    QString key_;
};

}  // namespace qx::suite
