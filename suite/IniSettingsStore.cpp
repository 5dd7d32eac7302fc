#include "IniSettingsStore.h"

namespace qx::suite {

QString IniSettingsStore::UseType()
{
    return config_.text(QStringLiteral("SettingsStore/UseType"));
}

void IniSettingsStore::setUseType(const QString& useType)
{
    config_.setValue(QStringLiteral("SettingsStore/UseType"), useType);
}

QString IniSettingsStore::ClientPath()
{
    return withTrailingSeparator(config_.text(QStringLiteral("SettingsStore/ClientPath")));
}

}  // namespace qx::suite
