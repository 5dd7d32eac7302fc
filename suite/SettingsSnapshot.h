#pragma once

#include "platform/ThreadLocalScope.h"

#include <QtGlobal>

namespace qx::suite {

// While one lives on a thread, the settings files that thread reads are taken to stay as
// they were when it first read them under it: one look at a file's stamp for the whole
// span rather than one for every value. A verification holds one for each favourites
// entry, since a book's targets read the server folder once each. What this process
// writes is still seen at once; another program's change shows up when the span ends.
class SettingsSnapshot {
public:
    SettingsSnapshot();
    ~SettingsSnapshot();
    SettingsSnapshot(const SettingsSnapshot&) = delete;
    SettingsSnapshot& operator=(const SettingsSnapshot&) = delete;

    // The span the calling thread is in; 0 for none.
    static quint64 current();

private:
    ThreadLocalScope<quint64> inForce_;
};

}  // namespace qx::suite
