/*
 * Checks choosing a user server folder through the tab's browse dialog. chooseUserServer accepts a
 * folder only when the selection XML file lies directly in it; the file name may be in any letter
 * case, as the lower-case file in the server selection tests shows. A cancelled dialog changes
 * nothing. The fixture stores a user preferred choice so that Browse is enabled after each
 * display.
 */
#include "TabFixture.h"

#include "browse/frmServerBrowse.h"
#include "support/ExecCloseHelper.h"

#include <QTest>

using namespace qx::test;

namespace {

// SetUp stores a current server that differs from the default, so any path change shows up.
class ServerBrowse : public TabTest {
protected:
    void SetUp() override
    {
        TabTest::SetUp();
        state->defaultServer = QStringLiteral("/srv/corvane/");
        state->currentServer = QStringLiteral("/srv/stored/");
        storeChoice(QStringLiteral("True"), QStringLiteral("Client"));  // user preferred: Browse enabled
    }
    // A separate temporary tree holding the folders offered for browsing.
    TempDir folders;
};

TEST_F(ServerBrowse, AcceptedLocationBecomesTheTabsChoice)
{
    const QString server = folders.mkdir(QStringLiteral("DXR_Server/Docs"));
    folders.write(QStringLiteral("DXR_Server/Docs/QX_SELECTION.XML"), "<x/>");
    shownTab();
    ASSERT_TRUE(browseEnabled());

    // On acceptance, the location flag and the user server flag are set, OnServerChange fires
    // once, and the label shows gServerPath.
    ASSERT_TRUE(tab->chooseUserServer(server));
    EXPECT_TRUE(gLocationValid);
    EXPECT_TRUE(gUseUserServer);
    EXPECT_EQ(serverChanges, 1);
    EXPECT_EQ(labelText("lblServerPath"), gServerPath);
    // Checked with startsWith because the chosen form may end with a separator.
    EXPECT_TRUE(gServerPath.startsWith(folders.path() + QStringLiteral("DXR_Server/Docs")));

    // An accepted location survives an area switch.
    QTest::keyClick(areaList(), Qt::Key_Down);
    EXPECT_EQ(tab->selectedOptionName(), QStringLiteral("user preferred"));
    EXPECT_EQ(labelText("lblServerPath"), gServerPath);

    // Stored as the server folder that holds Docs.
    tab->Server_Change();
    EXPECT_EQ(state->currentServer, folders.path() + QStringLiteral("DXR_Server/"));
    EXPECT_EQ(state->useType, QStringLiteral("Client"));
    EXPECT_EQ(tab->findChildren<frmServerBrowse*>().size(), 1);  // one shared dialog
}

TEST_F(ServerBrowse, RefusedLocationChangesNothing)
{
    folders.mkdir(QStringLiteral("empty"));
    folders.write(QStringLiteral("sub/deeper/qx_selection.xml"), "<x/>");
    // An empty folder, a folder whose selection file lies two levels down, and a path that does
    // not exist are all refused.
    const QString refused[] = {folders.file(QStringLiteral("empty")), folders.file(QStringLiteral("sub")),
                               folders.file(QStringLiteral("missing"))};
    shownTab();
    const QString path = labelText("lblServerPath");
    gServerPath = QStringLiteral("/srv/chosen/");  // the tab's choice so far
    for (const QString& folder : refused) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_FALSE(tab->chooseUserServer(folder));
        EXPECT_FALSE(gLocationValid);
        EXPECT_FALSE(gUseUserServer);
        EXPECT_EQ(gServerPath, QStringLiteral("/srv/chosen/"));
        EXPECT_EQ(serverChanges, 0);
        EXPECT_EQ(labelText("lblServerPath"), path);
    }
}

TEST_F(ServerBrowse, CancelledDialogChangesNothing)
{
    shownTab();
    const QString path = labelText("lblServerPath");
    gServerPath = QStringLiteral("/srv/chosen/");  // the tab's choice so far
    // Esc, then the window's close button: the shared dialog opens twice.
    const std::function<void(QWidget*)> closings[] = {
        [](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); },
        [](QWidget* modal) { modal->close(); },
    };
    // Both closings must return from the click with nothing changed and no box shown; the same
    // dialog is reused, as the count below confirms.
    for (const auto& closing : closings) {
        ExecCloseHelper helper;
        helper.start(closing);
        child<QPushButton>("cmdServerBrowse")->click();
        EXPECT_TRUE(helper.ran());
        EXPECT_FALSE(helper.leftOpen());
        EXPECT_FALSE(gLocationValid);
        EXPECT_FALSE(gUseUserServer);
        EXPECT_EQ(gServerPath, QStringLiteral("/srv/chosen/"));
        EXPECT_EQ(serverChanges, 0);
        EXPECT_EQ(labelText("lblServerPath"), path);
        EXPECT_TRUE(boxes.boxes().isEmpty());
    }
    EXPECT_EQ(tab->findChildren<frmServerBrowse*>().size(), 1);
}

}  // namespace
