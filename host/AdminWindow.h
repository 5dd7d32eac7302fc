#pragma once

#include "WindowBoxes.h"

#include "platform/MessageBoxes.h"

#include <QWidget>

class QCloseEvent;
class QKeyEvent;
class QTimer;
class QPushButton;
class QTabWidget;
class ctlClientTab;

namespace qx::host {

// The QX Administration window: a tab widget whose "Client" tab is the control, and
// the property-sheet buttons OK, Cancel and Apply. Apply is enabled when the tab
// announces an unstored choice (OnServerChange), disabled again when the tab shows the
// stored choice once more, and stores the choice through Server_Change.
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

    // Ends the window on a request from outside (SIGTERM, SIGINT): the boxes and dialogs
    // open over it are closed as their Esc would (and any that opens later, as long as
    // the window stays), a running verification is stopped, and the window closes
    // without storing anything.
    void terminate();

    // The window was destroyed from outside (another X11 client): a close, made without
    // its user. No box is shown from then on, a running verification stops and files
    // nothing, and the window closes.
    void windowLost();

    // Shows the window; the tab page follows once the window is on the screen (below).
    void setVisible(bool visible) override;

signals:
    // The window was closed (OK, Cancel or its frame).
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Esc is Cancel; Enter presses the focused button, else the default button.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the page, which runs the tab's display sequence.
    void showClientTab();
    void onServerChange();
    void onChoiceShown();
    void onOk();
    // After a verification that found moved pages: the review dialog, then the repair.
    void offerRepair();
    // The tab shows the choice that is stored, or one that Server_Change would not store:
    // Apply has nothing to do.
    bool nothingToApply() const;
    QPushButton* defaultButton() const;
    // Closes the top-most box or dialog over the window; true when there was one.
    bool closeTopModal();

    WindowBoxes boxes_;
    QTabWidget* tabs_ = nullptr;
    ctlClientTab* clientTab_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* apply_ = nullptr;
    // Closing waits for a running verification to stop (it runs inside the Verify
    // button's handler, and the process could not end before it returns).
    bool closeAfterRun_ = false;
    QTimer* terminating_ = nullptr;
};

}  // namespace qx::host
