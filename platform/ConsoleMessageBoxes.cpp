/*
 * Message boxes for the command line, and a log of them. ConsoleMessageBoxes prints each box as
 * one line and answers at once: OK boxes with Ok, Yes/No boxes with the answer given at
 * construction. LoggingMessageBoxes passes each box to another implementation, then appends
 * boxRecord's JSON of that box and its answer to a file.
 */
#include "ConsoleMessageBoxes.h"

#include <QFile>
#include <QJsonDocument>

namespace qx {

namespace {

// None, and any value outside the listed cases, fall through to "none".
QString iconName(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::Information: return QStringLiteral("information");
    case BoxIcon::Exclamation: return QStringLiteral("exclamation");
    case BoxIcon::Critical: return QStringLiteral("critical");
    case BoxIcon::None: break;
    }
    return QStringLiteral("none");
}

// Ok, and any unlisted value, fall through to "ok".
QString answerName(BoxAnswer answer)
{
    switch (answer) {
    case BoxAnswer::Yes: return QStringLiteral("yes");
    case BoxAnswer::No: return QStringLiteral("no");
    case BoxAnswer::Ok: break;
    }
    return QStringLiteral("ok");
}

}  // namespace

QJsonObject boxRecord(const QString& text, const QString& title, BoxIcon icon, BoxButtons buttons, BoxAnswer answer)
{
    return {
        {QStringLiteral("title"), effectiveTitle(title)},
        {QStringLiteral("text"), text},
        {QStringLiteral("icon"), iconName(icon)},
        {QStringLiteral("buttons"), buttons == BoxButtons::YesNo ? QStringLiteral("yesno") : QStringLiteral("ok")},
        {QStringLiteral("answer"), answerName(answer)},
    };
}

ConsoleMessageBoxes::ConsoleMessageBoxes(BoxAnswer yesNoAnswer, std::FILE* out) : yesNoAnswer_(yesNoAnswer), out_(out)
{
}

BoxAnswer ConsoleMessageBoxes::show(const QString& text, const QString& title, BoxIcon, BoxButtons buttons)
{
    // A null stream prints nothing, but the box is still answered.
    if (out_) {
        // An empty title becomes the application title; the flush puts the line out before any
        // later output.
        const QByteArray line = (effectiveTitle(title) + QStringLiteral(": ") + text).toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), out_);
        std::fflush(out_);
    }
    // The icon is not used here.
    return buttons == BoxButtons::YesNo ? yesNoAnswer_ : BoxAnswer::Ok;
}

LoggingMessageBoxes::LoggingMessageBoxes(MessageBoxes& inner, QString logPath)
    : inner_(inner), logPath_(std::move(logPath))
{
}

BoxAnswer LoggingMessageBoxes::show(const QString& text, const QString& title, BoxIcon icon, BoxButtons buttons)
{
    // The inner box is shown first, so the log records the answer that is returned.
    const BoxAnswer answer = inner_.show(text, title, icon, buttons);
    const QJsonObject entry = boxRecord(text, title, icon, buttons, answer);
    // The log is a record beside the console output: a log that cannot be written
    // must not change what the run does, so a failure here is not raised.
    QFile log(logPath_);
    // The file is opened for each box in append mode, so earlier lines are kept.
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
    return answer;
}

}  // namespace qx
