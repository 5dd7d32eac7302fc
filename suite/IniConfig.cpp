#include "IniConfig.h"

#include "SettingsCache.h"
#include "SettingsSnapshot.h"
#include "platform/Error.h"

#include "platform/files/FileStamp.h"
#include "platform/files/FileSystem.h"
#include "platform/files/SaveFile.h"
#include "platform/files/TrailingSeparator.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariant>

#include <optional>

namespace qx::suite {

namespace {

// A key as QSettings reads and writes it: without empty levels ("a//b", "/a", "a/").
QString canonicalKey(const QString& key)
{
    return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

// QSettings takes in a whole file whatever its size, so the file is looked at before it
// reads it. The configuration is held to the same size as every other input; its own
// [Limits] MaxFileSize is not known before it is read, so the default holds for it. A
// device or a pipe at its name could give bytes for ever or none at all: not read either.
// A folder there reads as no settings, as it always did.
constexpr qint64 kLargestConfiguration = ReadLimits::kDefaultFileSize;

Error tooLarge(const QString& path)
{
    return Error(err::OutOfMemory,
                 classicDescription(err::OutOfMemory) + QStringLiteral(": ") + path
                     + QStringLiteral(": the file is larger than %1 MB, the most that is read")
                           .arg(kLargestConfiguration / (1024 * 1024)));
}

void requireReadable(const QString& path, const FileStamp& stamp)
{
    if (!stamp.exists || stamp.kind == FileStamp::Kind::Folder)
        return;
    if (stamp.kind == FileStamp::Kind::Other)
        throw Error(err::DeviceIOError,
                    classicDescription(err::DeviceIOError) + QStringLiteral(": ") + path
                        + QStringLiteral(": not a file, so not read"));
    if (stamp.size > kLargestConfiguration)
        throw tooLarge(path);
}

void requireReadable(const QString& path)
{
    requireReadable(path, FileStamp::of(QFile::encodeName(path)));
}

// The bytes of an existing configuration file, read no further than the limit whatever
// it has grown to since it was looked at.
QByteArray readConfiguration(const QString& path)
{
    requireReadable(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw classicError(err::PermissionDenied);
    QByteArray bytes;
    char piece[64 * 1024];
    qint64 n = 0;
    while ((n = file.read(piece, sizeof piece)) > 0) {
        if (bytes.size() + n > kLargestConfiguration)
            throw tooLarge(path);
        bytes.append(piece, n);
    }
    if (n < 0)
        throw fileError(err::DeviceIOError, path);
    return bytes;
}

// The keys and values of a file that a write must keep, by the key's name in lower case.
// A cut write loses the last keys or ends within a text, and every value the suite stores
// is a text, so texts are kept to compare and other values (lists, typed @Variant values,
// which QSettings may read back as another type) are only looked for. How QSettings
// spells a key after a write is its own affair (a section "[%GeNeral]" comes back as
// "General"), so names are compared without regard to case; keys that then meet keep no
// value to compare. A key with empty levels is QSettings' own trouble too: it reads it by
// another name, writes it there or drops it, so it is left out, and the key it meets keeps
// no value either.
QHash<QString, std::optional<QString>> keptValues(const QSettings& settings)
{
    QHash<QString, std::optional<QString>> keys;
    QStringList met;
    for (const QString& key : settings.allKeys()) {
        const QString name = canonicalKey(key);
        if (name != key) {
            met.append(name.toLower());
            continue;
        }
        const QVariant value = settings.value(key);
        const std::optional<QString> text =
            value.metaType().id() == QMetaType::QString ? std::optional<QString>(value.toString()) : std::nullopt;
        const QString lower = key.toLower();
        if (keys.contains(lower))
            met.append(lower);
        else
            keys.insert(lower, text);
    }
    for (const QString& name : std::as_const(met)) {
        const auto key = keys.find(name);
        if (key != keys.end())
            *key = std::nullopt;
    }
    return keys;
}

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

// Saves a settings file with every write checked. A full disk says so; any other failure
// gives the file's one answer, 70.
void saveSettingsBytes(const QString& path, const QByteArray& bytes)
{
    try {
        SaveFile file(path);
        file.open();
        file.write(bytes);
        file.commit();
    } catch (const Error& e) {
        if (e.number() == err::DiskFull)
            throw;
        throw classicError(err::PermissionDenied);
    }
}

// The settings file's bytes with the values set. QSettings writes through a buffered
// QSaveFile, which on a full disk can put a cut file in place of the whole one and call
// it done. So it writes a private copy; the copy is read back under a name QSettings has
// not seen (so that it parses what is on the disk, not what it remembers) and compared:
// a value that did not come back raises 61.
QByteArray bytesWithValues(const QString& path, const QList<QPair<QString, QString>>& values)
{
    const QTemporaryDir scratch;
    if (!scratch.isValid())
        throw classicError(err::PermissionDenied);
    const QString copy = scratch.filePath(QStringLiteral("settings.ini"));
    const QString check = scratch.filePath(QStringLiteral("check.ini"));
    if (!nothingAt(path))
        saveSettingsBytes(copy, readConfiguration(path));
    QHash<QString, std::optional<QString>> expected;
    {
        QSettings s(copy, QSettings::IniFormat);
        for (const auto& [key, value] : values)
            s.setValue(key, value);
        s.sync();
        // A format error only means that unreadable lines were skipped; the values were
        // still written.
        if (s.status() == QSettings::AccessError)
            throw classicError(err::PermissionDenied);
        expected = keptValues(s);
    }
    QFile written(copy);
    if (!written.open(QIODevice::ReadOnly))
        throw classicError(err::PermissionDenied);
    const QByteArray bytes = written.readAll();
    saveSettingsBytes(check, bytes);
    const QSettings s(check, QSettings::IniFormat);
    const auto found = keptValues(s);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const auto there = found.constFind(it.key());
        if (there == found.cend() || (it.value() && *there != it.value()))
            throw classicError(err::DiskFull);
    }
    return bytes;
}

// QSettings keeps what it read of a file, in this process and any other, while its size
// and its modification time to the millisecond stay: a store within the same millisecond
// that leaves the size as it was would go unseen, so the new file then carries the next
// millisecond. Should that fail, the values are stored all the same.
void showTheChange(const QString& path, qint64 oldSize, const QDateTime& oldTime)
{
    const QFileInfo after(path);
    if (after.size() != oldSize || after.lastModified() != oldTime)
        return;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        file.setFileTime(oldTime.addMSecs(1), QFileDevice::FileModificationTime);
}

}  // namespace

QString folderText(const QString& folder)
{
    return folder.isEmpty() ? folder : withTrailingSeparator(folder);
}

std::optional<QString> IniConfig::value(const QString& key) const
{
    return SettingsCache::instance().get(path_, SettingsCache::Kind::Value, key, [&](const FileStamp& stamp) {
        requireReadable(path_, stamp);
        const QSettings s(path_, QSettings::IniFormat);
        const QVariant v = s.value(key);
        return v.isValid() ? std::optional<QString>(variantText(v)) : std::nullopt;
    });
}

void IniConfig::setValues(const QList<QPair<QString, QString>>& values) const
{
    // Our own write changes the file's stamp too; forgetting it at once also covers a
    // write that fails half-way.
    SettingsCache::instance().forget(path_);
    const auto forgetAgain = qScopeGuard([this] { SettingsCache::instance().forget(path_); });

    const QByteArray bytes = bytesWithValues(path_, values);
    if (!QDir().mkpath(QFileInfo(path_).absolutePath()))
        throw classicError(err::PermissionDenied);
    const QFileInfo before(path_);
    const bool existed = before.exists();
    const qint64 oldSize = before.size();
    const QDateTime oldTime = before.lastModified();
    saveSettingsBytes(path_, bytes);
    if (existed)
        showTheChange(path_, oldSize, oldTime);
}

std::optional<QString> IniConfig::findKeyIgnoringCase(const QString& section, const QString& key) const
{
    // Asked for every "FullLink" target of a run (which server is in use): kept with
    // the values.
    const QString name = section + QLatin1Char('\n') + key;  // keys hold no line break
    return SettingsCache::instance().get(path_, SettingsCache::Kind::KeyName, name, [&](const FileStamp& stamp) {
        requireReadable(path_, stamp);
        QSettings s(path_, QSettings::IniFormat);
        s.beginGroup(section);
        if (s.contains(key))
            return std::optional<QString>(key);
        const QStringList keys = s.allKeys();
        for (const QString& k : keys) {
            if (k.compare(key, Qt::CaseInsensitive) == 0)
                return std::optional<QString>(k);
        }
        return std::optional<QString>();
    });
}

QString IniConfig::derived(const QString& name, const std::function<QString()>& compute) const
{
    // The values `compute` reads are read after this file's stamp was taken, so the
    // result is at least as new as the stamp it is kept under.
    return SettingsCache::instance()
        .get(path_, SettingsCache::Kind::Derived, name,
             [&](const FileStamp& stamp) {
                 requireReadable(path_, stamp);
                 return std::optional<QString>(compute());
             })
        .value_or(QString());
}

std::optional<qint64> IniConfig::wholeNumber(const Setting& setting) const
{
    bool ok = false;
    const qint64 number = text(setting.path).trimmed().toLongLong(&ok);
    if (!ok || number < setting.least || number > setting.most)
        return std::nullopt;
    return number;
}

std::chrono::milliseconds IniConfig::favoritesLockWait() const
{
    const Setting& wait = settings::kLockWait;
    bool ok = false;
    const double seconds = text(wait.path).toDouble(&ok);
    if (!ok || seconds < double(wait.least) || seconds > double(wait.most))
        return std::chrono::seconds(*wait.byDefault);
    return std::chrono::milliseconds(static_cast<qint64>(seconds * 1000));
}

QString IniConfig::favoritesLocation() const
{
    if (const auto configured = value(settings::kFavoritesLocation.path))
        return folderText(*configured);
    return QString(settings::kFavoritesLocation.absent).replace(QStringLiteral("$XDG_DATA_HOME"), dataHome());
}

namespace {

// A key of the INI file as QSettings writes it: "%XX" and "%UXXXX" stand for the
// characters it escapes.
QString unescapedKey(const QString& key)
{
    QString out;
    for (qsizetype i = 0; i < key.size(); ++i) {
        bool ok = false;
        if (key.at(i) == QLatin1Char('%') && i + 5 < key.size() && key.at(i + 1) == QLatin1Char('U')) {
            const ushort unit = key.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out.append(QChar(unit));
                i += 5;
                continue;
            }
        }
        if (key.at(i) == QLatin1Char('%') && i + 2 < key.size()) {
            const ushort byte = key.mid(i + 1, 2).toUShort(&ok, 16);
            if (ok) {
                out.append(QChar(byte));
                i += 2;
                continue;
            }
        }
        out.append(key.at(i));
    }
    return out;
}

// A value, without the quotes QSettings puts around one with blanks at its ends.
QString unquotedValue(QString value)
{
    value = value.trimmed();
    if (value.size() < 2 || !value.startsWith(QLatin1Char('"')) || !value.endsWith(QLatin1Char('"')))
        return value;
    QString out;
    for (qsizetype i = 1; i + 1 < value.size(); ++i) {
        if (value.at(i) == QLatin1Char('\\') && i + 2 < value.size())
            ++i;
        out.append(value.at(i));
    }
    return out;
}

// [ShareRoots], read from the file's lines: its keys begin with "\\\\", which QSettings
// reads as empty levels of a key and then finds no value for. Every section of that name
// counts; comments and lines without "=" are passed over.
ShareRoots shareRootsIn(const QByteArray& ini)
{
    ShareRoots shares;
    const QString header = QLatin1Char('[') + settings::kShareRoots.section + QLatin1Char(']');
    bool inside = false;
    for (const QByteArray& raw : ini.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inside = line == header;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inside || equals <= 0 || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        shares.set(unescapedKey(line.left(equals).trimmed()), unquotedValue(line.mid(equals + 1)));
    }
    return shares;
}

}  // namespace

DriveTable IniConfig::driveTable() const
{
    DriveTable table = drivesOnly();
    if (QFileInfo(path_).isFile())
        table.setShares(shareRootsIn(readConfiguration(path_)));
    return table;
}

DriveTable IniConfig::drivesOnly() const
{
    requireReadable(path_);
    QSettings s(path_, QSettings::IniFormat);
    DriveTable table;
    s.beginGroup(settings::kDriveRoots.section);
    const QStringList keys = s.childKeys();
    for (const QString& key : keys) {
        if (const auto letter = driveLetter(key))
            table.set(*letter, variantText(s.value(key)));
    }
    s.endGroup();
    if (table.drives().isEmpty())
        return DriveTable::mountedOpticalMedia(QStringLiteral("/proc/self/mounts"), readLimits().fileSize);

    s.beginGroup(settings::kDriveTypes.section);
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
    requireReadable(path_);
    QSettings s(path_, QSettings::IniFormat);
    s.beginGroup(settings::kDriveTypes.section);
    const QStringList keys = s.childKeys();
    for (const QString& key : keys) {
        const auto l = driveLetter(key);
        if (l && *l == letter.toUpper())
            return variantText(s.value(key));
    }
    return {};
}

int IniConfig::testsInFlight() const
{
    return int(wholeNumber(settings::kTestsInFlight).value_or(0));
}

std::chrono::milliseconds IniConfig::lookupTimeout() const
{
    const Setting& timeout = settings::kLookupTimeout;
    bool ok = false;
    const double seconds = text(timeout.path).toDouble(&ok);
    if (!ok || seconds < double(timeout.least) || seconds > double(timeout.most))
        return std::chrono::seconds(*timeout.byDefault);
    return std::chrono::milliseconds(static_cast<qint64>(seconds * 1000));
}

ReadLimits IniConfig::readLimits() const
{
    ReadLimits limits;
    if (const auto megabytes = wholeNumber(settings::kMaxFileSize))
        limits.fileSize = *megabytes * 1024 * 1024;
    if (const auto millions = wholeNumber(settings::kSheetOperations))
        limits.sheetOperations = *millions * 1'000'000;
    return limits;
}

}  // namespace qx::suite
