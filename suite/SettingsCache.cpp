/*
 * Provides the single process-wide cache and drops a file's kept values under the cache's own
 * mutex.
 */
#include "SettingsCache.h"

namespace qx::suite {

SettingsCache& SettingsCache::instance()
{
    static SettingsCache cache;
    return cache;
}

void SettingsCache::forget(const QString& path)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    files_.remove(path);
}

}  // namespace qx::suite
