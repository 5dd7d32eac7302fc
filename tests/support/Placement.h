#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QPushButton>
#include <QRect>
#include <QWidget>

#include <gtest/gtest.h>

namespace qx::test {

// A control of a form stands where the design puts it: at its designed rectangle, or,
// where the running style needs more room to draw it, grown from there around the same
// middle line (kept inside its parent), never beyond what the style needs.
inline void expectPlacedAt(const QWidget* control, const QRect& designed)
{
    SCOPED_TRACE(control->objectName().toStdString());
    const QRect actual = control->geometry();
    if (actual == designed)
        return;
    EXPECT_GE(actual.width(), designed.width());
    EXPECT_GE(actual.height(), designed.height());
    const QSize needed = control->minimumSizeHint();
    if (actual.height() > designed.height()) {
        EXPECT_LE(actual.height(), needed.height());
    }
    if (actual.width() > designed.width() && !qobject_cast<const QPushButton*>(control)) {
        EXPECT_LE(actual.width(), needed.width());
    }
    const QWidget* parent = control->parentWidget();
    const bool atEdge = parent
        && (actual.top() == 0 || actual.bottom() == parent->height() - 1 || actual.left() == 0
            || actual.right() == parent->width() - 1);
    if (!atEdge) {
        EXPECT_LE(qAbs(actual.center().y() - designed.center().y()), 1);
        EXPECT_EQ(actual.left(), designed.left());
    } else {
        EXPECT_TRUE(parent->rect().contains(actual));
    }
}

// Buttons, option buttons and drop-down lists are at least as large as the style needs
// to draw them (a 13-pixel option button cuts its circle), and a push button's caption
// fits.
inline void expectNotClipped(const QWidget* form)
{
    for (const QWidget* control : form->findChildren<QWidget*>()) {
        const bool fitted = qobject_cast<const QAbstractButton*>(control) || qobject_cast<const QComboBox*>(control);
        if (!fitted || control->isHidden())
            continue;
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_GE(control->height(), control->minimumSizeHint().height());
        if (auto* button = qobject_cast<const QPushButton*>(control)) {
            const QString caption = QString(button->text()).remove(QLatin1Char('&'));
            EXPECT_GE(control->width(), button->fontMetrics().horizontalAdvance(caption));
        } else {
            EXPECT_GE(control->width(), control->minimumSizeHint().width());
        }
    }
}

}  // namespace qx::test
