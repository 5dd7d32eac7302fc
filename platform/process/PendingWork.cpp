#include "PendingWork.h"

#include <QEventLoop>

#include <utility>

namespace qx {

PendingWork::PendingWork(Work work, std::stop_source stop) : stop_(std::move(stop))
{
    thread_ = std::thread([this, work = std::move(work), token = stop_.get_token()] {
        std::exception_ptr error;
        try {
            work(token);
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            error_ = std::move(error);
            finished_ = true;
        }
        ended_.notify_all();
        // Posted, not emitted: a receiver's slot runs in its own thread. The destructor
        // waits for this thread before QObject's drops an event not delivered yet.
        QMetaObject::invokeMethod(this, &PendingWork::finished, Qt::QueuedConnection);
    });
}

PendingWork::~PendingWork()
{
    if (thread_.joinable())
        thread_.join();
}

bool PendingWork::isFinished() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

void PendingWork::waitHandlingEvents()
{
    QEventLoop loop;
    QObject::connect(this, &PendingWork::finished, &loop, &QEventLoop::quit);
    // finished() is queued to this thread: emitted after this look, it ends the loop.
    if (!isFinished())
        loop.exec();
}

void PendingWork::wait()
{
    std::unique_lock<std::mutex> lock(mutex_);
    ended_.wait(lock, [this] { return finished_; });
}

void PendingWork::rethrowError()
{
    std::exception_ptr error;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        error = std::exchange(error_, nullptr);
    }
    if (error)
        std::rethrow_exception(error);
}

}  // namespace qx
