#include "IniConfig.h"

#include "platform/Error.h"

#include <QDir>
#include <QSettings>
#include <QVariant>

namespace qx::suite {

namespace {

QString variantText(const QVariant& v)
{
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

// A letter key of the drive sections: "D" or "D:", any case.
std::optional<QChar> driveLetter(const QString& key)
{
    if (key.isEmpty() || key.size() > 2 || !key.at(0).isLetter() || key.at(0).unicode() > 0x7f)
        return std::nullopt;
    if (key.size() == 2 && key.at(1) != QLatin1Char(':'))
        return std::nullopt;
    return key.at(0).toUpper();
}

QString dataHome()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

}  // namespace

QString withTrailingSeparator(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

std::optional<QString> IniConfig::value(const QString& key) const
{
    const QSettings s(path_, QSettings::IniFormat);
    const QVariant v = s.value(key);
    if (!v.isValid())
        return std::nullopt;
    return variantText(v);
}

void IniConfig::setValues(const QList<QPair<QString, QString>>& values) const
{
    QSettings s(path_, QSettings::IniFormat);
    for (const auto& [key, value] : values)
        s.setValue(key, value);
    s.sync();
    // A format error only means that unreadable lines were skipped; the values were
    // still written.
    if (s.status() == QSettings::AccessError)
        throw classicError(err::PermissionDenied);
}

std::optional<QString> IniConfig::findKeyIgnoringCase(const QString& section, const QString& key) const
{
    QSettings s(path_, QSettings::IniFormat);
    s.beginGroup(section);
    if (s.contains(key))
        return key;
    const QStringList keys = s.allKeys();
    for (const QString& k : keys) {
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return k;
    }
    return std::nullopt;
}

QString IniConfig::favoritesLocation() const
{
    if (const auto configured = value(QStringLiteral("FavoritesFolder/Location")))
        return withTrailingSeparator(*configured);
    return dataHome() + QStringLiteral("/Tervanex/Corvane/Favorites/");
}

DriveTable IniConfig::driveTable() const
{
    QSettings s(path_, QSettings::IniFormat);
    DriveTable table;
    s.beginGroup(QStringLiteral("DriveRoots"));
    const QStringList keys = s.childKeys();
    for (const QString& key : keys) {
        if (const auto letter = driveLetter(key))
            table.set(*letter, variantText(s.value(key)));
    }
    s.endGroup();
    if (table.drives().isEmpty())
        return DriveTable::mountedOpticalMedia();

    s.beginGroup(QStringLiteral("DriveTypes"));
    const QStringList typeKeys = s.childKeys();
    for (const QString& key : typeKeys) {
        const auto letter = driveLetter(key);
        if (!letter)
            continue;
        if (const DriveTable::Drive* drive = table.find(*letter)) {
            const QString root = drive->root;
            table.set(*letter, root, variantText(s.value(key)));
        }
    }
    return table;
}

QString IniConfig::configuredDriveType(QChar letter) const
{
    QSettings s(path_, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("DriveTypes"));
    const QStringList keys = s.childKeys();
    for (const QString& key : keys) {
        const auto l = driveLetter(key);
        if (l && *l == letter.toUpper())
            return variantText(s.value(key));
    }
    return {};
}

}  // namespace qx::suite
