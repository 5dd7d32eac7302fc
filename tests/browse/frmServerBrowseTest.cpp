#include "BrowseTestSupport.h"

#include "browse/frmBrowseHelp.h"
#include "browse/frmServerBrowse.h"
#include "support/ExecCloseHelper.h"
#include "support/FakeSuite.h"
#include "support/Permissions.h"
#include "support/Placement.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempDir.h"
#include "support/WidgetTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>

namespace qx::test {
namespace {

const QString kValid = QStringLiteral("Valid");
const QString kInvalid = QStringLiteral("Invalid");

class ServerBrowseTest : public WidgetTest {
protected:
    void SetUp() override
    {
        previousFolder_ = QDir::currentPath();
        root_ = QDir(tmp_.path()).canonicalPath();
        QDir::setCurrent(root_);
    }
    void TearDown() override
    {
        QDir::setCurrent(previousFolder_);
        WidgetTest::TearDown();
    }

    QString at(const QString& relative) const { return root_ + QLatin1Char('/') + relative; }
    QString mkdir(const QString& relative) const { return QDir::cleanPath(tmp_.mkdir(relative)); }
    void marker(const QString& folder, const QString& name = QStringLiteral("qx_selection.xml")) const
    {
        tmp_.write(folder + QLatin1Char('/') + name, "<QX/>");
    }

    // What an opening left: whether the steps left the dialog open (the helper then
    // closed it as a window close would), and what the dialog answered.
    struct Run {
        bool leftOpen = false;
        frmServerBrowse::Result result;
    };
    // Opens the dialog and runs the steps while it is shown.
    Run runDialog(frmServerBrowse& dialog, const std::function<void(frmServerBrowse&, BrowseControls&)>& steps)
    {
        ExecCloseHelper helper;
        helper.start([&](QWidget*) {
            BrowseControls c(dialog);
            shown_ = &dialog;
            steps(dialog, c);
            shown_ = nullptr;
        });
        Run run;
        run.result = dialog.showModal();
        EXPECT_TRUE(helper.ran());
        run.leftOpen = helper.leftOpen();
        return run;
    }
    Run runDialog(const std::function<void(frmServerBrowse&, BrowseControls&)>& steps)
    {
        frmServerBrowse dialog(boxes_, errMsg_);
        return runDialog(dialog, steps);
    }

    // The state shown and the one the dialog would answer with agree.
    void expectState(const BrowseControls& c, bool valid) const
    {
        EXPECT_EQ(c.valid->text(), valid ? kValid : kInvalid);
        EXPECT_EQ(c.ok->isEnabled(), valid);
        ASSERT_NE(shown_, nullptr);
        EXPECT_EQ(shown_->locationValid(), valid);
    }

    std::shared_ptr<FakeSuiteState> suite_ = std::make_shared<FakeSuiteState>();
    suite::ScopedFactory factory_{fakeFactory(suite_)};
    ScriptedMessageBoxes boxes_;
    QString errMsg_;
    const frmServerBrowse* shown_ = nullptr;  // the dialog whose steps run
    TempDir tmp_;
    QString root_;
    QString previousFolder_;
};

TEST_F(ServerBrowseTest, FolderIsValidOnlyWithTheMarkerFileDirectlyInIt)
{
    struct Case {
        const char* name;
        QStringList files;    // relative to the folder opened
        QStringList folders;  // relative to the folder opened
        bool valid;
    };
    const Case cases[] = {
        {"lower case", {"qx_selection.xml"}, {}, true},
        {"mixed case", {"QX_Selection.Xml"}, {}, true},
        {"upper case", {"QX_SELECTION.XML"}, {}, true},
        {"among other files", {"a.txt", "qx_selection.xml", "zz.htm"}, {}, true},
        {"only in a sub-folder", {"Docs/qx_selection.xml"}, {}, false},
        {"empty folder", {}, {}, false},
        {"hidden by a leading dot", {".qx_selection.xml"}, {}, false},
        {"names that only look alike", {"qx_selection.xml.bak", "qx_selection.xm", "qx_selection"}, {}, false},
        {"a folder named like the marker", {}, {"qx_selection.xml"}, false},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QString folder = QStringLiteral("case%1").arg(n++);
        mkdir(folder);
        for (const QString& f : k.files)
            tmp_.write(folder + QLatin1Char('/') + f, "x");
        for (const QString& d : k.folders)
            mkdir(folder + QLatin1Char('/') + d);

        runDialog([&](frmServerBrowse&, BrowseControls& c) {
            expectState(c, false);
            openFolder(c.dir, at(folder));
            EXPECT_EQ(c.dir->path(), at(folder));
            EXPECT_EQ(c.file->path(), at(folder));
            expectState(c, k.valid);
            QTest::mouseClick(c.cancel, Qt::LeftButton);
        });
    }
    EXPECT_TRUE(boxes_.boxes().isEmpty());
}

// The start folder is not checked at loading; moving away and back checks it, and every
// move re-checks in either direction. The same dialog opened again starts afresh.
TEST_F(ServerBrowseTest, OpeningIsInvalidUntilTheUserMoves)
{
    marker(QStringLiteral("."));
    const QString sub = mkdir(QStringLiteral("sub"));
    const QString inner = mkdir(QStringLiteral("sub/inner"));
    marker(QStringLiteral("sub/inner"));

    // An earlier use of the same dialog accepted a location.
    frmServerBrowse dialog(boxes_, errMsg_);
    const Run earlier = runDialog(dialog, [&](frmServerBrowse&, BrowseControls& c) {
        openFolder(c.dir, sub);
        openFolder(c.dir, inner);
        QTest::mouseClick(c.ok, Qt::LeftButton);
    });
    ASSERT_TRUE(earlier.result.locationValid);
    ASSERT_EQ(earlier.result.serverPath, inner);

    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        const Run run = runDialog(dialog, [&](frmServerBrowse&, BrowseControls& c) {
            EXPECT_EQ(c.dir->path(), root_);
            EXPECT_EQ(c.file->path(), root_);
            EXPECT_TRUE(c.file->isHidden());
            expectState(c, false);

            openFolder(c.dir, sub);
            expectState(c, false);
            openFolder(c.dir, root_);  // back: now checked
            expectState(c, true);
            openFolder(c.dir, sub);  // valid -> invalid
            expectState(c, false);
            openFolder(c.dir, inner);
            expectState(c, true);
            QTest::keyClick(&*c.dir, Qt::Key_Escape);  // Esc from a Valid folder
        });
        EXPECT_FALSE(run.result.locationValid);
        EXPECT_TRUE(run.result.serverPath.isEmpty());
    }
}

TEST_F(ServerBrowseTest, OnlyOkConfirmsAndSetsTheServerPath)
{
    mkdir(QStringLiteral("srv"));
    marker(QStringLiteral("srv"));
    using Close = std::function<void(frmServerBrowse&, BrowseControls&)>;
    struct Case {
        const char* name;
        Close close;
        bool confirmed;
        bool leftOpen;
    };
    const Case cases[] = {
        {"OK", [](frmServerBrowse&, BrowseControls& c) { QTest::mouseClick(c.ok, Qt::LeftButton); }, true, false},
        {"Cancel", [](frmServerBrowse&, BrowseControls& c) { QTest::mouseClick(c.cancel, Qt::LeftButton); }, false,
         false},
        {"Esc", [](frmServerBrowse& d, BrowseControls&) { QTest::keyClick(&d, Qt::Key_Escape); }, false, false},
        {"window close", [](frmServerBrowse& d, BrowseControls&) { d.close(); }, false, false},
        // Enter presses the focused button, as Space does.
        {"Enter on OK",
         [](frmServerBrowse&, BrowseControls& c) {
             c.ok->setFocus();
             QTest::keyClick(c.ok, Qt::Key_Return);
         },
         true, false},
        {"Enter on Cancel",
         [](frmServerBrowse&, BrowseControls& c) {
             c.cancel->setFocus();
             QTest::keyClick(c.cancel, Qt::Key_Enter);
         },
         false, false},
        // No default button: Enter anywhere else confirms nothing.
        {"Enter in the drive list",
         [](frmServerBrowse&, BrowseControls& c) {
             c.drive->setFocus();
             QTest::keyClick(c.drive, Qt::Key_Return);
         },
         false, true},
        {"Enter in the folder list",
         [](frmServerBrowse& d, BrowseControls& c) {
             c.dir->setFocus();
             QTest::keyClick(&*c.dir, Qt::Key_Enter);
             QTest::keyClick(&d, Qt::Key_Return);
         },
         false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Run run = runDialog([&](frmServerBrowse& d, BrowseControls& c) {
            openFolder(c.dir, at(QStringLiteral("srv")));
            expectState(c, true);
            k.close(d, c);
        });
        EXPECT_EQ(run.leftOpen, k.leftOpen);
        EXPECT_EQ(run.result.locationValid, k.confirmed);
        EXPECT_EQ(run.result.serverPath, k.confirmed ? at(QStringLiteral("srv")) : QString());
    }
    EXPECT_TRUE(boxes_.boxes().isEmpty());
}

TEST_F(ServerBrowseTest, HighlightDoesNotOpenDoubleClickAndEnterDo)
{
    mkdir(QStringLiteral("a"));
    mkdir(QStringLiteral("b"));
    marker(QStringLiteral("a"));
    marker(QStringLiteral("b"));
    runDialog([&](frmServerBrowse&, BrowseControls& c) {
        const int rowA = c.dir->rowOf(at(QStringLiteral("a")));
        ASSERT_GE(rowA, 0);
        QTest::mouseClick(c.dir->viewport(), Qt::LeftButton, {}, c.dir->visualItemRect(c.dir->item(rowA)).center());
        EXPECT_EQ(c.dir->currentRow(), rowA);
        EXPECT_EQ(c.dir->path(), root_);
        QTest::keyClick(&*c.dir, Qt::Key_Down);  // highlight moves to "b"
        EXPECT_EQ(c.dir->path(), root_);
        EXPECT_EQ(c.file->path(), root_);
        expectState(c, false);

        QTest::keyClick(&*c.dir, Qt::Key_Return);  // opens the highlighted "b"
        EXPECT_EQ(c.dir->path(), at(QStringLiteral("b")));
        expectState(c, true);

        openFolder(c.dir, root_);  // an ancestor
        EXPECT_EQ(c.dir->path(), root_);
        expectState(c, false);
        QTest::mouseClick(c.cancel, Qt::LeftButton);
    });
}

// The drive list offers "/" and the suite's drive letters; a letter opens at its root.
// A drive that cannot be read shows the description alone and keeps the folder shown.
TEST_F(ServerBrowseTest, DrivesOpenAtTheirRootAndAnUnreadableDriveKeepsTheFolder)
{
    mkdir(QStringLiteral("srv"));
    marker(QStringLiteral("srv"));
    const QString cd = mkdir(QStringLiteral("cd"));
    suite_->drives.set(QLatin1Char('D'), at(QStringLiteral("missing")));
    suite_->drives.set(QLatin1Char('E'), cd + QLatin1Char('/'));  // root given with a separator

    const Run run = runDialog([&](frmServerBrowse&, BrowseControls& c) {
        EXPECT_EQ(c.drive->itemText(0), QStringLiteral("/"));
        const int d = c.drive->findText(QStringLiteral("D: ["), Qt::MatchStartsWith);
        const int e = c.drive->findText(QStringLiteral("E: ["), Qt::MatchStartsWith);
        ASSERT_GE(d, 0);
        ASSERT_GE(e, 0);

        openFolder(c.dir, at(QStringLiteral("srv")));
        expectState(c, true);
        c.drive->setCurrentIndex(d);
        ASSERT_EQ(boxes_.boxes().size(), 1);
        const auto& box = boxes_.boxes().first();
        EXPECT_EQ(box.title, QStringLiteral("frmServerBrowse dlbDrive_Change"));
        EXPECT_EQ(box.text, QStringLiteral("Device unavailable"));
        EXPECT_EQ(box.icon, BoxIcon::Information);
        EXPECT_EQ(box.buttons, BoxButtons::Ok);
        EXPECT_EQ(errMsg_, QStringLiteral("Device unavailable"));
        EXPECT_EQ(c.drive->currentIndex(), d);
        EXPECT_EQ(c.dir->path(), at(QStringLiteral("srv")));
        EXPECT_EQ(c.file->path(), at(QStringLiteral("srv")));
        expectState(c, true);

        c.drive->setCurrentIndex(e);
        EXPECT_EQ(c.dir->path(), cd);
        expectState(c, false);
        marker(QStringLiteral("cd"));
        c.drive->setCurrentIndex(0);
        EXPECT_EQ(c.dir->path(), QStringLiteral("/"));
        c.drive->setCurrentIndex(e);
        expectState(c, true);
        QTest::mouseClick(c.ok, Qt::LeftButton);
    });
    EXPECT_EQ(run.result.serverPath, cd);
    EXPECT_TRUE(run.result.locationValid);
}

// A drive of the suite's table opens the folder list at its root, shown by the drive's
// name; nothing above the root is listed, so moving up stops there. The folder list's
// paths stay the folders of this machine.
TEST_F(ServerBrowseTest, AChosenDriveTopsTheFolderListWithItsRoot)
{
    const QString cd = mkdir(QStringLiteral("cd"));
    const QString docs = mkdir(QStringLiteral("cd/Corvane/QX_Server/Docs"));
    marker(QStringLiteral("cd/Corvane/QX_Server/Docs"));
    suite_->drives.set(QLatin1Char('D'), cd);
    const auto names = [](const DirListBox* list) {
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->item(i)->text().trimmed();
        return shown;
    };
    const auto expectNothingAbove = [&](const DirListBox* list) {
        for (int i = 0; i < list->count(); ++i) {
            const QString path = list->entryPath(i);
            EXPECT_TRUE(path == cd || path.startsWith(cd + QLatin1Char('/'))) << path.toStdString();
        }
    };
    runDialog([&](frmServerBrowse&, BrowseControls& c) {
        c.drive->setCurrentIndex(c.drive->findText(QStringLiteral("D: ["), Qt::MatchStartsWith));
        EXPECT_EQ(c.dir->path(), cd);
        EXPECT_EQ(names(c.dir), QStringList({"D:\\", "Corvane"}));
        expectNothingAbove(c.dir);

        openFolder(c.dir, cd + QStringLiteral("/Corvane"));
        openFolder(c.dir, cd + QStringLiteral("/Corvane/QX_Server"));
        openFolder(c.dir, docs);
        EXPECT_EQ(names(c.dir), QStringList({"D:\\", "Corvane", "QX_Server", "Docs"}));
        expectNothingAbove(c.dir);
        expectState(c, true);

        // Up to the drive's root, and no further: its entry is the first.
        doubleClickRow(c.dir, 0);
        EXPECT_EQ(c.dir->path(), cd);
        EXPECT_EQ(c.dir->currentRow(), 0);
        expectNothingAbove(c.dir);

        // The machine's root drive shows the whole tree again.
        c.drive->setCurrentIndex(0);
        EXPECT_EQ(c.dir->path(), QStringLiteral("/"));
        EXPECT_EQ(names(c.dir).first(), QStringLiteral("/"));
        QTest::mouseClick(c.cancel, Qt::LeftButton);
    });

    // Opened again while the process's folder lies on the drive: the list starts there.
    QDir::setCurrent(docs);
    runDialog([&](frmServerBrowse&, BrowseControls& c) {
        EXPECT_TRUE(c.drive->currentText().startsWith(QLatin1String("D: [")));
        EXPECT_EQ(names(c.dir), QStringList({"D:\\", "Corvane", "QX_Server", "Docs"}));
        QTest::mouseClick(c.cancel, Qt::LeftButton);
    });
    EXPECT_TRUE(boxes_.boxes().isEmpty());
}

TEST_F(ServerBrowseTest, VanishedFolderIsNeverValid)
{
    mkdir(QStringLiteral("gone"));
    runDialog([&](frmServerBrowse&, BrowseControls& c) {
        // Removed after it was listed: the list is read again, nothing else changes.
        QDir(at(QStringLiteral("gone"))).removeRecursively();
        openFolder(c.dir, at(QStringLiteral("gone")));
        EXPECT_EQ(c.dir->path(), root_);
        EXPECT_EQ(c.dir->rowOf(at(QStringLiteral("gone"))), -1);
        expectState(c, false);
        QTest::mouseClick(c.cancel, Qt::LeftButton);
    });
    EXPECT_TRUE(boxes_.boxes().isEmpty());
}

class ServerBrowsePermissions : public ServerBrowseTest {};

// A folder the user may not read cannot show its marker: it is never valid, whether the
// user opens it (straight from a valid folder, whose Valid it must not keep) or a walk
// without a window goes there, and nothing goes wrong that a box would have to tell.
TEST_F(ServerBrowsePermissions, UnreadableFolderIsNeverValid)
{
    if (!permissionsBind())
        GTEST_SKIP() << kPermissionsRunAsUser;
    mkdir(QStringLiteral("srv"));
    marker(QStringLiteral("srv"));
    const QString locked = mkdir(QStringLiteral("srv/locked"));
    marker(QStringLiteral("srv/locked"));
    ::chmod(QFile::encodeName(locked).constData(), 0);
    const auto unlock = qScopeGuard([&] { ::chmod(QFile::encodeName(locked).constData(), 0700); });

    const Run opened = runDialog([&](frmServerBrowse&, BrowseControls& c) {
        openFolder(c.dir, at(QStringLiteral("srv")));
        expectState(c, true);
        openFolder(c.dir, locked);
        EXPECT_EQ(c.dir->path(), locked);
        EXPECT_EQ(c.file->count(), 0);
        expectState(c, false);
        QTest::mouseClick(c.cancel, Qt::LeftButton);
    });
    EXPECT_FALSE(opened.result.locationValid);
    EXPECT_TRUE(opened.result.serverPath.isEmpty());

    frmServerBrowse walker(boxes_, errMsg_);
    const frmServerBrowse::Result walked = walker.chooseFolder(locked);
    EXPECT_FALSE(walked.locationValid);
    EXPECT_TRUE(walked.serverPath.isEmpty());
    EXPECT_TRUE(boxes_.boxes().isEmpty());
}

// A folder too large for the list's 16-bit indexes cannot be checked: the failure is
// reported and the dialog must not keep the previous folder's Valid.
TEST_F(ServerBrowseTest, FolderThatCannotBeCheckedIsReportedAndInvalid)
{
    // Straight from a Valid folder: only the fallback can take its Valid away.
    mkdir(QStringLiteral("srv"));
    marker(QStringLiteral("srv"));
    const QString many = mkdir(QStringLiteral("srv/many"));
    for (int i = 0; i < 32768; ++i) {
        QFile f(many + QStringLiteral("/f%1").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    marker(QStringLiteral("srv/many"));

    runDialog([&](frmServerBrowse&, BrowseControls& c) {
        openFolder(c.dir, at(QStringLiteral("srv")));
        expectState(c, true);
        openFolder(c.dir, many);
        ASSERT_EQ(boxes_.boxes().size(), 1);
        EXPECT_EQ(boxes_.boxes().first().title, QStringLiteral("frmServerBrowse flbFile_PathChange"));
        EXPECT_EQ(boxes_.boxes().first().text, QStringLiteral(" 6: Overflow"));
        EXPECT_EQ(boxes_.boxes().first().icon, BoxIcon::Information);
        expectState(c, false);
        QTest::mouseClick(c.cancel, Qt::LeftButton);
    });
}

TEST_F(ServerBrowseTest, MoreShowsTheHelpAndLeavesTheDialogAsItWas)
{
    mkdir(QStringLiteral("srv"));
    marker(QStringLiteral("srv"));
    runDialog([&](frmServerBrowse& d, BrowseControls& c) {
        openFolder(c.dir, at(QStringLiteral("srv")));
        const QString drive = c.drive->currentText();
        const int row = c.dir->currentRow();

        ExecCloseHelper help;
        QString title;
        help.start([&](QWidget* popup) {
            EXPECT_NE(popup, &d);
            // Without a title bar it cannot be moved: it opens over the dialog, and stays
            // above it.
            EXPECT_EQ(popup->parentWidget(), &d);
            // Centred as Qt centres a dialog: it guesses the frame that a window gets.
            const QPoint offset = popup->frameGeometry().center() - d.frameGeometry().center();
            EXPECT_LE(offset.manhattanLength(), 8) << offset.x() << "," << offset.y();
            title = popup->findChild<QLabel*>(QStringLiteral("lblTitle"))->text();
            QTest::keyClick(popup, Qt::Key_Space);
        });
        QTest::mouseClick(c.more, Qt::LeftButton);
        EXPECT_TRUE(help.ran());
        EXPECT_FALSE(help.leftOpen());
        EXPECT_EQ(title, QStringLiteral("Selecting user preferred server"));

        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(c.drive->currentText(), drive);
        EXPECT_EQ(c.dir->path(), at(QStringLiteral("srv")));
        EXPECT_EQ(c.dir->currentRow(), row);
        EXPECT_EQ(c.file->path(), at(QStringLiteral("srv")));
        expectState(c, true);
        QTest::mouseClick(c.cancel, Qt::LeftButton);
    });
    EXPECT_TRUE(boxes_.boxes().isEmpty());
}

TEST_F(ServerBrowseTest, ChooseFolderWalksChecksAndConfirms)
{
    mkdir(QStringLiteral("srv/Docs"));
    marker(QStringLiteral("srv/Docs"), QStringLiteral("QX_Selection.XML"));
    mkdir(QStringLiteral("plain"));
    marker(QStringLiteral("."));  // the start folder
    const QString cd = mkdir(QStringLiteral("cd"));
    marker(QStringLiteral("cd"));
    suite_->drives.set(QLatin1Char('D'), cd + QLatin1Char('/'));

    struct Case {
        const char* name;
        QString folder;
        bool accepted;
        QString serverPath;  // the folder the dialog answers with
    };
    const Case cases[] = {
        {"valid folder, mixed-case marker", at(QStringLiteral("srv/Docs")), true, at(QStringLiteral("srv/Docs"))},
        {"trailing separator", at(QStringLiteral("srv/Docs/")), true, at(QStringLiteral("srv/Docs"))},
        {"relative to the current folder", QStringLiteral("srv/../srv/Docs"), true, at(QStringLiteral("srv/Docs"))},
        {"the start folder itself", root_, true, root_},
        {"a drive's root", cd + QLatin1Char('/'), true, cd},
        {"folder without the marker", at(QStringLiteral("plain")), false, QString()},
        {"marker only below", at(QStringLiteral("srv")), false, QString()},
        {"no such folder", at(QStringLiteral("nowhere")), false, QString()},
        {"a file", at(QStringLiteral("qx_selection.xml")), false, QString()},
        {"empty", QString(), false, QString()},
    };
    // One dialog for every walk, as the tab shares one: each starts afresh.
    frmServerBrowse dialog(boxes_, errMsg_);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const frmServerBrowse::Result result = dialog.chooseFolder(k.folder);
        EXPECT_EQ(result.locationValid, k.accepted);
        EXPECT_EQ(result.serverPath, k.serverPath);
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_TRUE(boxes_.boxes().isEmpty());
}

TEST_F(ServerBrowseTest, LayoutCaptionsAndTabOrder)
{
    frmServerBrowse dialog(boxes_, errMsg_);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("User Preferred Server:"));
    EXPECT_EQ(dialog.size(), QSize(312, 285));

    struct Control {
        const char* name;
        const char* text;
        const char* toolTip;
        QRect geometry;
    };
    const Control controls[] = {
        {"lblBrowse1_1", "Drives:", "", {4, 7, 129, 17}},
        {"dlbDrive", nullptr, "", {6, 21, 299, 21}},
        {"lblBrowse1_2", "Directories:", "", {4, 48, 129, 17}},
        {"lblDef", "Select a User Preferred Corvane Server", "", {8, 64, 265, 17}},
        {"cmdMore", ">", "More help text on server location", {288, 64, 17, 17}},
        {"dlbDir", nullptr, "", {8, 88, 300, 141}},
        {"flbFile", nullptr, "", {8, 176, 298, 19}},
        {"FrameLocation", "Server location is", "", {8, 232, 209, 49}},
        {"txtValid", "Valid", "", {16, 20, 145, 20}},
        {"cmdOK", "&OK", "Select this server location", {240, 240, 66, 20}},
        {"cmdCancel", "&Cancel", "Exit without selecting a location", {240, 264, 66, 20}},
    };
    for (const Control& k : controls) {
        SCOPED_TRACE(k.name);
        auto* w = dialog.findChild<QWidget*>(QLatin1String(k.name));
        ASSERT_NE(w, nullptr);
        expectPlacedAt(w, k.geometry);
        EXPECT_EQ(w->toolTip(), QLatin1String(k.toolTip));
        if (k.text) {
            QString text = w->property("text").toString();
            if (text.isEmpty())
                text = w->property("title").toString();
            EXPECT_EQ(text, QLatin1String(k.text));
        }
    }
    expectNotClipped(&dialog);
    BrowseControls c(dialog);
    EXPECT_FALSE(c.ok->isEnabled());
    for (QPushButton* b : {c.ok, c.cancel, c.more}) {
        EXPECT_FALSE(b->autoDefault());
        EXPECT_FALSE(b->isDefault());
    }
    const QFont valid = c.valid->font();
    EXPECT_EQ(valid.family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(valid.pointSizeF(), 12.0);
    EXPECT_TRUE(valid.bold());
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("lblDef"))->font().pointSizeF(), 8.25);

    // Tab order among the controls that take the focus.
    const QStringList expected = {"dlbDrive", "dlbDir", "cmdOK", "flbFile", "cmdCancel", "cmdMore"};
    QStringList order;
    QWidget* w = c.drive;
    do {
        if (expected.contains(w->objectName()))
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != c.drive);
    EXPECT_EQ(order, expected);
}

// The browse dialog and its help pop-up have one size, as designed, and tell the window
// system so: no maximise button, no resizing. A maximise that the window system grants
// anyway (weston does, from the maximise button Qt draws on Wayland) is followed and taken
// back to the one size: a dialog that answered the compositor's size with its own ended
// the program.
TEST_F(ServerBrowseTest, FixedDialogsTellTheWindowSystemTheyAreFixed)
{
    ScriptedMessageBoxes boxes;
    QString errMsg;
    frmServerBrowse browse(boxes, errMsg);
    frmBrowseHelp help(boxes, errMsg);
    for (QDialog* dialog : std::initializer_list<QDialog*>{&browse, &help}) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        const QSize oneSize = dialog->size();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QWindow* window = dialog->windowHandle();
        EXPECT_EQ(window->minimumSize(), oneSize);
        EXPECT_EQ(window->maximumSize(), oneSize);
        EXPECT_FALSE(window->flags() & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(window->flags() & Qt::MSWindowsFixedSizeDialogHint);
        for (const Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowFullScreen}) {
            window->setWindowStates(state);  // as the frame's button does
            EXPECT_TRUE(QTest::qWaitFor([&] { return !(window->windowStates() & state) && dialog->size() == oneSize; }))
                << window->windowStates() << " " << dialog->width() << "x" << dialog->height();
            EXPECT_EQ(window->minimumSize(), oneSize);
            EXPECT_EQ(window->maximumSize(), oneSize);
        }
        dialog->hide();
    }
}

}  // namespace
}  // namespace qx::test
