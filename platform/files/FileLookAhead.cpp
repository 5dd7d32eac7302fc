#include "FileLookAhead.h"

namespace qx {

FileLookAhead::FileLookAhead(FileSystem files, int inFlight) : files_(std::move(files))
{
    for (int i = 0; i < inFlight; ++i)
        threads_.emplace_back([this] { work(); });
}

FileLookAhead::~FileLookAhead()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        pending_.clear();
    }
    work_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void FileLookAhead::queue(const QString& path)
{
    {
        const std::lock_guard lock(mutex_);
        Slot& slot = slots_[path];
        // A path asked for again takes the same answer.
        if (slot.queued++ > 0)
            return;
        pending_.push_back(path);
    }
    work_.notify_one();
}

std::optional<FileSystem::Entry> FileLookAhead::take(const QString& path)
{
    std::unique_lock lock(mutex_);
    if (slots_.value(path).queued == 0)
        return std::nullopt;
    // Looked up anew after every wake: the table may have grown meanwhile.
    done_.wait(lock, [&] { return slots_.find(path)->entry.has_value(); });
    const auto slot = slots_.find(path);
    std::optional<FileSystem::Entry> entry = slot->entry;
    if (--slot->queued == 0)
        slots_.erase(slot);
    return entry;
}

void FileLookAhead::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
        if (stopping_)
            return;
        const QString path = pending_.front();
        pending_.pop_front();
        lock.unlock();
        FileSystem::Entry entry = files_.find(path);
        lock.lock();
        const auto slot = slots_.find(path);
        if (slot != slots_.end())
            slot->entry = std::move(entry);
        done_.notify_all();
    }
}

}  // namespace qx
