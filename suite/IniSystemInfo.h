#pragma once

#include "IniConfig.h"
#include "SuiteComponents.h"

namespace qx::suite {

// Drive types and the user's name, from the suite's INI file and the environment.
class IniSystemInfo : public SystemInfo {
public:
    explicit IniSystemInfo(QString configPath) : config_(std::move(configPath)) {}

    // The type of the drive named by the first two characters ("D:"): the configured
    // type, else the type of the drive table's entry (mounted optical media are
    // "CD-ROM drive"); empty for anything that names no drive.
    QString GetDriveTypeForName(QString& driveName) override;
    // [SystemInfo] UserName; when absent, the login name (USER, else LOGNAME).
    QString UserName() override;

private:
    IniConfig config_;
};

}  // namespace qx::suite
