#pragma once

#include "platform/files/DriveTable.h"

#include <QComboBox>
#include <QList>
#include <QString>

namespace qx {

// The drive list of the browse dialog. This machine has no drive letters of its own,
// so its "drives" are the file system root "/", the letters of the suite's drive table
// with the folders they stand for, and the real volumes mounted here. A change of the
// chosen drive, by the user or from code, is announced with change().
class DriveListBox : public QComboBox {
    Q_OBJECT
public:
    struct Entry {
        QString label;     // as the list shows it
        QString root;      // the folder the drive opens at
        QString rootName;  // how the folder list shows that root: "D:\\", "/"; empty: root
    };

    explicit DriveListBox(QWidget* parent = nullptr);

    // Replaces the entries without announcing a change; the first entry is chosen.
    void setEntries(const QList<Entry>& entries);
    // Adds entries at the end without announcing a change.
    void addEntries(const QList<Entry>& entries);
    QString rootAt(int index) const;
    // How the folder list shows the root of an entry ("D:\\" for a lettered drive).
    QString rootNameAt(int index) const;

    // The root of the chosen drive. Raises 68 (device unavailable) when that folder
    // does not exist or cannot be listed, as a drive without its medium would.
    QString drive() const;

    // The entry whose root holds the folder most closely ("/" at worst); -1 when empty.
    int indexFor(const QString& folder) const;
    // Chooses an entry without announcing a change (the lists' start position).
    void selectQuietly(int index);

    // "/" and the real mounted volumes (pseudo file systems left out).
    static QList<Entry> machineDrives();
    // "D: [/media/cdrom0]" for each letter of the table.
    static QList<Entry> tableDrives(const DriveTable& table);

signals:
    void change();
};

}  // namespace qx
