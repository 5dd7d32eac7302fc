/*
 * Plans, applies and undoes rewrites of favourite references across the favourites files. plan()
 * turns found moves into Changes through ReferenceRewrite. apply() and undo() each take the
 * favourites lock, let FileSetChange first recover any interrupted change in the record folder,
 * and then hand it the files' before and after bytes to write as one change. apply() records its
 * change as kind "repair"; undo() accepts only a last record of that kind and records its own as
 * "undo".
 */
#include "FavoritesRepair.h"

#include "FavoritesFileEdit.h"
#include "ReferenceRewrite.h"
#include "platform/Error.h"
#include "platform/files/FileSetChange.h"
#include "suite/FavoritesLock.h"
#include "suite/SuiteFactory.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>

namespace qx::repair {

namespace {

// These strings tag records in the FileSetChange journal; undo() checks the last record against
// kRepairKind.
const QString kRepairKind = QStringLiteral("repair");
const QString kUndoKind = QStringLiteral("undo");

QByteArray readWhole(const QString& path)
{
    QFile file(path);
    // A missing file and a file that exists but cannot be opened raise different errors.
    if (!file.open(QIODevice::ReadOnly))
        throw fileError(QFileInfo::exists(path) ? err::PermissionDenied : err::FileNotFound, path);
    return file.readAll();
}

}  // namespace

FavoritesRepair::FavoritesRepair(QString favoritesFolder) : folder_(std::move(favoritesFolder)) {}

QString FavoritesRepair::recordFolder() const
{
    return folder_ + QStringLiteral("/.qx-repair");
}

std::vector<FavoritesRepair::Change> FavoritesRepair::plan(const std::vector<CVerifyUserFav::FoundMove>& moves,
                                                           bool low, QStringList& skipped)
{
    std::vector<Change> changes;
    for (const CVerifyUserFav::FoundMove& move : moves) {
        // Moves not marked high are skipped unless `low` is set.
        if (!move.high && !low)
            continue;
        const std::optional<QString> rewritten = ReferenceRewrite::rewrite(move.reference, move.oldPath, move.newPath);
        if (!rewritten) {
            skipped << QStringLiteral("%1: %2 cannot be rewritten in its form").arg(move.location, move.reference);
            continue;
        }
        changes.push_back({move.location, move.favoritesFile, move.reference, *rewritten});
    }
    return changes;
}

void FavoritesRepair::recover()
{
    const suite::FavoritesLock lock(folder_, suite::favoritesLockWait());
    FileSetChange(recordFolder()).recover();
}

std::vector<FavoritesRepair::Change> FavoritesRepair::apply(const std::vector<Change>& changes, bool dryRun)
{
    const suite::FavoritesLock lock(folder_, suite::favoritesLockWait());
    FileSetChange set(recordFolder());
    // Any change left by a killed run is finished or dropped before files are read, so the bytes
    // read are those on disk after it.
    set.recover();

    // One edit per file, in the order the files first come.
    std::vector<QString> order;
    // Each file is read and parsed once. Its original bytes are kept beside the edit, both to
    // compare against and to record for undo.
    std::map<QString, std::pair<QByteArray, FavoritesFileEdit>> edits;
    std::vector<Change> made;
    for (const Change& change : changes) {
        auto edit = edits.find(change.file);
        if (edit == edits.end()) {
            const QByteArray bytes = readWhole(change.file);
            edit = edits.emplace(change.file, std::pair(bytes, FavoritesFileEdit(bytes))).first;
            order.push_back(change.file);
            // An uneditable file stops the whole apply before anything is written.
            if (!edit->second.second.editable())
                throw errorBecause(err::PermissionDenied,
                                   QStringLiteral("%1: %2").arg(change.file, edit->second.second.why()));
        }
        // The same reference twice in a file is one edit that changed both.
        if (edit->second.second.replace(change.oldReference, change.newReference) > 0
            || std::any_of(made.begin(), made.end(), [&](const Change& m) {
                   // A second Change for a reference already replaced finds nothing left to
                   // replace. It still counts as made, because an earlier Change for the same file
                   // and reference was made.
                   return m.file == change.file && m.oldReference == change.oldReference;
               }))
            made.push_back(change);
    }
    // A dry run has already edited in memory, so it reports exactly the changes a real run would
    // make, while writing nothing.
    if (dryRun)
        return made;
    std::vector<FileSetChange::Change> files;
    for (const QString& file : order) {
        const auto& [before, edit] = edits.at(file);
        const QByteArray after = edit.bytes();
        // Files whose bytes come back identical are left out of the change set.
        if (after != before)
            files.push_back({file, before, after});
    }
    // Nothing is recorded when no file changed, so undo() still finds the record that was last
    // before.
    if (!files.empty())
        set.apply(kRepairKind, files);
    return made;
}

QStringList FavoritesRepair::undo()
{
    const suite::FavoritesLock lock(folder_, suite::favoritesLockWait());
    FileSetChange set(recordFolder());
    set.recover();
    const std::optional<FileSetChange::Record> last = set.last();
    // Only the most recent record can be undone, and only if it is a repair, so a second undo in a
    // row raises.
    if (!last || last->kind != kRepairKind)
        throw errorBecause(err::FileNotFound, QStringLiteral("there is no repair to undo"));
    std::vector<FileSetChange::Change> files;
    QStringList restored;
    for (const FileSetChange::Record::File& file : last->files) {
        const QByteArray now = readWhole(file.hostPath);
        // Every file must still hold exactly what the repair wrote. All files are checked before
        // anything is applied, so one changed file leaves all of them untouched.
        if (FileSetChange::digest(now) != file.afterDigest)
            throw errorBecause(err::PermissionDenied,
                               QStringLiteral("%1 changed after the repair; nothing was put back").arg(file.hostPath));
        // The repair's before bytes go over the current ones, and this is itself journalled as one
        // change.
        files.push_back({file.hostPath, now, file.before});
        restored << file.hostPath;
    }
    set.apply(kUndoKind, files);
    return restored;
}

}  // namespace qx::repair
