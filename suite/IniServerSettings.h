#pragma once

#include "IniConfig.h"
#include "SuiteComponents.h"

namespace qx::suite {

// Server folders and registry values kept in the suite's INI file.
class IniServerSettings : public ServerSettings {
public:
    explicit IniServerSettings(QString configPath) : config_(std::move(configPath)) {}

    // The server the client uses now (see serverInUse).
    QString GetQXServer() override;
    QString GetQXDefaultServer() override;
    // Stores the current server; with the flag set the choice is also marked as the
    // user's own ("User Server" = "True"), so the next display restores it.
    void SetQXServer(QString& folder, bool flag) override;
    QString vGetValueName(qint32 hive, const QString& key, const QString& valueName) override;
    void SetValueName(qint32 hive, const QString& key, const QString& valueName, const QString& value) override;

    // Where a registry value is kept inside [Registry] (see IniSuite.h).
    static QString registrySettingsKey(qint32 hive, const QString& key, const QString& valueName);
    static QString registryValue(const IniConfig& config, qint32 hive, const QString& key, const QString& valueName);
    // The folder of the server the client uses: the default server while "User Server"
    // reads "False", else the stored current server.
    static QString serverInUse(const IniConfig& config);

private:
    IniConfig config_;
};

}  // namespace qx::suite
