#pragma once

#include <QString>

namespace qx {

// The path with a separator at its end: `added` unless it ends with "/" or "\" already.
// Paths from the favourites, the settings and the suite's other programs come with
// either, so either counts. An empty path gets the separator alone.
QString withTrailingSeparator(const QString& path, QChar added = QLatin1Char('/'));

}  // namespace qx
