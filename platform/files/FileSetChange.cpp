/*
 * Applies a set of whole-file content changes as one step, with a journal in its own folder so
 * that a change cut short can be finished or undone later. apply() numbers the change with a new
 * generation, saves a pending list, checks that each file still holds its expected old content,
 * and saves a copy of that old content and the new content under a hidden name beside each file.
 * It then saves the journal, and recover() renames each new content over its file and renames the
 * journal to ".done". last() reads the newest ".done" journal with its old-content copies, and
 * forget() empties the folder.
 */
#include "FileSetChange.h"

#include "SaveFile.h"
#include "platform/Error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace qx {

namespace {

// Journal lines: "kind\t<kind>", then per file "file\t<index>\t<digest>\t<path>\t<new path>"
// (paths percent-encoded), then "end". A pending list has the same file lines, digests
// empty.
constexpr char kJournal[] = ".journal";
// The pending list is saved before any file is written; a journal becomes ".done" once all its
// renames are made, and last() reads the highest such generation.
constexpr char kPending[] = ".pending";
constexpr char kDone[] = ".done";

// index names the old-content copy (see beforeName); digest is the hex SHA-256 of the new content.
struct Entry {
    int index = 0;
    QByteArray digest;
    QString path;
    QString newPath;
};

// complete is set only when an "end" line was read, so a journal cut off before its last line
// counts as unfinished.
struct Journal {
    QString kind;
    std::vector<Entry> entries;
    bool complete = false;
};

// Percent-encoding turns tabs, newlines and slashes into escapes, so each field splits back
// cleanly on tabs; one entry gives "kind\t…\n", one "file\t0\t…" line and "end\n".
QByteArray encodeJournal(const QString& kind, const std::vector<Entry>& entries)
{
    QByteArray text = "kind\t" + kind.toUtf8().toPercentEncoding() + '\n';
    for (const Entry& e : entries) {
        text += "file\t" + QByteArray::number(e.index) + '\t' + e.digest + '\t' + e.path.toUtf8().toPercentEncoding()
            + '\t' + e.newPath.toUtf8().toPercentEncoding() + '\n';
    }
    return text + "end\n";
}

// Unknown lines are ignored; nothing is returned only when the file cannot be opened.
std::optional<Journal> readJournal(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Journal journal;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.value(0) == "kind" && fields.size() == 2) {
            journal.kind = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[1]));
        } else if (fields.value(0) == "file" && fields.size() == 5) {
            journal.entries.push_back({fields[1].toInt(), fields[2],
                                       QString::fromUtf8(QByteArray::fromPercentEncoding(fields[3])),
                                       QString::fromUtf8(QByteArray::fromPercentEncoding(fields[4]))});
        } else if (line == "end") {
            journal.complete = true;
        }
    }
    return journal;
}

void save(const QString& path, const QByteArray& content)
{
    SaveFile file(path);
    file.open();
    file.write(content);
    file.commit();
}

// A rename is made lasting by syncing the folder that holds the names.
void syncFolder(const QString& folder)
{
    // A folder that cannot be opened is left unsynced, and no error is raised.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void renameOver(const QString& from, const QString& to)
{
    // rename() replaces the target in one step, so the file holds either its old or its new
    // content, never a mix.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw fileError(errno == EACCES || errno == EPERM ? err::PermissionDenied : err::DeviceIOError, to);
}

void removeFile(const QString& path)
{
    // A file already gone is not an error, so cleanup can run again after an interrupted run.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        throw fileError(err::PermissionDenied, path);
}

QString beforeName(int generation, int index)
{
    // For example, generation 3 and index 1 give "3-1.before".
    return QStringLiteral("%1-%2.before").arg(generation).arg(index);
}

// The hidden name a new content waits under beside its file.
QString newPathFor(const QString& hostPath, int generation)
{
    // For example, "/data/a.txt" in generation 3 waits as "/data/.a.txt.qx-change-3".
    const QFileInfo info(hostPath);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName()
        + QStringLiteral(".qx-change-%1").arg(generation);
}

int generationOf(const QString& name)
{
    // The number before the first '.' and then the first '-': "3-1.before" and "3.journal" both
    // give 3, and a name without a leading number gives 0.
    return name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('-'), 0, 0).toInt();
}

}  // namespace

FileSetChange::FileSetChange(QString folder) : folder_(std::move(folder)) {}

QString FileSetChange::at(const QString& name) const
{
    return folder_ + QLatin1Char('/') + name;
}

QByteArray FileSetChange::digest(const QByteArray& content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
}

int FileSetChange::nextGeneration() const
{
    // An empty folder gives generation 1, and a new change never reuses an older change's names.
    int highest = 0;
    for (const QString& name : QDir(folder_).entryList(QDir::Files | QDir::Hidden))
        highest = std::max(highest, generationOf(name));
    return highest + 1;
}

void FileSetChange::recover()
{
    const QDir dir(folder_);
    if (!dir.exists())
        return;
    QSet<int> finished;
    for (const QString& name : dir.entryList({QStringLiteral("*") + QLatin1String(kJournal)}, QDir::Files)) {
        const int generation = generationOf(name);
        const std::optional<Journal> journal = readJournal(at(name));
        if (!journal || !journal->complete)
            continue;  // SaveFile never leaves a part: a journal is whole or absent
        QSet<QString> folders;
        for (const Entry& e : journal->entries) {
            // A new content already renamed into place is gone under its hidden name, so running
            // this again skips it instead of failing.
            if (QFileInfo::exists(e.newPath)) {
                renameOver(e.newPath, e.path);
                folders.insert(QFileInfo(e.path).absolutePath());
            }
        }
        for (const QString& folder : folders)
            syncFolder(folder);
        // Renaming the journal to ".done" marks the change as finished and makes it the one last()
        // returns.
        renameOver(at(name), at(QString::number(generation) + QLatin1String(kDone)));
        finished.insert(generation);
    }
    // A change killed before its journal: its new files and copies go, the files were
    // never touched.
    for (const QString& name : dir.entryList({QStringLiteral("*") + QLatin1String(kPending)}, QDir::Files)) {
        const int generation = generationOf(name);
        const bool made =
            finished.contains(generation) || QFileInfo::exists(at(QString::number(generation) + QLatin1String(kDone)));
        if (!made) {
            if (const std::optional<Journal> pending = readJournal(at(name))) {
                for (const Entry& e : pending->entries) {
                    removeFile(e.newPath);
                    removeFile(at(beforeName(generation, e.index)));
                }
            }
        }
        // Each pending list is removed, whether its change was finished or cleaned up.
        removeFile(at(name));
    }
    syncFolder(folder_);
}

void FileSetChange::apply(const QString& kind, const std::vector<Change>& changes)
{
    if (!QDir().mkpath(folder_))
        throw fileError(err::PathNotFound, folder_);
    const int generation = nextGeneration();
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        entries.push_back({static_cast<int>(i), digest(changes[i].after), changes[i].hostPath,
                           newPathFor(changes[i].hostPath, generation)});
    }
    const QString prefix = QString::number(generation);
    // What to clean up should the program be killed before the journal is saved.
    save(at(prefix + QLatin1String(kPending)), encodeJournal(kind, entries));
    try {
        for (std::size_t i = 0; i < changes.size(); ++i) {
            QFile current(changes[i].hostPath);
            // If a file cannot be read or no longer holds the expected old content, the change is
            // refused before any file is replaced.
            if (!current.open(QIODevice::ReadOnly) || current.readAll() != changes[i].before)
                throw fileError(err::PermissionDenied, changes[i].hostPath);
            save(at(beforeName(generation, entries[i].index)), changes[i].before);
            save(entries[i].newPath, changes[i].after);
        }
        // The folder's new copies are synced before the journal is saved; once the journal exists,
        // recover() will complete the change.
        syncFolder(folder_);
        save(at(prefix + QLatin1String(kJournal)), encodeJournal(kind, entries));
    } catch (...) {
        // unlink errors are ignored here, so the first exception is the one rethrown.
        for (const Entry& e : entries) {
            ::unlink(QFile::encodeName(e.newPath).constData());
            ::unlink(QFile::encodeName(at(beforeName(generation, e.index))).constData());
        }
        ::unlink(QFile::encodeName(at(prefix + QLatin1String(kPending))).constData());
        throw;
    }
    // Made: whatever stops this program from here on, recover() finishes it.
    recover();

    // Only the last change is kept for undoing.
    for (const QString& name : QDir(folder_).entryList(QDir::Files | QDir::Hidden)) {
        // Files of earlier generations are removed, which leaves this change's ".done" journal and
        // old-content copies.
        if (generationOf(name) < generation)
            removeFile(at(name));
    }
}

std::optional<FileSetChange::Record> FileSetChange::last() const
{
    int highest = 0;
    for (const QString& name : QDir(folder_).entryList({QStringLiteral("*") + QLatin1String(kDone)}, QDir::Files))
        highest = std::max(highest, generationOf(name));
    // No ".done" journal means there is no change to undo.
    if (highest == 0)
        return std::nullopt;
    const std::optional<Journal> journal = readJournal(at(QString::number(highest) + QLatin1String(kDone)));
    if (!journal || !journal->complete)
        return std::nullopt;
    Record record;
    record.kind = journal->kind;
    for (const Entry& e : journal->entries) {
        QFile before(at(beforeName(highest, e.index)));
        // A missing old-content copy is an error, not a silently partial record.
        if (!before.open(QIODevice::ReadOnly))
            throw fileError(err::FileNotFound, before.fileName());
        // The digest lets a caller tell whether a file still holds what this change wrote.
        record.files.push_back({e.path, before.readAll(), e.digest});
    }
    return record;
}

void FileSetChange::forget()
{
    // Hidden files are removed too, so last() returns nothing afterwards.
    for (const QString& name : QDir(folder_).entryList(QDir::Files | QDir::Hidden))
        removeFile(at(name));
}

}  // namespace qx
