#pragma once

#include "IniConfig.h"
#include "SuiteComponents.h"

namespace qx::suite {

// The install type and the client folder kept in the suite's INI file.
class IniSettingsStore : public SettingsStore {
public:
    explicit IniSettingsStore(QString configPath) : config_(std::move(configPath)) {}

    QString UseType() override;
    void setUseType(const QString& useType) override;
    // The client folder ends with a separator, so the viewer's path can be appended.
    QString ClientPath() override;

private:
    IniConfig config_;
};

}  // namespace qx::suite
