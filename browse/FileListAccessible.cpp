/*
 * Presents a file list and its entries to the accessibility layer. FileListAccessible wraps the
 * list widget and makes a FileEntryAccessible for a row the first time that row is asked for,
 * registering it and caching its Id in entries_ by row; the destructor deletes every registered
 * one. An entry knows its list through a QPointer and its row only by number, so it becomes
 * invalid once the list is destroyed or has fewer rows, and its on-screen state is worked out on
 * each request from the list's visibility and its viewport.
 */
#include "FileListAccessible.h"

#include "browse/FileListBox.h"

#include <QListWidget>
#include <QPointer>

namespace qx {

namespace {

// One entry of the list, by its row.
class FileEntryAccessible : public QAccessibleInterface {
public:
    FileEntryAccessible(QListWidget* list, int row) : list_(list), row_(row) {}

    // The QPointer is null once the list is gone; a row past the end, after the list shrank, is
    // invalid too.
    bool isValid() const override { return list_ && row_ < list_->count(); }
    // An entry has no QObject of its own; only the list has.
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        return list_->item(row_)->text();
    }

    QRect rect() const override
    {
        if (!shown())
            return {};
        const QRect inView = list_->visualItemRect(list_->item(row_));
        // visualItemRect is in viewport coordinates; accessibility rectangles are in screen
        // coordinates.
        return {list_->viewport()->mapToGlobal(inView.topLeft()), inView.size()};
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        // Marked invisible when the list is hidden or the entry is scrolled out of view.
        state.invisible = !shown();
        state.selectable = true;
        state.selected = list_->item(row_)->isSelected();
        return state;
    }

private:
    // On the screen: the list is shown and the entry lies in its visible part.
    bool shown() const
    {
        return isValid() && list_->isVisible()
            && list_->viewport()->rect().intersects(list_->visualItemRect(list_->item(row_)));
    }

    QPointer<QListWidget> list_;
    int row_;
};

}  // namespace

FileListAccessible::FileListAccessible(QListWidget* list) : QAccessibleWidget(list, QAccessible::List) {}

FileListAccessible::~FileListAccessible()
{
    // std::as_const keeps the range loop from detaching the mutable hash.
    for (const QAccessible::Id id : std::as_const(entries_))
        QAccessible::deleteAccessibleInterface(id);
}

QListWidget* FileListAccessible::list() const
{
    return static_cast<QListWidget*>(widget());
}

int FileListAccessible::childCount() const
{
    return list()->count();
}

QAccessibleInterface* FileListAccessible::child(int index) const
{
    if (index < 0 || index >= list()->count())
        return nullptr;
    // A row reuses its registered interface, so repeated requests return the same object.
    if (const auto found = entries_.constFind(index); found != entries_.constEnd())
        return QAccessible::accessibleInterface(*found);
    QAccessibleInterface* entry = new FileEntryAccessible(list(), index);
    entries_.insert(index, QAccessible::registerAccessibleInterface(entry));
    return entry;
}

int FileListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // uniqueId takes a non-const pointer. key() searches the values and gives -1 for an interface
    // this list never made.
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
    const int row = entries_.key(id, -1);
    // A cached row that is no longer in the list gives -1.
    return row < list()->count() ? row : -1;
}

QAccessibleInterface* FileListAccessible::childAt(int x, int y) const
{
    if (!list()->isVisible())
        return nullptr;
    // Accessibility coordinates are global; itemAt expects viewport coordinates.
    const QListWidgetItem* entry = list()->itemAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
    return entry ? child(list()->row(entry)) : nullptr;
}

QAccessibleInterface* FileListAccessible::create(const QString& className, QObject* object)
{
    // The factory is asked for every accessible object; only an object whose class name is exactly
    // FileListBox's, and that is a widget, gets this interface, which makes the cast below hold.
    if (className != QLatin1String(FileListBox::staticMetaObject.className()) || !object || !object->isWidgetType())
        return nullptr;
    return new FileListAccessible(static_cast<QListWidget*>(object));
}

}  // namespace qx
