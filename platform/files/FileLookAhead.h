#pragma once

#include "FileSystem.h"

#include <QHash>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace qx {

// Existence tests made before the walk that needs them, several at once. On a network
// share every test is a round trip to the server, and a walk that waits for each in turn
// spends nearly all its time waiting. The walk queues the paths it will test next, in
// its own order, and takes each result when it comes to it: the same answer a test at
// that point would give, only sooner. On a local disk a test costs less than handing it
// to another thread, so runs there make their tests themselves.
class FileLookAhead {
public:
    // inFlight tests at most at once, each on a thread of its own.
    FileLookAhead(FileSystem files, int inFlight);
    // Drops what is queued and waits for the tests under way (a round trip at most).
    ~FileLookAhead();
    FileLookAhead(const FileLookAhead&) = delete;
    FileLookAhead& operator=(const FileLookAhead&) = delete;

    void queue(const QString& path);
    // The result for a queued path, waited for; nothing when it was not queued. A path
    // queued and never taken (the walk stopped a book early) waits until the end.
    std::optional<FileSystem::Entry> take(const QString& path);

private:
    struct Slot {
        int queued = 0;  // takes to come
        std::optional<FileSystem::Entry> entry;
    };
    void work();

    const FileSystem files_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::deque<QString> pending_;
    QHash<QString, Slot> slots_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace qx
