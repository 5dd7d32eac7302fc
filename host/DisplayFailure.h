#pragma once

#include "platform/Error.h"

#include <QString>

namespace qx::host {

// What the tab's display swallowed, in words for the user: which file and why. With the
// INI suite a display fails only where it writes (a first run stores "User Server"), so
// the usual text is "the configuration file ... cannot be written: Permission denied".
QString displayFailureText(const Error& e);

}  // namespace qx::host
