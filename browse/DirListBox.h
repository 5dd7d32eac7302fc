#pragma once

#include <QElapsedTimer>
#include <QListWidget>
#include <QString>

namespace qx {

// The folder list of the browse dialog, drawn as a classic directory list: the
// ancestors of the current folder from its drive's root down (the root shown by the
// drive's name, "D:\\"; nothing above it), the folder itself (highlighted), then its
// sub-folders, indented one step further. Highlighting an entry changes
// nothing; opening it (double-click or Enter) makes it the current folder. Every change
// of the current folder, by the user or from code, is announced with change().
class DirListBox : public QListWidget {
    Q_OBJECT
public:
    explicit DirListBox(QWidget* parent = nullptr);

    // The current folder: absolute, no trailing separator except the root "/".
    QString path() const { return path_; }
    // Shows the folder and announces the change when it differs from the current one.
    // Raises 76 (path not found) when there is no such folder. A folder that cannot be
    // listed is shown without sub-folders.
    void setPath(const QString& folder);
    // The start position: shows the folder without announcing anything.
    void setPathQuietly(const QString& folder);
    // The drive whose root tops the list from the next folder shown on, while that folder
    // lies on it ("/" otherwise). Shows nothing by itself.
    void setDrive(const QString& root, const QString& rootName);

    // The folder an entry stands for.
    QString entryPath(int row) const;
    // The row of an entry by its folder; -1 when the list does not show it.
    int rowOf(const QString& folder) const;
    // Opens the entry as a double-click would.
    void openRow(int row);

    // Typing moves the highlight to the next folder whose name starts with what was typed
    // (the entries are drawn indented by their depth; the indent is no part of a name).
    void keyboardSearch(const QString& search) override;

signals:
    void change();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openItem(QListWidgetItem* entry);
    void display(const QString& folder);
    QString path_;
    QString root_ = QStringLiteral("/");
    QString rootName_ = QStringLiteral("/");
    QString typed_;          // what was typed so far
    QElapsedTimer typedAt_;  // when the last key of it was typed
};

}  // namespace qx
