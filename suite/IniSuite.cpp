#include "IniSuite.h"

#include "IniConfig.h"
#include "IniFavoritesFolder.h"
#include "IniFavoritesStore.h"
#include "IniServerSettings.h"
#include "IniSettingsStore.h"
#include "IniSystemInfo.h"

#include <QDir>

namespace qx::suite {

namespace {

// Every creator asks for the file path anew, so a factory can follow the environment.
SuiteFactory iniFactory(std::function<QString()> configPath)
{
    SuiteFactory f;
    f.serverSettings = [configPath]() -> std::unique_ptr<ServerSettings> {
        return std::make_unique<IniServerSettings>(configPath());
    };
    f.settingsStore = [configPath]() -> std::unique_ptr<SettingsStore> {
        return std::make_unique<IniSettingsStore>(configPath());
    };
    f.systemInfo = [configPath]() -> std::unique_ptr<SystemInfo> {
        return std::make_unique<IniSystemInfo>(configPath());
    };
    f.favoritesFolder = [configPath]() -> std::unique_ptr<FavoritesFolder> {
        return std::make_unique<IniFavoritesFolder>(configPath());
    };
    f.favoritesStore = [configPath]() -> std::unique_ptr<FavoritesStore> {
        return std::make_unique<IniFavoritesStore>(configPath());
    };
    f.driveTable = [configPath] { return IniConfig(configPath()).driveTable(); };
    // Only a configured folder is handed on; the platform supplies the default.
    f.systemDirectory = [configPath] { return IniConfig(configPath()).text(QStringLiteral("System/Directory")); };
    f.readLimits = [configPath] { return IniConfig(configPath()).readLimits(); };
    f.favoritesLockWait = [configPath] { return IniConfig(configPath()).favoritesLockWait(); };
    f.configurationFile = configPath;
    return f;
}

}  // namespace

QString defaultConfigPath()
{
    const QString explicitPath = qEnvironmentVariable("QX_SUITE_CONFIG");
    if (!explicitPath.isEmpty())
        return explicitPath;
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty() || !QDir::isAbsolutePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QStringLiteral("/Tervanex/Corvane.ini");
}

SuiteFactory iniSuiteFactory(const QString& configPath)
{
    return iniFactory([configPath] { return configPath; });
}

SuiteFactory defaultIniSuiteFactory()
{
    return iniFactory([] { return defaultConfigPath(); });
}

}  // namespace qx::suite
