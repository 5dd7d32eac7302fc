#include "FileLookAhead.h"

#include <cerrno>

namespace qx {

namespace {

// Threads started in place of those a share keeps waiting.
constexpr size_t kStandIns = 256;

}  // namespace

// Shared with the threads, which may outlive the object while a share keeps them waiting.
struct FileLookAhead::State {
    using Clock = std::chrono::steady_clock;
    struct Slot {
        int queued = 0;  // takes to come
        std::optional<Clock::time_point> started;
        std::optional<FileSystem::Entry> entry;
    };

    Look look;
    std::function<QString(const QString&)> map;  // a path as shown when its test is given up
    Timeout timeout;
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable done;
    std::deque<QString> pending;
    QHash<QString, Slot> byPath;
    bool stopping = false;
    int running = 0;  // threads not yet ended
};

FileLookAhead::FileLookAhead(FileSystem files, int inFlight, Timeout timeout)
    : FileLookAhead([files](const QString& path) { return files.find(path); }, inFlight, timeout)
{
    state_->map = [files = std::move(files)](const QString& path) { return files.mapped(path); };
}

FileLookAhead::FileLookAhead(Look look, int inFlight, Timeout timeout)
    : state_(std::make_shared<State>()), inFlight_(inFlight)
{
    state_->look = std::move(look);
    state_->timeout = timeout;
    for (int i = 0; i < inFlight; ++i)
        startThread();
}

void FileLookAhead::startThread()
{
    {
        const std::lock_guard lock(state_->mutex);
        ++state_->running;
    }
    threads_.emplace_back([state = state_] { work(state); });
}

FileLookAhead::~FileLookAhead()
{
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    state_->pending.clear();
    state_->work.notify_all();
    // A round trip at most for the tests under way on a share that answers.
    const bool ended =
        state_->done.wait_for(lock, std::chrono::milliseconds(250), [&] { return state_->running == 0; });
    lock.unlock();
    for (std::thread& thread : threads_) {
        if (ended)
            thread.join();
        else
            thread.detach();  // it holds the state it works on
    }
}

void FileLookAhead::queue(const QString& path)
{
    {
        const std::lock_guard lock(state_->mutex);
        State::Slot& slot = state_->byPath[path];
        // A path asked for again takes the same answer.
        if (slot.queued++ > 0)
            return;
        state_->pending.push_back(path);
    }
    state_->work.notify_one();
}

std::optional<FileSystem::Entry> FileLookAhead::take(const QString& path)
{
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    if (s.byPath.value(path).queued == 0)
        return std::nullopt;
    const State::Clock::time_point asked = State::Clock::now();
    bool timedOut = false;
    for (;;) {
        // Looked up anew after every wake: the table may have grown meanwhile.
        const auto slot = s.byPath.find(path);
        if (slot->entry)
            break;
        if (s.timeout == kNoTimeout) {
            s.done.wait(lock);
            continue;
        }
        const State::Clock::time_point deadline = std::max(asked, slot->started.value_or(asked)) + s.timeout;
        if (State::Clock::now() >= deadline) {
            timedOut = true;
            break;
        }
        s.done.wait_until(lock, deadline);
    }
    const auto slot = s.byPath.find(path);
    std::optional<FileSystem::Entry> entry = slot->entry;
    const bool stuck = timedOut && slot->started.has_value();
    if (timedOut) {
        FileSystem::Entry gaveUp;
        gaveUp.hostPath = gaveUp.shownPath = s.map ? s.map(path) : path;
        gaveUp.error = ETIMEDOUT;
        // Whoever asks for the path again is not kept waiting a second time.
        slot->entry = gaveUp;
        entry = gaveUp;
    }
    if (--slot->queued == 0)
        s.byPath.erase(slot);
    lock.unlock();
    // The thread waiting on the share is written off; another one keeps the tests in
    // flight. A share that holds back more names than that many threads is one that
    // does not answer at all, which the run looks for before its walk.
    if (stuck && threads_.size() < static_cast<size_t>(inFlight_) + kStandIns)
        startThread();
    return entry;
}

void FileLookAhead::work(const std::shared_ptr<State>& state)
{
    State& s = *state;
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.work.wait(lock, [&] { return s.stopping || !s.pending.empty(); });
        if (s.stopping)
            break;
        const QString path = s.pending.front();
        s.pending.pop_front();
        const auto queued = s.byPath.find(path);
        if (queued == s.byPath.end() || queued->entry)
            continue;  // given up on before it started
        queued->started = State::Clock::now();
        lock.unlock();
        FileSystem::Entry entry = s.look(path);
        lock.lock();
        const auto slot = s.byPath.find(path);
        if (slot != s.byPath.end() && !slot->entry)
            slot->entry = std::move(entry);
        s.done.notify_all();
    }
    --s.running;
    s.done.notify_all();
}

}  // namespace qx
