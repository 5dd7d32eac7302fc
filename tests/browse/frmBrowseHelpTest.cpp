/*
 * Checks the browse help pop-up: its captions, fonts, geometry and window flags, and which keys
 * and clicks close it. Each check builds a fresh pop-up through runHelp, which starts
 * ExecCloseHelper before the blocking showModal, so the steps run while the pop-up is shown. Any
 * pop-up the steps leave open is closed by the helper as rejected. Every test ends by checking
 * that no message box was raised.
 */
#include "browse/frmBrowseHelp.h"
#include "support/ExecCloseHelper.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/WidgetTest.h"

#include <QGroupBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace qx::test {
namespace {

class BrowseHelpTest : public WidgetTest {
protected:
    // Shows the pop-up, runs the steps on it; true when it was still open afterwards.
    bool runHelp(const std::function<void(frmBrowseHelp&)>& steps)
    {
        // Built on each call, so no case sees the state a previous case left.
        frmBrowseHelp help(boxes_, errMsg_);
        // Must be started before showModal, which does not return until the pop-up closes.
        ExecCloseHelper helper;
        helper.start([&](QWidget*) { steps(help); });
        help.showModal();
        EXPECT_TRUE(helper.ran());
        // The pop-up's own handlers close it as accepted; only the helper rejects.
        EXPECT_EQ(help.result(), helper.leftOpen() ? QDialog::Rejected : QDialog::Accepted);
        return helper.leftOpen();
    }
    // Records every message box the pop-up raises; the tests expect it to stay empty.
    ScriptedMessageBoxes boxes_;
    QString errMsg_;
};

TEST_F(BrowseHelpTest, ShowsTheTitleInBoldAndTheHelpTextUnaltered)
{
    // The doubled backslashes are single backslashes in the text, and the closing quote and
    // underscore belong to it as well, so any trimming or escaping of the text makes the
    // comparison fail.
    const QString helpText = QStringLiteral(
        "When using an alternate (e.g. networked) server, look for server location with a shared DXR_Server "
        "folder and navigate to and select the Docs folder within this location "
        "(i.e. ..\\DXR_Server\\ Corvane\\Docs\\)\" _");
    {
        // Scoped so this pop-up is destroyed before runHelp builds the one that is loaded.
        frmBrowseHelp designed(boxes_, errMsg_);  // before loading: the design-time captions
        EXPECT_EQ(designed.findChild<QLabel*>(QStringLiteral("lblTitle"))->text(), QStringLiteral("2003"));
        EXPECT_EQ(designed.findChild<QLabel*>(QStringLiteral("lblText"))->text(), QStringLiteral("2002"));
    }
    runHelp([&](frmBrowseHelp& help) {
        auto* title = help.findChild<QLabel*>(QStringLiteral("lblTitle"));
        auto* text = help.findChild<QLabel*>(QStringLiteral("lblText"));
        auto* frame = help.findChild<QGroupBox*>(QStringLiteral("FraHelp"));
        // A failed ASSERT returns only from this lambda; the helper then closes the pop-up and
        // runHelp reports it as left open.
        ASSERT_TRUE(title && text && frame);
        EXPECT_EQ(title->text(), QStringLiteral("Selecting user preferred server"));
        EXPECT_EQ(text->text(), helpText);
        EXPECT_EQ(text->textFormat(), Qt::PlainText);
        EXPECT_EQ(title->textFormat(), Qt::PlainText);
        EXPECT_TRUE(text->wordWrap());
        EXPECT_TRUE(title->font().bold());
        EXPECT_FALSE(text->font().bold());
        EXPECT_EQ(title->font().family(), QStringLiteral("Arial"));
        EXPECT_EQ(title->font().pointSize(), 9);
        EXPECT_EQ(help.windowTitle(), QString());
        // No caption at all: an empty title would show the program's name, so the pop-up
        // has no title bar. It stays modal.
        EXPECT_TRUE(help.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(help.isModal());
        EXPECT_TRUE(frame->title().isEmpty());
        // Sizes and positions are exact pixel values, so a change in any margin fails here.
        EXPECT_EQ(help.size(), QSize(400, 232));
        EXPECT_EQ(frame->geometry(), QRect(10, 4, 377, 216));
        EXPECT_EQ(title->geometry(), QRect(11, 17, 320, 17));
        EXPECT_EQ(text->geometry(), QRect(9, 35, 361, 105));
        // The casts give the braced list a single element type, QWidget*.
        for (QWidget* w : {static_cast<QWidget*>(title), static_cast<QWidget*>(text), static_cast<QWidget*>(frame)})
            EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
    });
    EXPECT_TRUE(boxes_.boxes().isEmpty());
}

TEST_F(BrowseHelpTest, EveryCharacterKeyClosesOtherKeysDoNot)
{
    struct Case {
        const char* name;
        Qt::Key key;
        bool closes;
    };
    const Case cases[] = {
        {"letter", Qt::Key_A, true},      {"digit", Qt::Key_5, true},     {"space", Qt::Key_Space, true},
        {"Return", Qt::Key_Return, true}, {"Enter", Qt::Key_Enter, true}, {"Esc", Qt::Key_Escape, true},
        {"Left", Qt::Key_Left, false},    {"F1", Qt::Key_F1, false},      {"Shift", Qt::Key_Shift, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh pop-up per key; for Left, closes is false, so the expected leftOpen is true.
        const bool leftOpen = runHelp([&](frmBrowseHelp& help) { QTest::keyClick(&help, k.key); });
        EXPECT_EQ(leftOpen, !k.closes);
    }
    EXPECT_TRUE(boxes_.boxes().isEmpty());
}

TEST_F(BrowseHelpTest, AClickAnywhereCloses)
{
    using Where = std::function<std::pair<QWidget*, QPoint>(frmBrowseHelp&)>;
    // Locates the centre of a named child, in that child's own coordinates.
    const auto on = [](const char* name) {
        return Where([name](frmBrowseHelp& help) {
            auto* w = help.findChild<QWidget*>(QLatin1String(name));
            return std::pair<QWidget*, QPoint>(w, w->rect().center());
        });
    };
    struct Case {
        const char* name;
        Where where;
    };
    const Case cases[] = {
        {"window", [](frmBrowseHelp& help) { return std::pair<QWidget*, QPoint>(&help, QPoint(3, 228)); }},
        {"frame",
         [](frmBrowseHelp& help) {
             auto* frame = help.findChild<QWidget*>(QStringLiteral("FraHelp"));
             // Ten pixels above the frame's bottom edge, in its middle.
             return std::pair<QWidget*, QPoint>(frame, QPoint(frame->width() / 2, frame->height() - 10));
         }},
        {"title", on("lblTitle")},
        {"text", on("lblText")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const bool leftOpen = runHelp([&](frmBrowseHelp& help) {
            const auto [widget, point] = k.where(help);
            ASSERT_NE(widget, nullptr);
            // Ensures the click reaches the located widget itself and not a control lying over it.
            EXPECT_EQ(widget->childAt(point), nullptr) << "the point lies on another control";
            QTest::mouseClick(widget, Qt::LeftButton, {}, point);
        });
        EXPECT_FALSE(leftOpen);
    }
    EXPECT_TRUE(boxes_.boxes().isEmpty());
}

}  // namespace
}  // namespace qx::test
