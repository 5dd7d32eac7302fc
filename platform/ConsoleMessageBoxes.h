#pragma once

#include "MessageBoxes.h"

#include <QJsonObject>
#include <QString>

#include <cstdio>

namespace qx {

// One box as the dialog log and the JSON summary record it: the keys title (as the box
// shows it), text, icon, buttons and answer.
QJsonObject boxRecord(const QString& text, const QString& title, BoxIcon icon, BoxButtons buttons, BoxAnswer answer);

// Boxes on the command line: each box is printed to the error stream as "title: text";
// OK boxes answer OK, Yes/No boxes answer with the configured answer (no prompt, so a
// scripted run never blocks).
class ConsoleMessageBoxes : public MessageBoxes {
public:
    explicit ConsoleMessageBoxes(BoxAnswer yesNoAnswer = BoxAnswer::No, std::FILE* out = stderr);
    BoxAnswer show(const QString& text, const QString& title, BoxIcon icon, BoxButtons buttons) override;

private:
    BoxAnswer yesNoAnswer_;
    std::FILE* out_;
};

// Wraps another implementation and appends each box to a file as one JSON line with
// the keys title, text, icon, buttons and answer.
class LoggingMessageBoxes : public MessageBoxes {
public:
    LoggingMessageBoxes(MessageBoxes& inner, QString logPath);
    BoxAnswer show(const QString& text, const QString& title, BoxIcon icon, BoxButtons buttons) override;

private:
    MessageBoxes& inner_;
    QString logPath_;
};

}  // namespace qx
