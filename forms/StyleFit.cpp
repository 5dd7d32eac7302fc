#include "StyleFit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

namespace qx {

namespace {

// What a push button needs to show its caption uncut: the text inside the frame with a
// little room, without the style's taste for a minimum width or generous margins.
int pushButtonWidth(const QPushButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    const QString text = QString(button->text()).remove(QLatin1Char('&'));
    constexpr int kRoom = 2;
    const int margins = 2 * (button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button) + kRoom);
    return button->fontMetrics().horizontalAdvance(text) + margins;
}

QSize neededSize(QWidget* control)
{
    QSize needed = control->minimumSizeHint();
    if (auto* button = qobject_cast<QPushButton*>(control))
        needed.setWidth(pushButtonWidth(button));
    return needed;
}

bool isFitted(QWidget* control)
{
    return qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control)
        || qobject_cast<QProgressBar*>(control);
}

}  // namespace

void fitControlsToStyle(QWidget* form)
{
    const auto controls = form->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        if (!isFitted(control) || control->isHidden() || control->isWindow())
            continue;
        const QSize needed = neededSize(control);
        QRect area = control->geometry();
        if (needed.height() > area.height()) {
            const int grow = needed.height() - area.height();
            area.setTop(area.top() - grow / 2);
            area.setHeight(needed.height());
        }
        if (needed.width() > area.width())
            area.setWidth(needed.width());
        if (area == control->geometry())
            continue;
        // Inside the parent: a control at an edge grows away from it.
        if (const QWidget* parent = control->parentWidget()) {
            if (area.bottom() > parent->height() - 1)
                area.moveBottom(parent->height() - 1);
            if (area.right() > parent->width() - 1)
                area.moveRight(parent->width() - 1);
        }
        area.moveTop(qMax(0, area.top()));
        area.moveLeft(qMax(0, area.left()));
        control->setGeometry(area);
    }
}

}  // namespace qx
