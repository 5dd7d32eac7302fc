/*
 * Appends the separator unless the path already ends with a forward or back slash.
 */
#include "TrailingSeparator.h"

namespace qx {

QString withTrailingSeparator(const QString& path, QChar added)
{
    if (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        return path;
    return path + added;
}

}  // namespace qx
