/*
 * Uses the default folder when the configured one is only white space, then appends a separator.
 */
#include "SystemDirectory.h"

#include "TrailingSeparator.h"

namespace qx {

QString systemDirectory(const QString& configured)
{
    return withTrailingSeparator(configured.trimmed().isEmpty() ? QStringLiteral("/etc/corvane/") : configured);
}

}  // namespace qx
