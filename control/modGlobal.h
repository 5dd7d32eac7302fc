#pragma once

#include <QString>

// The library's global module: the tab's current choice and the last error text,
// shared by the tab, the browse dialog and the host for the life of the library.
extern QString gServerPath;      // server folder chosen on the tab
extern bool gUseUserServer;      // the choice is a user preferred server or a CD
extern bool gLocationValid;      // the browse dialog accepted a location
extern QString gErrMsg;          // text of the last error report

// Back to the state of a freshly loaded library (tests, and a host that starts over).
void resetModGlobal();
