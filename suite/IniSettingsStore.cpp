/*
 * Reads and writes the install type, and reads the client folder, each as a single entry of the
 * suite's INI configuration file.
 */
#include "IniSettingsStore.h"

namespace qx::suite {

QString IniSettingsStore::UseType()
{
    return config_.text(settings::kUseType.path);
}

void IniSettingsStore::setUseType(const QString& useType)
{
    config_.setValue(settings::kUseType.path, useType);
}

QString IniSettingsStore::ClientPath()
{
    return folderText(config_.text(settings::kClientPath.path));
}

}  // namespace qx::suite
