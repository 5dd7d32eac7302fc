/*
 * Checks QtMessageBoxes, which shows a QMessageBox for a given text, title, icon and button set
 * and returns the user's answer. ExecCloseHelper runs a callback on the modal box while show()
 * blocks; the callback inspects the box and presses a key to end it.
 */
#include "control/QtMessageBoxes.h"

#include "support/ExecCloseHelper.h"
#include "support/WidgetTest.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace qx::test;

namespace {

class QtMessageBoxesTest : public WidgetTest {};

TEST_F(QtMessageBoxesTest, ShowsTheBoxAndReturnsTheAnswer)
{
    // key is pressed inside the open box. shownTitle is what the window title must read, which is
    // the application title when the given title is empty.
    struct Case {
        const char* name;
        QString title;
        qx::BoxIcon icon;
        qx::BoxButtons buttons;
        Qt::Key key;  // pressed in the box
        QString shownTitle;
        QMessageBox::Icon shownIcon;
        qx::BoxAnswer answer;
    };
    const QString app = QStringLiteral("DE_VERArivurERE");
    // Exclamation appears as QMessageBox::Warning and None as NoIcon. Esc still answers Ok on an
    // Ok box and answers No on a Yes/No box.
    const Case cases[] = {
        {"ok box, application title", QString(), qx::BoxIcon::Information, qx::BoxButtons::Ok, Qt::Key_Return, app,
         QMessageBox::Information, qx::BoxAnswer::Ok},
        {"ok box closed by Esc", QStringLiteral("ctlClientTab optButCD_Click"), qx::BoxIcon::Critical,
         qx::BoxButtons::Ok, Qt::Key_Escape, QStringLiteral("ctlClientTab optButCD_Click"), QMessageBox::Critical,
         qx::BoxAnswer::Ok},
        {"question, Enter takes the default Yes", QStringLiteral("User Favorites Verification"),
         qx::BoxIcon::Exclamation, qx::BoxButtons::YesNo, Qt::Key_Return, QStringLiteral("User Favorites Verification"),
         QMessageBox::Warning, qx::BoxAnswer::Yes},
        {"question, Esc answers No", QString(), qx::BoxIcon::None, qx::BoxButtons::YesNo, Qt::Key_Escape, app,
         QMessageBox::NoIcon, qx::BoxAnswer::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qx::QtMessageBoxes boxes;
        ExecCloseHelper helper;
        QString seenTitle, seenText;
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons seenButtons;
        QMessageBox::StandardButton seenDefault = QMessageBox::NoButton;
        helper.start([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // An ASSERT here ends only the callback, so the EXPECTs after show() still report.
            ASSERT_NE(box, nullptr);
            seenTitle = box->windowTitle();
            seenText = box->text();
            seenIcon = box->icon();
            seenButtons = box->standardButtons();
            if (box->defaultButton())
                seenDefault = box->standardButton(box->defaultButton());
            QTest::keyClick(box, c.key);
        });
        // The text carries markup and must reach the box unchanged.
        const qx::BoxAnswer answer = boxes.show(QStringLiteral("A <b>plain</b> text"), c.title, c.icon, c.buttons);
        EXPECT_TRUE(helper.ran());
        // leftOpen would mean the key did not close the box.
        EXPECT_FALSE(helper.leftOpen());
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(seenTitle, c.shownTitle);
        EXPECT_EQ(seenText, QStringLiteral("A <b>plain</b> text"));
        EXPECT_EQ(seenIcon, c.shownIcon);
        if (c.buttons == qx::BoxButtons::Ok) {
            EXPECT_EQ(seenButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
        } else {
            EXPECT_EQ(seenButtons, QMessageBox::Yes | QMessageBox::No);
            // Yes is the default button, which is why Return answers Yes.
            EXPECT_EQ(seenDefault, QMessageBox::Yes);
        }
    }
}

// The window manager cuts a title that is wider than the box: a short text under a long
// title still gets a box wide enough for the title and the title bar's buttons.
TEST_F(QtMessageBoxesTest, TheBoxIsWideEnoughForItsWholeTitle)
{
    const QString title = QStringLiteral("frmServerBrowse dlbDrive_Change");
    QFont bold = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    bold.setBold(true);
    // The title's width in the bold system title font. For example, a title 200 pixels wide needs
    // a box at least 260 pixels wide.
    const int titleWidth = QFontMetrics(bold).horizontalAdvance(title);
    qx::QtMessageBoxes boxes;
    ExecCloseHelper helper;
    int width = 0;
    helper.start([&](QWidget* box) {
        width = box->width();
        QTest::keyClick(box, Qt::Key_Return);
    });
    boxes.show(QStringLiteral("Device unavailable"), title, qx::BoxIcon::Information, qx::BoxButtons::Ok);
    ASSERT_TRUE(helper.ran());
    // Three title-bar buttons of about 20 pixels each beside the title.
    EXPECT_GE(width, titleWidth + 60);
}

}  // namespace
