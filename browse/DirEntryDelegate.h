#pragma once

#include <QStyledItemDelegate>

namespace qx {

// Draws an entry of the folder list indented by its depth, icon and name together, as a
// classic directory list does. The depth is the entry's LevelRole; the name itself holds
// no indent, so it reads (and is spoken) as the folder's name alone.
class DirEntryDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int LevelRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    static int indent(const QStyleOptionViewItem& option, const QModelIndex& index);
};

}  // namespace qx
