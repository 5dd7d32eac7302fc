#include "IniConfig.h"

#include "SettingsSnapshot.h"
#include "platform/Error.h"

#include "platform/files/FileStamp.h"
#include "platform/files/FileSystem.h"
#include "platform/files/SaveFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariant>

#include <mutex>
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

// The values read from each configuration file, for as long as the file stays the same.
// Components are created for every call and read a value or two each: without this, a
// verification run parsed the file anew for every target. One stat() per read checks
// that another process (or another component) has not changed it since. QSettings itself
// takes a file as unchanged while its size and the millisecond of its modification time
// stay, so this is never staler than reading through it each time.
class ValueCache {
public:
    static ValueCache& instance()
    {
        static ValueCache cache;
        return cache;
    }

    // The value of `key` in `path`, read through `read` when not known for this version.
    // Derived values (worked out from others) are kept apart from the file's keys.
    template <class Read>
    std::optional<QString> value(const QString& path, const QString& key, Read read, bool derived = false)
    {
        // Asked for every target of a run: one look under the lock, the file's name
        // encoded once rather than for every read.
        QByteArray encoded;
        FileStamp known;
        std::optional<std::optional<QString>> cached;
        const quint64 snapshot = SettingsSnapshot::current();
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            const auto file = files_.constFind(path);
            if (file != files_.cend()) {
                encoded = file->encodedPath;
                known = file->stamp;
                const auto& values = derived ? file->derivedValues : file->values;
                const auto found = values.constFind(key);
                if (found != values.cend())
                    cached = *found;
                if (cached && snapshot != 0 && file->lookedAtIn == snapshot)
                    return *cached;
            } else {
                encoded = QFile::encodeName(path);
            }
        }
        const FileStamp stamp = FileStamp::of(encoded);
        if (cached && stamp == known) {
            const std::lock_guard<std::mutex> lock(mutex_);
            const auto file = files_.find(path);
            if (file != files_.end() && file->stamp == stamp)
                file->lookedAtIn = snapshot;
            return *cached;
        }
        // Read after the stamp was taken: the value is at least as new as the stamp, so
        // a change in between shows up as a new stamp at the next read.
        requireReadable(path, stamp);
        std::optional<QString> result = read();
        const std::lock_guard<std::mutex> lock(mutex_);
        auto file = files_.find(path);
        if (file == files_.end()) {
            if (files_.size() >= kMaxFiles)
                files_.clear();
            file = files_.insert(path, File{encoded, stamp, {}, {}, snapshot});
        } else if (!(file->stamp == stamp)) {
            *file = File{encoded, stamp, {}, {}, snapshot};
        }
        (derived ? file->derivedValues : file->values).insert(key, result);
        return result;
    }

    void forget(const QString& path)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        files_.remove(path);
    }

private:
    struct File {
        QByteArray encodedPath;
        FileStamp stamp;
        QHash<QString, std::optional<QString>> values;
        QHash<QString, std::optional<QString>> derivedValues;
        quint64 lookedAtIn = 0;  // the settings snapshot its stamp was last looked at in
    };
    static constexpr qsizetype kMaxFiles = 16;

    std::mutex mutex_;
    QHash<QString, File> files_;
};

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

QString withTrailingSeparator(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

std::optional<QString> IniConfig::value(const QString& key) const
{
    return ValueCache::instance().value(path_, key, [&]() -> std::optional<QString> {
        const QSettings s(path_, QSettings::IniFormat);
        const QVariant v = s.value(key);
        if (!v.isValid())
            return std::nullopt;
        return variantText(v);
    });
}

void IniConfig::setValues(const QList<QPair<QString, QString>>& values) const
{
    // Our own write changes the file's stamp too; forgetting it at once also covers a
    // write that fails half-way.
    ValueCache::instance().forget(path_);
    const auto forgetAgain = qScopeGuard([this] { ValueCache::instance().forget(path_); });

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
    // Asked for every "FullLink" target of a run (which server is in use): cached with
    // the values, under a name no key can have (keys hold no line break).
    const QString cacheKey = QLatin1Char('\n') + section + QLatin1Char('\n') + key;
    return ValueCache::instance().value(path_, cacheKey, [&]() -> std::optional<QString> {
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
    });
}

QString IniConfig::derived(const QString& name, const std::function<QString()>& compute) const
{
    // The values `compute` reads are read after this file's stamp was taken, so the
    // result is at least as new as the stamp it is kept under.
    return ValueCache::instance()
        .value(
            path_, name, [&]() -> std::optional<QString> { return compute(); }, true)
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
        return withTrailingSeparator(*configured);
    return QString(settings::kFavoritesLocation.absent).replace(QStringLiteral("$XDG_DATA_HOME"), dataHome());
}

DriveTable IniConfig::driveTable() const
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
