/*
 * Builds the fleet report from a folder of client summaries and hands it to the console and to
 * optional files. run reads the report through FleetReport::read, names each unreadable summary,
 * writes the HTML page and the JUnit file through save, then prints either the JSON or the plain
 * text that text composes. Each step that can raise is wrapped in reportErrors with a handler from
 * complaint, so a failure becomes one console line rather than an exception, and only a failed
 * read stops the run.
 */
#include "FleetReportCommand.h"

#include "FleetJson.h"
#include "FleetJunit.h"
#include "FleetPage.h"
#include "FleetReport.h"

#include "platform/Error.h"
#include "platform/ErrorReport.h"
#include "platform/files/SaveFile.h"

#include <QLocale>

#include <algorithm>

#include <optional>

namespace qx::host::fleet {

namespace {

// The pages the text output names; the JSON and the page give more.
constexpr qsizetype kPagesPrinted = 10;

// No error is caught here: whatever SaveFile raises leaves this function, and run catches it
// through reportErrors.
void save(const QString& path, const QByteArray& bytes)
{
    SaveFile file(path);
    file.open();
    file.write(bytes);
    file.commit();
}

// A fixed English locale keeps the digit grouping the same whatever the system locale is, e.g.
// 12345 gives "12,345".
QString number(qint64 n)
{
    return QLocale(QLocale::English).toString(n);
}

QString text(const FleetReport& r)
{
    QStringList lines;
    lines << QStringLiteral("Fleet report of %1 (made %2)").arg(r.folder(), rfc3339(r.generated()));
    // The count without a report is clients minus produced: 40 clients and 37 reports give 3.
    lines << QStringLiteral("Clients: %1; reports produced: %2; without a report: %3; stale (over %4 days): %5")
                 .arg(number(r.clients()), number(r.produced()), number(r.clients() - r.produced()),
                      number(r.staleDays()), number(r.staleCount()));
    lines << QStringLiteral("Bad links: %1 on %2 clients").arg(number(r.bad()), number(r.clientsWithBadLinks()));
    // Three separate passes keep each kind of line together: readable summaries without a report,
    // then stale clients, then unreadable files.
    for (const ClientSummary& s : r.summaries()) {
        if (s.readable() && !s.produced())
            lines << QStringLiteral("No report from %1 (%2): %3").arg(s.client, s.outcome, s.why);
    }
    for (const ClientSummary& s : r.summaries()) {
        if (r.isStale(s))
            lines << QStringLiteral("Stale: %1, last finished %2 (%3 days ago)")
                         .arg(s.client, rfc3339(s.finished), number(r.ageDays(s)));
    }
    for (const ClientSummary& s : r.summaries()) {
        if (!s.readable())
            lines << QStringLiteral("Unreadable: %1 (%2): %3").arg(s.client, s.file, s.error);
    }
    if (!r.badOnMost().isEmpty())
        lines << QStringLiteral("Server pages bad on the most clients:");
    // Capped at kPagesPrinted: 3 pages print 3 lines, 25 print 10.
    for (qsizetype i = 0; i < std::min(r.badOnMost().size(), kPagesPrinted); ++i)
        lines << QStringLiteral("%1  %2").arg(number(r.badOnMost()[i].clients), 6).arg(r.badOnMost()[i].path);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

// An unreadable summary is named and skipped: one client must not cost the picture of
// the others.
ExitCode FleetReportCommand::run(const Options& options, const QDateTime& now)
{
    // Builds an error handler that prints the given lead followed by the error's description.
    const auto complaint = [this](const QString& lead) {
        return [this, lead](const Error& e) { console_.complain(lead + e.description()); };
    };
    // The body returns a value, so reportErrors yields an optional that is empty when the read
    // raised; the complaint is already printed by then.
    const std::optional<FleetReport> report =
        reportErrors(complaint(QStringLiteral("cannot read the summaries' folder: ")),
                     [&] { return FleetReport::read(options.folder, now, options.staleDays); });
    if (!report)
        return ExitCode::NotDone;
    for (const ClientSummary& s : report->summaries()) {
        if (!s.readable())
            console_.complain(QStringLiteral("skipped the summary of %1 (%2): %3").arg(s.client, s.file, s.error));
    }

    // The &= lets a failed page still leave the JUnit file attempted; either failure turns the
    // exit code into NotDone.
    bool written = true;
    if (!options.htmlFile.isEmpty())
        written &= reportErrors(complaint(QStringLiteral("cannot write the page %1: ").arg(options.htmlFile)),
                                [&] { save(options.htmlFile, fleetPage(*report)); });
    if (!options.junitFile.isEmpty())
        written &= reportErrors(complaint(QStringLiteral("cannot write the JUnit file %1: ").arg(options.junitFile)),
                                [&] { save(options.junitFile, fleetJunit(*report)); });
    if (options.json)
        Console::write(console_.out, QString::fromUtf8(fleetJson(*report)).trimmed());
    else
        console_.print(text(*report));
    return written ? ExitCode::Success : ExitCode::NotDone;
}

}  // namespace qx::host::fleet
