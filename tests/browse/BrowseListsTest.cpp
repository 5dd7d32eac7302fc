#include "browse/DirListBox.h"
#include "browse/DriveListBox.h"
#include "browse/FileListBox.h"
#include "platform/Error.h"
#include "support/TempDir.h"
#include "support/WidgetTest.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace qx::test {
namespace {

class BrowseListsTest : public WidgetTest {
protected:
    TempDir tmp_;
};

// Hidden files (a leading dot on this platform), sub-folders and system entries such as
// pipes never reach the file list: the validity check sees only the folder's own files.
TEST_F(BrowseListsTest, FileListHoldsOnlyTheFolderOwnVisibleFiles)
{
    tmp_.write(QStringLiteral("b.txt"), "x");
    tmp_.write(QStringLiteral("A.txt"), "x");
    tmp_.write(QStringLiteral(".qx_selection.xml"), "x");
    tmp_.write(QStringLiteral("Docs/qx_selection.xml"), "x");
    ASSERT_EQ(::mkfifo(QFile::encodeName(tmp_.file(QStringLiteral("pipe"))).constData(), 0600), 0);

    FileListBox list;
    QSignalSpy changes(&list, &FileListBox::pathChange);
    list.setPath(tmp_.path());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(list.path(), QDir::cleanPath(tmp_.path()));
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.entry(0), QStringLiteral("A.txt"));
    EXPECT_EQ(list.entry(1), QStringLiteral("b.txt"));
    EXPECT_THROW(list.entry(2), Error);

    list.setPath(tmp_.path());  // the same folder: read again, no change announced
    EXPECT_EQ(changes.count(), 1);
    try {
        list.setPath(tmp_.file(QStringLiteral("nowhere")));
        ADD_FAILURE() << "no error for a missing folder";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), 76);
    }
    EXPECT_EQ(list.path(), QDir::cleanPath(tmp_.path()));
}

// A screen reader is told the file list's entries by name, as shown only while the list
// is shown and the entry lies in its visible part: the browse dialog's list, never shown,
// reports every entry hidden.
TEST_F(BrowseListsTest, TheFileListsEntriesAreHiddenToScreenReadersWhileTheListIs)
{
    for (int i = 0; i < 30; ++i)
        tmp_.write(QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0')), "x");
    QWidget form;
    form.resize(300, 300);
    auto* list = new FileListBox(&form);
    list->setGeometry(10, 10, 200, 80);
    list->setPath(tmp_.path());
    list->hide();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::List);
    ASSERT_EQ(iface->childCount(), 30);
    const auto entry = [&](int row) { return iface->child(row); };
    EXPECT_EQ(entry(0)->role(), QAccessible::ListItem);
    EXPECT_EQ(entry(0)->text(QAccessible::Name), QStringLiteral("f00.txt"));
    EXPECT_EQ(iface->indexOfChild(entry(7)), 7);
    EXPECT_TRUE(iface->state().invisible);
    for (const int row : {0, 29})
        EXPECT_TRUE(entry(row)->state().invisible) << row;

    list->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }));
    EXPECT_FALSE(entry(0)->state().invisible);
    EXPECT_TRUE(entry(0)->rect().intersects(QRect(list->mapToGlobal(QPoint(0, 0)), list->size())));
    EXPECT_TRUE(entry(29)->state().invisible);  // below the visible part
}

TEST_F(BrowseListsTest, DriveListOffersRootTableLettersAndNoPseudoFileSystems)
{
    DriveTable table;
    table.set(QLatin1Char('E'), tmp_.path());
    table.set(QLatin1Char('D'), tmp_.file(QStringLiteral("missing")));

    DriveListBox list;
    list.setEntries(DriveListBox::machineDrives());
    list.addEntries(DriveListBox::tableDrives(table));
    EXPECT_EQ(list.itemText(0), QStringLiteral("/"));
    for (int i = 0; i < list.count(); ++i) {
        SCOPED_TRACE(list.itemText(i).toStdString());
        for (const char* pseudo : {"/proc", "/sys", "/dev", "/run"})
            EXPECT_FALSE(list.rootAt(i).startsWith(QLatin1String(pseudo)));
    }
    const int d = list.findText(QStringLiteral("D: ["), Qt::MatchStartsWith);
    const int e = list.findText(QStringLiteral("E: ["), Qt::MatchStartsWith);
    ASSERT_GE(d, 0);
    ASSERT_GE(e, 0);
    EXPECT_LT(d, e);
    EXPECT_EQ(list.rootAt(e), QDir::cleanPath(tmp_.path()));

    // The folder's drive is the entry that holds it most closely.
    EXPECT_EQ(list.indexFor(tmp_.file(QStringLiteral("sub/deeper"))), e);
    EXPECT_EQ(list.rootAt(list.indexFor(QStringLiteral("/"))), QStringLiteral("/"));

    QSignalSpy changes(&list, &DriveListBox::change);
    list.selectQuietly(e);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(list.drive(), QDir::cleanPath(tmp_.path()));
    list.setCurrentIndex(d);
    EXPECT_EQ(changes.count(), 1);
    try {
        list.drive();
        ADD_FAILURE() << "no error for a drive without its folder";
    } catch (const Error& err) {
        EXPECT_EQ(err.number(), 68);
    }
}

// Typing in the folder list moves the highlight to the next folder whose name starts with
// what was typed (the names are drawn indented); it opens nothing.
TEST_F(BrowseListsTest, TypingInTheFolderListJumpsToTheFolderByItsName)
{
    for (const char* name : {"alpha", "Beta", "bravo", "charlie"})
        tmp_.mkdir(QLatin1String(name));
    DirListBox list;
    list.setPath(tmp_.path());
    list.show();
    list.setFocus();
    QSignalSpy changes(&list, &DirListBox::change);
    const auto highlighted = [&] { return QFileInfo(list.entryPath(list.currentRow())).fileName(); };

    struct Step {
        const char* typed;
        bool pause;  // typed after the keyboard's search interval
        const char* highlighted;
    };
    const Step steps[] = {
        {"b", true, "Beta"},     // case does not matter
        {"b", false, "bravo"},   // the same letter again: the next one
        {"c", true, "charlie"},  // another letter after a pause: a new search
        {"bra", true, "bravo"},  // more letters narrow it down
        {"a", true, "alpha"},    // from the last folder round to the first
        {"x", true, "alpha"},    // no match: the highlight stays
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed);
        if (step.pause)
            QTest::qWait(QApplication::keyboardInputInterval() + 50);
        QTest::keyClicks(&list, QLatin1String(step.typed));
        EXPECT_EQ(highlighted(), QLatin1String(step.highlighted));
    }
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(list.path(), QDir::cleanPath(tmp_.path()));
}

// Each entry is drawn indented by its depth, its folder icon with it; the name itself
// holds no indent.
TEST_F(BrowseListsTest, FolderListIndentsIconsWithTheirNames)
{
    tmp_.mkdir(QStringLiteral("a/b/c"));
    DirListBox list;
    list.setDrive(tmp_.path(), QStringLiteral("T:"));
    list.setPath(tmp_.file(QStringLiteral("a/b")));
    list.resize(300, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_EQ(list.count(), 4);  // T:, a, b (current), c
    EXPECT_EQ(list.item(1)->text(), QStringLiteral("a"));
    EXPECT_EQ(list.item(3)->text(), QStringLiteral("c"));

    const QImage image = list.viewport()->grab().toImage();
    // The left-most pixel drawn in a row: the icon's edge.
    const auto firstDrawn = [&](int row) {
        const QRect rect = list.visualItemRect(list.item(row));
        const QRgb blank = image.pixel(rect.right() - 1, rect.center().y());
        for (int x = rect.left(); x < rect.right(); ++x) {
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                if (image.pixel(x, y) != blank)
                    return x;
            }
        }
        return -1;
    };
    // The current row is highlighted across its width: only the others are compared.
    const int root = firstDrawn(0), child = firstDrawn(1), grandchild = firstDrawn(3);
    EXPECT_GE(root, 0);
    EXPECT_GT(child, root);
    EXPECT_GT(grandchild, child);
}

}  // namespace
}  // namespace qx::test
