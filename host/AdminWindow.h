#pragma once

#include "platform/MessageBoxes.h"

#include <QWidget>

class QCloseEvent;
class QPushButton;
class QTabWidget;
class ctlClientTab;

namespace qx::host {

// The QX Administration window: a tab widget whose "Client" tab is the control, and
// the property-sheet buttons OK, Cancel and Apply. Apply is enabled once the tab
// announces an unstored choice (OnServerChange) and stores it through Server_Change.
class AdminWindow : public QWidget {
    Q_OBJECT

public:
    // Every box of the window and of its tab goes through `boxes`.
    explicit AdminWindow(MessageBoxes& boxes, QWidget* parent = nullptr);

    ctlClientTab* clientTab() const { return clientTab_; }
    QTabWidget* tabs() const { return tabs_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* applyButton() const { return apply_; }

    // Stores the tab's choice. False (and the error shown, Apply left enabled) when
    // Server_Change fails.
    bool apply();

signals:
    // The window was closed (OK, Cancel or its frame).
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void onServerChange();
    void onOk();

    MessageBoxes& boxes_;
    QTabWidget* tabs_ = nullptr;
    ctlClientTab* clientTab_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* apply_ = nullptr;
};

}  // namespace qx::host
