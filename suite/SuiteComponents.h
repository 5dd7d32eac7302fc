#pragma once

#include <QString>
#include <QtGlobal>

namespace qx::suite {

// The registry hive HKEY_CURRENT_USER as the suite receives it.
inline constexpr qint32 kHKeyCurrentUser = static_cast<qint32>(0x80000001u);
inline const QString kCorvaneKey = QStringLiteral("Software\\Tervanex\\DXR\\Corvane");
inline const QString kUserServerValue = QStringLiteral("User Server");

// The five suite components as the library calls them. Each is created anew through the
// factory (SuiteFactory.h) inside the procedure that uses it. Members raise qx::Error.

class ServerSettings {
public:
    virtual ~ServerSettings() = default;
    virtual QString GetQXServer() = 0;
    virtual QString GetQXDefaultServer() = 0;
    virtual void SetQXServer(QString& folder, bool flag) = 0;
    virtual QString vGetValueName(qint32 hive, const QString& key, const QString& valueName) = 0;
    virtual void SetValueName(qint32 hive, const QString& key, const QString& valueName, const QString& value) = 0;
};

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual QString UseType() = 0;
    virtual void setUseType(const QString& useType) = 0;
    virtual QString ClientPath() = 0;
};

class SystemInfo {
public:
    virtual ~SystemInfo() = default;
    virtual QString GetDriveTypeForName(QString& driveName) = 0;
    virtual QString UserName() = 0;
};

class FavoritesFolder {
public:
    virtual ~FavoritesFolder() = default;
    virtual QString Location() = 0;
};

class FavoritesStore {
public:
    virtual ~FavoritesStore() = default;
    virtual QString GetCompleteFilePath(QString& fileReference) = 0;
    virtual void AddNodeToFav(const QString& linkString) = 0;
    virtual void AddBookFileToFav(QString& bookAcronym, QString& relativePath, QString& displayName, qint32& kind) = 0;
};

}  // namespace qx::suite
