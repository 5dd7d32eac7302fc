#pragma once

#include "browse/DirListBox.h"
#include "browse/DriveListBox.h"
#include "browse/FileListBox.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace qx::test {

// The browse dialog's controls, found by their names as a user finds them by sight.
struct BrowseControls {
    explicit BrowseControls(QDialog& d)
        : drive(d.findChild<DriveListBox*>(QStringLiteral("dlbDrive"))),
          dir(d.findChild<DirListBox*>(QStringLiteral("dlbDir"))),
          file(d.findChild<FileListBox*>(QStringLiteral("flbFile"))),
          valid(d.findChild<QLabel*>(QStringLiteral("txtValid"))),
          ok(d.findChild<QPushButton*>(QStringLiteral("cmdOK"))),
          cancel(d.findChild<QPushButton*>(QStringLiteral("cmdCancel"))),
          more(d.findChild<QPushButton*>(QStringLiteral("cmdMore")))
    {
    }
    DriveListBox* drive;
    DirListBox* dir;
    FileListBox* file;
    QLabel* valid;
    QPushButton* ok;
    QPushButton* cancel;
    QPushButton* more;
};

inline void doubleClickRow(DirListBox* list, int row)
{
    ASSERT_GE(row, 0) << "folder not listed";
    QListWidgetItem* entry = list->item(row);
    list->scrollToItem(entry);
    const QPoint at = list->visualItemRect(entry).center();
    // A real double-click: press and release, then the second press that the window
    // system reports as a double-click (QTest sends only that last event by itself).
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
}

// Opens a folder the list shows (a sub-folder or an ancestor) by double-clicking it.
inline void openFolder(DirListBox* list, const QString& folder)
{
    doubleClickRow(list, list->rowOf(folder));
}

}  // namespace qx::test
