#include "control/QtMessageBoxes.h"

#include "support/ExecCloseHelper.h"
#include "support/WidgetTest.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace qx::test;

namespace {

class QtMessageBoxesTest : public WidgetTest {};

TEST_F(QtMessageBoxesTest, ShowsTheBoxAndReturnsTheAnswer)
{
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
    const Case cases[] = {
        {"ok box, application title", QString(), qx::BoxIcon::Information, qx::BoxButtons::Ok, Qt::Key_Return, app,
         QMessageBox::Information, qx::BoxAnswer::Ok},
        {"ok box closed by Esc", QStringLiteral("ctlClientTab optButCD_Click"), qx::BoxIcon::Critical,
         qx::BoxButtons::Ok, Qt::Key_Escape, QStringLiteral("ctlClientTab optButCD_Click"), QMessageBox::Critical,
         qx::BoxAnswer::Ok},
        {"question, Enter takes the default Yes", QStringLiteral("User Favorites Verification"),
         qx::BoxIcon::Exclamation, qx::BoxButtons::YesNo, Qt::Key_Return,
         QStringLiteral("User Favorites Verification"), QMessageBox::Warning, qx::BoxAnswer::Yes},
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
            ASSERT_NE(box, nullptr);
            seenTitle = box->windowTitle();
            seenText = box->text();
            seenIcon = box->icon();
            seenButtons = box->standardButtons();
            if (box->defaultButton())
                seenDefault = box->standardButton(box->defaultButton());
            QTest::keyClick(box, c.key);
        });
        const qx::BoxAnswer answer = boxes.show(QStringLiteral("A <b>plain</b> text"), c.title, c.icon, c.buttons);
        EXPECT_TRUE(helper.ran());
        EXPECT_FALSE(helper.leftOpen());
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(seenTitle, c.shownTitle);
        EXPECT_EQ(seenText, QStringLiteral("A <b>plain</b> text"));
        EXPECT_EQ(seenIcon, c.shownIcon);
        if (c.buttons == qx::BoxButtons::Ok) {
            EXPECT_EQ(seenButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
        } else {
            EXPECT_EQ(seenButtons, QMessageBox::Yes | QMessageBox::No);
            EXPECT_EQ(seenDefault, QMessageBox::Yes);
        }
    }
}

}  // namespace
