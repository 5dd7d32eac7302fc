#pragma once

#include <QObject>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace qx {

// Work given a thread of its own, so that the thread that started it stays free for its
// events: a window keeps painting and answering while a large report is saved or
// rendered. Its starter waits for it either by blocking (wait()) or in an event loop that
// finished() ends, and may ask it to stop, which the work learns from its stop token.
// What the work raised comes back to the starter through rethrowError().
class PendingWork : public QObject {
    Q_OBJECT
public:
    using Work = std::function<void(std::stop_token)>;

    // Starts the work at once. Its stop token comes from `stop`: one source shared by
    // several pieces of work stops them all with one request.
    explicit PendingWork(Work work, std::stop_source stop = {});
    // Waits for the work to end; it is not asked to stop.
    ~PendingWork() override;
    PendingWork(const PendingWork&) = delete;
    PendingWork& operator=(const PendingWork&) = delete;

    bool isFinished() const;
    // Blocks until the work has ended.
    void wait();
    // Waits until the work has ended while this thread's events are handled: a window
    // stays drawn and answers, and their handlers may ask the work to stop.
    void waitHandlingEvents();

    // Asks the work (and whatever else shares its stop source) to end early. Any thread.
    void requestStop() { stop_.request_stop(); }
    bool stopRequested() const { return stop_.stop_requested(); }

    // Once the work has ended: raises what it raised, if anything.
    void rethrowError();

signals:
    // The work has ended. Emitted from the event loop of this object's thread, never
    // from the work's own thread.
    void finished();

private:
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    bool finished_ = false;
    std::exception_ptr error_;
    std::stop_source stop_;
    std::thread thread_;
};

}  // namespace qx
