/*
 * Answers drive-type and user-name queries from the suite's INI file through IniConfig, falling
 * back to the drive table and then to the login name.
 */
#include "IniSystemInfo.h"

#include "platform/process/LoginName.h"

namespace qx::suite {

QString IniSystemInfo::GetDriveTypeForName(QString& driveName)
{
    // "e:\Docs" keeps "e:", looked up as E; a name shorter than two characters or such as "1:"
    // gives empty.
    const QString name = driveName.left(2);
    if (name.size() != 2 || name.at(1) != QLatin1Char(':') || !name.at(0).isLetter())
        return {};
    const QChar letter = name.at(0).toUpper();
    const QString configured = config_.configuredDriveType(letter);
    if (!configured.isEmpty())
        return configured;
    const DriveTable table = config_.driveTable();
    const DriveTable::Drive* drive = table.find(letter);
    return drive ? drive->type : QString();
}

QString IniSystemInfo::UserName()
{
    if (const auto configured = config_.value(settings::kUserName.path))
        return *configured;
    return loginName();
}

}  // namespace qx::suite
