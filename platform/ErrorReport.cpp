#include "ErrorReport.h"

#include "StringTable.h"

namespace qx {

// Debug lines are off by default (the threshold is Info); QT_LOGGING_RULES turns them on.
Q_LOGGING_CATEGORY(lcSwallowed, "qx.swallowed", QtInfoMsg)

void logSwallowed(const char* where) noexcept
{
    try {
        if (!lcSwallowed().isDebugEnabled())
            return;
        const Error e = currentError();
        qCDebug(lcSwallowed).noquote() << where << "swallowed error" << e.number() << e.description()
                                       << (e.source().isEmpty() ? QString() : QStringLiteral("(%1)").arg(e.source()));
    } catch (...) {
        // A note about an error must not become one.
    }
}

QString composeErrorText(const QString& text, const Error& e)
{
    return text + QLatin1Char(' ') + QString::number(e.number()) + QStringLiteral(": ") + e.description();
}

void Reporter::report(int stringId, const QString& title, const Error& e, BoxIcon icon) const
{
    // A handler must not fail while reporting; a missing text shows its id, as an
    // unloaded caption would.
    QString lead;
    try {
        lead = LoadResString(stringId);
    } catch (...) {
        logSwallowed("Reporter report (string table)");
        lead = QString::number(stringId);
    }
    show(composeErrorText(lead, e), title, icon);
}

void Reporter::reportBare(const QString& title, const Error& e) const
{
    show(composeErrorText(QString(), e), title, BoxIcon::Information);
}

void Reporter::reportNumber(const QString& title, const Error& e, BoxIcon icon) const
{
    show(QString::number(e.number()) + QStringLiteral(": ") + e.description(), title, icon);
}

void Reporter::reportDescription(const QString& title, const Error& e) const
{
    show(e.description(), title, BoxIcon::Information);
}

void Reporter::reportLead(const QString& lead, const QString& title, const Error& e) const
{
    show(lead + QStringLiteral(": ") + e.description(), title, BoxIcon::Information);
}

void Reporter::show(const QString& text, const QString& title, BoxIcon icon) const
{
    errMsg_ = text;
    boxes_.show(text, title, icon, BoxButtons::Ok);
}

}  // namespace qx
