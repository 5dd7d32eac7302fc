#include "DirEntryDelegate.h"

#include <QFontMetrics>

namespace qx {

int DirEntryDelegate::indent(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Two spaces a level, the step the names were drawn with when the indent was text.
    return index.data(LevelRole).toInt() * 2 * option.fontMetrics.horizontalAdvance(QLatin1Char(' '));
}

void DirEntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem shifted(option);
    if (option.direction == Qt::RightToLeft)
        shifted.rect.setRight(option.rect.right() - indent(option, index));
    else
        shifted.rect.setLeft(option.rect.left() + indent(option, index));
    QStyledItemDelegate::paint(painter, shifted, index);
}

QSize DirEntryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QStyledItemDelegate::sizeHint(option, index) + QSize(indent(option, index), 0);
}

}  // namespace qx
