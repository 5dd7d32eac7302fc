#pragma once

#include <QString>

// The library's global module: the tab's current choice and the last error text, for
// the life of the library. Only the tab writes the choice (the browse dialog answers
// the tab, which keeps the answer here); the host reads it. The dialogs and the engine
// get gErrMsg from the tab as the place where their error reports leave their text, so
// nothing below the control layer reads this module.
extern QString gServerPath;  // server folder chosen on the tab
extern bool gUseUserServer;  // the choice is a user preferred server or a CD
extern bool gLocationValid;  // the last use of the browse dialog accepted a location
extern QString gErrMsg;      // text of the last error report

// Back to the state of a freshly loaded library (tests, and a host that starts over).
void resetModGlobal();
