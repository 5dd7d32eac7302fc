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
SuiteFactory iniFactory(const std::function<QString()>& configPath)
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
    f.systemDirectory = [configPath] { return IniConfig(configPath()).text(settings::kSystemDirectory.path); };
    f.readLimits = [configPath] { return IniConfig(configPath()).readLimits(); };
    f.favoritesLockWait = [configPath] { return IniConfig(configPath()).favoritesLockWait(); };
    f.configurationFile = configPath;
    f.testsInFlight = [configPath] { return IniConfig(configPath()).testsInFlight(); };
    f.metricsFile = [configPath] { return IniConfig(configPath()).text(settings::kMetricsFile.path); };
    f.lookupTimeout = [configPath] { return IniConfig(configPath()).lookupTimeout(); };
    return f;
}

}  // namespace

namespace {

QString configPathFromEnvironment()
{
    const QString explicitPath = qEnvironmentVariable("QX_SUITE_CONFIG");
    if (!explicitPath.isEmpty())
        return explicitPath;
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty() || !QDir::isAbsolutePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QStringLiteral("/Tervanex/Corvane.ini");
}

}  // namespace

QString defaultConfigPath()
{
    // Asked for every component made, i.e. for every target of a run: worked out again
    // only when a variable it depends on has changed (reading them as bytes costs a
    // tenth of making their texts).
    struct Known {
        bool valid = false;
        QByteArray config, configHome, home;
        QString path;
    };
    thread_local Known known;
    QByteArray config = qgetenv("QX_SUITE_CONFIG");
    QByteArray configHome = config.isEmpty() ? qgetenv("XDG_CONFIG_HOME") : QByteArray();
    QByteArray home = config.isEmpty() ? qgetenv("HOME") : QByteArray();
    if (!known.valid || config != known.config || configHome != known.configHome || home != known.home)
        known = {true, std::move(config), std::move(configHome), std::move(home), configPathFromEnvironment()};
    return known.path;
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
