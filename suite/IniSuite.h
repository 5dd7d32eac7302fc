#pragma once

#include "SuiteFactory.h"

#include <QString>

namespace qx::suite {

// The suite kept in one INI file (QSettings, IniFormat). Its settings, each with its
// section, key, default, range and meaning, are the table of SettingsTable.h.
// A missing file means empty values, not an error; reading never creates it. Writing
// replaces the whole file (comments are not kept) and raises 70 when it cannot.
//
// A registry value is the key <hive>/<key path steps>/<value name> inside [Registry]: the
// hive by its name (HKEY_CURRENT_USER, ...; an unknown hive as 0x8000000A), the key path
// split at its backslashes. In each step "%" is written "%25" and "/" "%2F", and an empty
// step a lone "%". QSettings shows the steps separated by backslashes and escapes blanks:
//   [Registry]
//   HKEY_CURRENT_USER\Software\Tervanex\DXR\Corvane\User%20Server=True
// Key paths and value names ignore letter case, as in the registry.
//
// When editing the file by hand: QSettings reads a backslash inside a value as an escape
// ("C:\\Docs" for C:\Docs) and an unquoted comma as a list separator; quote such values.

// QX_SUITE_CONFIG, else $XDG_CONFIG_HOME/Tervanex/Corvane.ini (~/.config when unset).
QString defaultConfigPath();

// A factory whose components all read and write the given INI file.
SuiteFactory iniSuiteFactory(const QString& configPath = defaultConfigPath());

// The process's own factory: like iniSuiteFactory(), but the file is looked up with
// defaultConfigPath() at every creation, so a changed QX_SUITE_CONFIG takes effect.
SuiteFactory defaultIniSuiteFactory();

}  // namespace qx::suite
