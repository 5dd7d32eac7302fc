#pragma once

#include "platform/MessageBoxes.h"

namespace qx::host {

class ProgressBar;

// Message boxes shown while a progress bar is on the terminal: the bar's line is
// erased before a box is printed, so the box stands on a line of its own.
class ProgressBoxes : public MessageBoxes {
public:
    ProgressBoxes(MessageBoxes& inner, ProgressBar& bar) : inner_(inner), bar_(bar) {}

    BoxAnswer show(const QString& text, const QString& title, BoxIcon icon, BoxButtons buttons) override;

private:
    MessageBoxes& inner_;
    ProgressBar& bar_;
};

}  // namespace qx::host
