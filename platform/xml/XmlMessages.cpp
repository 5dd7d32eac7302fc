// Messages: libxml2 and libxslt report through hooks; each operation collects its own
// and nothing is printed.

#include "Xml_p.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace qx::xml::detail {

namespace {

// The collector of the operation running on this thread (nullptr: messages dropped).
thread_local MessageLog* tMessages = nullptr;
// A generic message that has not reached its line end yet (bounded: a message that never
// ends a line is cut rather than grown without end).
thread_local QString tPending;
constexpr qsizetype kPendingLimit = 4096;

}  // namespace

void MessageLog::add(const QString& message)
{
    QString line = message.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line == QLatin1String("Templates:")
        || line == QLatin1String("Variables:") || line.startsWith(QLatin1String("You can adjust")))
        return;
    if (line.size() > kLineLength)
        line = line.left(kLineLength) + QStringLiteral("...");
    if (kept_.contains(line) || line == last_)
        return;
    if (kept_.size() < kKeptLines) {
        kept_.append(line);
        return;
    }
    if (!last_.isEmpty())
        ++between_;
    last_ = line;
}

QString MessageLog::text() const
{
    QString text = kept_.join(QLatin1Char('\n'));
    if (between_ == 1)
        text += QStringLiteral("\n(1 more message)");
    else if (between_ > 1)
        text += QStringLiteral("\n(%1 more messages)").arg(between_);
    if (!last_.isEmpty())
        text += QLatin1Char('\n') + last_;
    return text;
}

MessageScope::MessageScope(MessageLog& sink) : inForce_(tMessages, &sink) {}

MessageScope::~MessageScope()
{
    appendMessage(tPending);
    tPending.clear();
}

void appendMessage(const QString& message)
{
    if (tMessages)
        tMessages->add(message);
}

void genericMessage(void*, const char* format, ...)
{
    if (!tMessages)
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // Generic messages arrive in pieces; keep them together until the line ends.
    if (tPending.size() < kPendingLimit)
        tPending += QString::fromUtf8(buffer);
    if (tPending.endsWith(QLatin1Char('\n')) || std::strchr(buffer, '\n')) {
        appendMessage(tPending);
        tPending.clear();
    }
}

void structuredMessage(void*, xmlErrorPtr error)
{
    if (!error || !error->message || !tMessages)
        return;
    QString text = QString::fromUtf8(error->message).trimmed();
    if (error->line > 0)
        text = QStringLiteral("line %1: %2").arg(error->line).arg(text);
    appendMessage(text);
}

void transformMessage(void* ctx, const char* format, ...)
{
    auto* sink = static_cast<MessageLog*>(ctx);
    if (!sink)
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    sink->add(QString::fromUtf8(buffer));
}

}  // namespace qx::xml::detail
