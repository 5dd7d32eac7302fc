#pragma once

#include "platform/MessageBoxes.h"

namespace qx::host {

// The boxes of the QX Administration window: shown through the boxes given while the
// window is there. Once it is gone (destroyed from outside), a box is no longer shown,
// since nothing would stand behind it and nobody may be left to answer it: it is answered
// as its Esc would be, OK, or No to a question.
class WindowBoxes : public MessageBoxes {
public:
    explicit WindowBoxes(MessageBoxes& inner) : inner_(inner) {}

    void windowGone() { gone_ = true; }

    BoxAnswer show(const QString& text, const QString& title, BoxIcon icon, BoxButtons buttons) override;

private:
    MessageBoxes& inner_;
    bool gone_ = false;
};

}  // namespace qx::host
