/*
 * Keeps every live ExitCleanup in a mutex-guarded list that an atexit handler, registered once by
 * the first constructor, drains and runs newest first; a destructor removes its object from the
 * list.
 */
#include "ExitCleanup.h"

#include "platform/ErrorReport.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace qx {

namespace {

std::mutex gMutex;
std::vector<ExitCleanup*> gLive;

}  // namespace

ExitCleanup::ExitCleanup(std::function<void()> cleanup) : cleanup_(std::move(cleanup))
{
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(&ExitCleanup::runAll); });
    const std::lock_guard<std::mutex> lock(gMutex);
    gLive.push_back(this);
}

ExitCleanup::~ExitCleanup()
{
    const std::lock_guard<std::mutex> lock(gMutex);
    std::erase(gLive, this);
}

void ExitCleanup::runAll()
{
    // Taken out first: a cleanup runs once, and may take as long as it needs.
    std::vector<ExitCleanup*> live;
    {
        const std::lock_guard<std::mutex> lock(gMutex);
        // Swapping empties the shared list, so a later call finds nothing left, and the lock is
        // not held while cleanups run.
        live.swap(gLive);
    }
    for (auto it = live.rbegin(); it != live.rend(); ++it) {
        const std::function<void()> cleanup = std::move((*it)->cleanup_);
        ignoreErrors([&] { cleanup(); }, "ExitCleanup::runAll");
    }
}

}  // namespace qx
