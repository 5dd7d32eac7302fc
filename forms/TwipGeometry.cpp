#include "TwipGeometry.h"

#include <QFrame>
#include <QGroupBox>
#include <QRect>
#include <QWidget>

#include <cmath>

namespace qx {

namespace {

constexpr double kLayoutDpi = 96.0;

int scaled(int pixels, double scale)
{
    return int(std::lround(pixels * scale));
}

QRect scaled(const QRect& r, double sx, double sy)
{
    const int left = scaled(r.left(), sx);
    const int top = scaled(r.top(), sy);
    return {left, top, scaled(r.left() + r.width(), sx) - left, scaled(r.top() + r.height(), sy) - top};
}

QSize scaledLimit(const QSize& size, double sx, double sy)
{
    // "No limit" stays no limit.
    const auto one = [](int pixels, double scale) {
        return pixels >= QWIDGETSIZE_MAX ? pixels : scaled(pixels, scale);
    };
    return {one(size.width(), sx), one(size.height(), sy)};
}

// The design places the form's own children and the children of its frames and plain
// containers; what a control holds inside (a list's viewport, its scroll bars) its own
// code places.
bool holdsDesignedControls(const QWidget* widget)
{
    return qobject_cast<const QGroupBox*>(widget) || widget->metaObject() == &QWidget::staticMetaObject
        || widget->metaObject() == &QFrame::staticMetaObject;
}

void placeChildren(QWidget* container, double sx, double sy)
{
    const auto children = container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* control : children) {
        if (control->isWindow())
            continue;
        control->setGeometry(scaled(control->geometry(), sx, sy));
        if (holdsDesignedControls(control))
            placeChildren(control, sx, sy);
    }
}

}  // namespace

void placeAtLogicalDpi(QWidget* form)
{
    // The form's logical DPI over the 96 the layouts are held at (1.5 at 144 DPI).
    const double sx = form->logicalDpiX() / kLayoutDpi;
    const double sy = form->logicalDpiY() / kLayoutDpi;
    if (sx == 1.0 && sy == 1.0)
        return;
    const QSize minimum = scaledLimit(form->minimumSize(), sx, sy);
    const QSize maximum = scaledLimit(form->maximumSize(), sx, sy);
    const QSize size = scaledLimit(form->size(), sx, sy);
    // Limits first in the order that never has the minimum above the maximum.
    form->setMaximumSize(maximum.expandedTo(form->maximumSize()));
    form->setMinimumSize(minimum);
    form->setMaximumSize(maximum);
    form->resize(size);
    placeChildren(form, sx, sy);
}

}  // namespace qx
