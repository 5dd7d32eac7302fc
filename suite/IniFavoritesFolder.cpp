/*
 * Reports the favourites folder location, as worked out by the suite's INI configuration.
 */
#include "IniFavoritesFolder.h"

namespace qx::suite {

QString IniFavoritesFolder::Location()
{
    return config_.favoritesLocation();
}

}  // namespace qx::suite
