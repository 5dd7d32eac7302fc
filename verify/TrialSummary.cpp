/*
 * Turns the findings into text using string 3004 for the figures and one line per bad link. text()
 * joins the two with indented line breaks.
 */
#include "TrialSummary.h"

#include "LinkFindings.h"
#include "platform/StringTable.h"

namespace {

constexpr int kFiguresText = 3004;

}  // namespace

QString TrialSummary::figures(const LinkFindings& findings)
{
    // The placeholders are filled in order: %1 the OK count, %2 the targets, %3 the bad count.
    return qx::LoadResString(kFiguresText).arg(findings.ok()).arg(findings.targets()).arg(findings.bad());
}

QStringList TrialSummary::brokenLinks(const LinkFindings& findings)
{
    QStringList lines;
    for (const LinkFindings::BadLink& link : findings.badLinks()) {
        // Any verdict other than Unchecked is shown as "missing".
        const QString why = link.verdict == qx::LookupVerdict::Kind::Unchecked
            ? QStringLiteral("not checked: ") + link.reason
            : QStringLiteral("missing");
        lines << QStringLiteral("%1: %2 (%3)").arg(link.location, link.path, why);
    }
    return lines;
}

QString TrialSummary::text(const LinkFindings& findings)
{
    QString text = figures(findings);
    for (const QString& line : brokenLinks(findings))
        text += QStringLiteral("\n  ") + line;
    return text;
}
