#pragma once

#include "IniConfig.h"
#include "SuiteComponents.h"

namespace qx::suite {

// Server folders and registry values kept in the suite's INI file.
class IniServerSettings : public ServerSettings {
public:
    explicit IniServerSettings(QString configPath) : config_(std::move(configPath)) {}

    QString GetQXServer() override;
    QString GetQXDefaultServer() override;
    // Stores the current server; with the flag set the choice is also marked as the
    // user's own ("User Server" = "True"), so the next display restores it.
    void SetQXServer(QString& folder, bool flag) override;
    QString vGetValueName(qint32 hive, const QString& key, const QString& valueName) override;
    void SetValueName(qint32 hive, const QString& key, const QString& valueName,
                      const QString& value) override;

    // Where a registry value is kept inside [Registry] (see IniSuite.h).
    static QString registrySettingsKey(qint32 hive, const QString& key, const QString& valueName);

private:
    IniConfig config_;
};

}  // namespace qx::suite
