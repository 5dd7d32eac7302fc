#pragma once

#include <QString>

namespace qx {

// The name the current user logged in with: $USER, else $LOGNAME, else the account
// database's name for the effective user; empty when none is known.
QString loginName();

}  // namespace qx
