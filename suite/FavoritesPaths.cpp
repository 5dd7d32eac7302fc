/*
 * Turns favourites names into paths on this machine through the drive table, and keeps them inside
 * the folder by comparing each cleaned path with the folder's cleaned path.
 */
#include "FavoritesPaths.h"

#include "platform/Error.h"

#include <QDir>

namespace qx::suite {

FavoritesPaths::FavoritesPaths(QString location, DriveTable drives)
    : location_(std::move(location)), files_(std::move(drives))
{
    if (location_.isEmpty())
        throw Error(err::PathNotFound, QStringLiteral("No favourites folder is configured."));
    host_ = QDir::cleanPath(files_.hostPath(location_));
    // The trailing "/" makes the prefix test match whole folder names only: with "/fav/",
    // "/favx/a" fails; cleanPath leaves it already only for "/".
    if (!host_.endsWith(QLatin1Char('/')))
        host_ += QLatin1Char('/');
}

bool FavoritesPaths::contains(const QString& relative) const
{
    return QDir::cleanPath(files_.hostPath(location_ + relative)).startsWith(host_);
}

QString FavoritesPaths::file(const QString& relative) const
{
    const QString path = QDir::cleanPath(files_.hostPath(location_ + relative));
    if (!path.startsWith(host_))
        throw Error(err::PathFileAccessError,
                    QStringLiteral("The favourites file \"%1\" lies outside the favourites folder.").arg(relative));
    return path;
}

}  // namespace qx::suite
