#pragma once

#include "platform/MessageBoxes.h"

#include <QList>
#include <QString>

#include <functional>

namespace qx {

// Records every box and answers Yes/No boxes from a queue (No when the queue is empty).
// An optional hook runs while a box is "open", as a modal box lets events through.
class ScriptedMessageBoxes : public MessageBoxes {
public:
    struct Box {
        QString text;
        QString title;  // as shown: the application title where none was given
        BoxIcon icon;
        BoxButtons buttons;
        BoxAnswer answer;
    };

    BoxAnswer show(const QString& text, const QString& title, BoxIcon icon, BoxButtons buttons) override;

    void queueAnswer(BoxAnswer answer) { answers_.append(answer); }
    void setOnShow(std::function<void(const Box&)> hook) { onShow_ = std::move(hook); }

    const QList<Box>& boxes() const { return boxes_; }
    void clear() { boxes_.clear(); }

private:
    QList<Box> boxes_;
    QList<BoxAnswer> answers_;
    std::function<void(const Box&)> onShow_;
};

}  // namespace qx
