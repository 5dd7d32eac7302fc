#pragma once

#include "platform/MessageBoxes.h"

#include <QPointer>
#include <QWidget>

namespace qx {

// Message boxes of the window: a modal QMessageBox, centred over the window that raised
// it. That is the dialog open at the moment (the browse dialog, its help pop-up: their
// handlers run while they are the active modal window), else the owner window.
class QtMessageBoxes : public MessageBoxes {
public:
    explicit QtMessageBoxes(QWidget* owner = nullptr) : owner_(owner) {}

    // The window the boxes belong to when no dialog is open (the host's main window).
    void setOwner(QWidget* owner) { owner_ = owner; }
    // The window the next box would be centred over; null when there is none.
    QWidget* ownerNow() const;

    BoxAnswer show(const QString& text, const QString& title, BoxIcon icon, BoxButtons buttons) override;

private:
    QPointer<QWidget> owner_;  // the box outlives no window it was opened over
};

}  // namespace qx
