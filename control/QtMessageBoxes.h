#pragma once

#include "platform/MessageBoxes.h"

#include <QPointer>
#include <QWidget>

namespace qx {

// Message boxes of the window: an application-modal QMessageBox over the given parent.
class QtMessageBoxes : public MessageBoxes {
public:
    explicit QtMessageBoxes(QWidget* parent = nullptr) : parent_(parent) {}

    BoxAnswer show(const QString& text, const QString& title, BoxIcon icon, BoxButtons buttons) override;

private:
    QPointer<QWidget> parent_;  // the box outlives no window it was opened over
};

}  // namespace qx
