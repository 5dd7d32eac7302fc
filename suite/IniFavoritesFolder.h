#pragma once

#include "IniConfig.h"
#include "SuiteComponents.h"

namespace qx::suite {

// The user's favourites folder: [FavoritesFolder] Location, else
// $XDG_DATA_HOME/Tervanex/Corvane/Favorites/ (~/.local/share when unset).
class IniFavoritesFolder : public FavoritesFolder {
public:
    explicit IniFavoritesFolder(QString configPath) : config_(std::move(configPath)) {}

    QString Location() override;

private:
    IniConfig config_;
};

}  // namespace qx::suite
