#include "SystemDirectory.h"

namespace qx {

QString systemDirectory(const QString& configured)
{
    QString dir = configured.trimmed().isEmpty() ? QStringLiteral("/etc/corvane/") : configured;
    if (!dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('/');
    return dir;
}

}  // namespace qx
