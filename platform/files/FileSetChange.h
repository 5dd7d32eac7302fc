#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace qx {

// Replaces the contents of several files as one change: every file or none, also when the
// program is killed at any moment, and keeps what it replaced so that the change can be
// undone later.
//
// The change is journalled in a folder of its own (`folder`). Each new content is first
// written, whole and synced, beside its file under a hidden name, each old content copied
// into the folder; then a journal naming them all is saved (SaveFile): the change is made
// from that moment on. The new files are then renamed over the old ones and the journal
// becomes the change's record. A program killed before the journal was saved changed no
// file; one killed after it is finished by the next recover(), which every user of the
// folder calls first (under the lock that guards the files).
class FileSetChange {
public:
    struct Change {
        QString hostPath;
        QByteArray before;  // what the file holds now, as the caller read it
        QByteArray after;
    };
    // The last change kept: its kind, and per file its path, its content before and a
    // digest of its content after.
    struct Record {
        QString kind;
        struct File {
            QString hostPath;
            QByteArray before;
            QByteArray afterDigest;
        };
        std::vector<File> files;
    };

    explicit FileSetChange(QString folder);

    // Finishes a change whose journal was saved, drops what a change killed before it left.
    // Raises (57, 70...) when a file cannot be renamed or removed.
    void recover();
    // Makes the change. Raises, changing no file, when anything before the journal fails;
    // a file that no longer holds `before` is refused (a fileError 70 naming it).
    void apply(const QString& kind, const std::vector<Change>& changes);
    // The record of the last change; nothing when none is kept.
    std::optional<Record> last() const;
    // Drops every record.
    void forget();

    static QByteArray digest(const QByteArray& content);

private:
    int nextGeneration() const;
    QString at(const QString& name) const;

    QString folder_;
};

}  // namespace qx
