#pragma once

#include "SuiteFactory.h"

#include <QString>

namespace qx::suite {

// The suite kept in one INI file (QSettings, IniFormat):
//   [ServerSettings] DefaultServer, CurrentServer
//   [Registry]       one key per hive, key path and value name
//   [SettingsStore]  UseType, ClientPath
//   [SystemInfo]     UserName (absent: the login name)
//   [FavoritesFolder] Location (absent: $XDG_DATA_HOME/Tervanex/Corvane/Favorites/)
//   [DriveRoots]     D=/media/cdrom0     [DriveTypes] D=CD-ROM drive
//   [System]         Directory
// A missing file means empty values, not an error.

// QX_SUITE_CONFIG, else $XDG_CONFIG_HOME/Tervanex/Corvane.ini (~/.config when unset).
QString defaultConfigPath();

// A factory whose components all read and write the given INI file.
SuiteFactory iniSuiteFactory(const QString& configPath = defaultConfigPath());

}  // namespace qx::suite
