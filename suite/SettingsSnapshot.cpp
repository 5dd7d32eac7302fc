/*
 * Gives each snapshot a new process-wide number from 1 up, so 0 means none, made the thread's
 * current span.
 */
#include "SettingsSnapshot.h"

#include <atomic>

namespace qx::suite {

namespace {

std::atomic<quint64> gLastSnapshot{0};
thread_local quint64 tSnapshot = 0;

}  // namespace

SettingsSnapshot::SettingsSnapshot() : inForce_(tSnapshot, ++gLastSnapshot) {}

SettingsSnapshot::~SettingsSnapshot() = default;

quint64 SettingsSnapshot::current()
{
    return tSnapshot;
}

}  // namespace qx::suite
