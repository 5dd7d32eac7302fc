#pragma once

#include <QString>

namespace qx {

// The folder that stands for the platform's system directory (where "QXInstall.ini"
// lies): the configured folder, else "/etc/corvane/". The result ends with a separator;
// empty when no folder can be given.
QString systemDirectory(const QString& configured);

}  // namespace qx
