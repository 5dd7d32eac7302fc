#include "IniServerSettings.h"

namespace qx::suite {

namespace {

QString hiveName(qint32 hive)
{
    switch (static_cast<quint32>(hive)) {
    case 0x80000000u: return QStringLiteral("HKEY_CLASSES_ROOT");
    case 0x80000001u: return QStringLiteral("HKEY_CURRENT_USER");
    case 0x80000002u: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case 0x80000003u: return QStringLiteral("HKEY_USERS");
    case 0x80000005u: return QStringLiteral("HKEY_CURRENT_CONFIG");
    default:
        return QStringLiteral("0x")
            + QString::number(static_cast<quint32>(hive), 16).toUpper().rightJustified(8, QLatin1Char('0'));
    }
}

// One step of the stored key. QSettings takes "/" as its group separator and drops empty
// steps, so "%" and "/" are escaped and an empty step is written as a lone "%".
QString escapedStep(const QString& step)
{
    if (step.isEmpty())
        return QStringLiteral("%");
    QString out;
    out.reserve(step.size());
    for (QChar c : step) {
        if (c == QLatin1Char('%'))
            out += QStringLiteral("%25");
        else if (c == QLatin1Char('/'))
            out += QStringLiteral("%2F");
        else
            out += c;
    }
    return out;
}

}  // namespace

QString IniServerSettings::registrySettingsKey(qint32 hive, const QString& key, const QString& valueName)
{
    QStringList steps{hiveName(hive)};
    const QStringList keySteps = key.split(QLatin1Char('\\'));
    for (const QString& step : keySteps)
        steps << escapedStep(step);
    steps << escapedStep(valueName);
    return steps.join(QLatin1Char('/'));
}

QString IniServerSettings::serverInUse(const IniConfig& config)
{
    // Asked for every "FullLink" target of a run: worked out once for each version of the
    // file rather than from three reads (and a registry key built anew) every time.
    static const QString kServerInUse = QStringLiteral("ServerInUse");
    return config.derived(kServerInUse, [&] {
        // The tab stores the system default choice as "User Server" = "False" without a
        // folder: the client then uses the default server, whatever folder was stored before.
        if (registryValue(config, kHKeyCurrentUser, kCorvaneKey, kUserServerValue)
                .compare(QLatin1String("False"), Qt::CaseInsensitive)
            == 0)
            return config.text(settings::kDefaultServer.path);
        return config.text(settings::kCurrentServer.path);
    });
}

QString IniServerSettings::GetQXServer()
{
    return serverInUse(config_);
}

QString IniServerSettings::GetQXDefaultServer()
{
    return config_.text(settings::kDefaultServer.path);
}

void IniServerSettings::SetQXServer(QString& folder, bool flag)
{
    QList<QPair<QString, QString>> values{{settings::kCurrentServer.path, folder}};
    if (flag) {
        const QString key = registrySettingsKey(kHKeyCurrentUser, kCorvaneKey, kUserServerValue);
        const QString stored = config_.findKeyIgnoringCase(settings::kRegistry.section, key).value_or(key);
        values.append({settings::kRegistry.section + QLatin1Char('/') + stored, QStringLiteral("True")});
    }
    config_.setValues(values);
}

// Registry keys and value names ignore letter case; the spelling first stored is kept.
QString IniServerSettings::registryValue(const IniConfig& config, qint32 hive, const QString& key,
                                         const QString& valueName)
{
    const QString& registry = settings::kRegistry.section;
    const auto stored = config.findKeyIgnoringCase(registry, registrySettingsKey(hive, key, valueName));
    return stored ? config.text(registry + QLatin1Char('/') + *stored) : QString();
}

QString IniServerSettings::vGetValueName(qint32 hive, const QString& key, const QString& valueName)
{
    return registryValue(config_, hive, key, valueName);
}

void IniServerSettings::SetValueName(qint32 hive, const QString& key, const QString& valueName, const QString& value)
{
    const QString wanted = registrySettingsKey(hive, key, valueName);
    const QString& registry = settings::kRegistry.section;
    const QString stored = config_.findKeyIgnoringCase(registry, wanted).value_or(wanted);
    config_.setValue(registry + QLatin1Char('/') + stored, value);
}

}  // namespace qx::suite
