#pragma once

#include <QAccessibleWidget>
#include <QHash>

class QListWidget;

namespace qx {

// What a screen reader is told of a file list: a list whose entries are shown only while
// the list itself is shown and the entry lies in its visible part. The browse dialog's
// file list is never shown (it serves the validity check), and the toolkit's own list
// reported its entries as showing all the same.
class FileListAccessible : public QAccessibleWidget {
public:
    explicit FileListAccessible(QListWidget* list);
    ~FileListAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // The accessibility factory of file lists: this interface for qx::FileListBox.
    static QAccessibleInterface* create(const QString& className, QObject* object);

private:
    QListWidget* list() const;

    mutable QHash<int, QAccessible::Id> entries_;  // made when first asked for
};

}  // namespace qx
