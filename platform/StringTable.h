#pragma once

#include <QString>

namespace qx {

// The numbered string table (ids 101-119, 1001-1022, 2001-2011, and 3001 and up for the
// texts the classic table never held), compiled into the library from
// resources/strings.json. An unknown id raises error 326.
QString LoadResString(int id);

}  // namespace qx
