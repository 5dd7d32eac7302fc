#pragma once

#include "FileSystem.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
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
//
// A share may stop answering for some names while others still come back. A test that
// has not answered within the timeout is given up: its result says so (error ETIMEDOUT),
// another thread takes its place, and the one left waiting on the share is let go, so
// that neither the walk nor its end waits for a share that does not answer.
class FileLookAhead {
public:
    // One existence test (FileSystem::find).
    using Look = std::function<FileSystem::Entry(const QString& path)>;
    using Timeout = std::chrono::milliseconds;
    static constexpr Timeout kNoTimeout = Timeout::max();

    // inFlight tests at most at once, each on a thread of its own.
    FileLookAhead(FileSystem files, int inFlight, Timeout timeout = kNoTimeout);
    // The same with the test given (tests of the class).
    FileLookAhead(Look look, int inFlight, Timeout timeout = kNoTimeout);
    // Drops what is queued and waits briefly for the tests under way; a thread still
    // waiting on a share is left to end on its own.
    ~FileLookAhead();
    FileLookAhead(const FileLookAhead&) = delete;
    FileLookAhead& operator=(const FileLookAhead&) = delete;

    void queue(const QString& path);
    // The result for a queued path, waited for; nothing when it was not queued. A path
    // queued and never taken (the walk stopped a book early) waits until the end. A test
    // that takes longer than the timeout (counted from its start, or from this call when
    // it could not start) gives the path mapped, nothing found and error ETIMEDOUT.
    std::optional<FileSystem::Entry> take(const QString& path);

private:
    struct State;
    static void work(const std::shared_ptr<State>& state);
    void startThread();

    std::shared_ptr<State> state_;
    int inFlight_;
    std::vector<std::thread> threads_;
};

}  // namespace qx
