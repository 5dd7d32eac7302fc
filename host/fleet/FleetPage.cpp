/*
 * Renders the report as one HTML page built up in a QString. In order, it has a head with the
 * security policy and embedded style, a header line, summary tiles, and the server pages bad on
 * the most clients. Then come the clients without a report, the unreadable summaries, and a table
 * of every client. Every text taken from the summaries or the folder passes through esc before it
 * goes into the markup, and numbers go through number. The page is returned as UTF-8, as its
 * charset declaration says.
 */
#include "FleetPage.h"

#include "FleetJson.h"

#include <QLocale>

#include <algorithm>

namespace qx::host::fleet {

namespace {

// The pages a reader takes in at a glance; fleet.json lists them all.
constexpr qsizetype kPagesShown = 25;

// This is the page's only style; the policy allows inline style and nothing else. It is appended
// with fromLatin1, so it has to stay plain ASCII or Latin-1 text.
const char* const kStyle = R"css(
body { font: 15px/1.45 system-ui, "DejaVu Sans", sans-serif; margin: 0; color: #1d2733; background: #f4f6f8; }
header { background: #1f3a5f; color: #fff; padding: 18px 32px; }
header h1 { margin: 0 0 4px; font-size: 22px; font-weight: 600; }
header p { margin: 0; opacity: .85; font-size: 13px; }
main { padding: 20px 32px 40px; max-width: 1200px; }
.tiles { display: flex; flex-wrap: wrap; gap: 12px; margin-bottom: 8px; }
.tile { background: #fff; border-radius: 6px; padding: 12px 16px; min-width: 130px; border-top: 4px solid #8a99a8; box-shadow: 0 1px 2px rgba(0,0,0,.08); }
.tile b { display: block; font-size: 26px; font-weight: 600; }
.tile span { font-size: 13px; color: #53606d; }
.tile.good { border-top-color: #2e8540; } .tile.bad { border-top-color: #c62828; } .tile.warn { border-top-color: #e08a00; }
h2 { font-size: 17px; margin: 26px 0 8px; }
table { border-collapse: collapse; background: #fff; width: 100%; box-shadow: 0 1px 2px rgba(0,0,0,.08); }
th, td { text-align: left; padding: 6px 10px; border-bottom: 1px solid #e3e7eb; vertical-align: top; }
th { background: #e9edf1; font-size: 13px; font-weight: 600; }
td:first-child, td.t { white-space: nowrap; }
td.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td.path { font-family: "DejaVu Sans Mono", monospace; font-size: 13px; word-break: break-all; }
.bar { display: inline-block; height: 10px; background: #c62828; border-radius: 2px; margin-right: 8px; vertical-align: middle; }
.state { display: inline-block; padding: 1px 8px; border-radius: 10px; font-size: 12px; font-weight: 600; white-space: nowrap; }
.ok { background: #dcefe0; color: #1b5e20; } .badlinks { background: #fde0dc; color: #b71c1c; }
.noreport { background: #b71c1c; color: #fff; } .stale { background: #fff0cc; color: #7a4b00; } .unreadable { background: #e0e0e0; color: #333; }
p.more, p.none { color: #53606d; font-size: 13px; }
)css";

QString esc(const QString& text)
{
    // Escapes <, >, & and the double quote, so a value can go in an element or in a quoted
    // attribute.
    return text.toHtmlEscaped();
}

QString number(qint64 n)
{
    // A fixed English locale groups digits the same way on every machine: 12345 gives 12,345.
    return QLocale(QLocale::English).toString(n);
}

QString tile(qint64 value, const QString& label, const char* kind)
{
    // kind is a tile class (good, bad or warn) or empty for a plain tile; only the label is
    // escaped, since kind is always a literal from this file.
    return QStringLiteral("<div class=\"tile %1\"><b>%2</b><span>%3</span></div>\n")
        .arg(QLatin1String(kind), number(value), esc(label));
}

QString state(const FleetReport& report, const ClientSummary& s)
{
    // Gives one main badge, in order: unreadable, then no report, then bad links, then OK. A stale
    // badge may follow it. isStale is false for an unreadable summary, so that one never gets the
    // stale badge.
    QString badges;
    if (!s.readable())
        badges = QStringLiteral("<span class=\"state unreadable\">unreadable</span>");
    else if (!s.produced())
        badges = QStringLiteral("<span class=\"state noreport\">no report: %1</span>").arg(esc(s.outcome));
    else if (s.bad.value_or(0) > 0)
        badges = QStringLiteral("<span class=\"state badlinks\">bad links</span>");
    else
        badges = QStringLiteral("<span class=\"state ok\">OK</span>");
    if (report.isStale(s))
        badges += QStringLiteral(" <span class=\"state stale\">stale</span>");
    return badges;
}

QString count(const std::optional<qint64>& n)
{
    // An unknown count shows as an en dash, not as 0.
    return n ? number(*n) : QStringLiteral("&ndash;");
}

}  // namespace

QByteArray fleetPage(const FleetReport& report)
{
    QString html;
    // Room for the fixed head and style plus about 400 characters per client; this is only a
    // capacity hint.
    html.reserve(4096 + report.summaries().size() * 400);
    html += QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Favourites verification across the fleet</title>\n<style>");
    html += QString::fromLatin1(kStyle);
    html += QStringLiteral("</style>\n</head>\n<body>\n<header>\n<h1>Favourites verification across the fleet</h1>\n");
    html += QStringLiteral("<p>%1 &middot; made %2 &middot; stale after %3 days</p>\n</header>\n<main>\n")
                .arg(esc(report.folder()), esc(rfc3339(report.generated())), number(report.staleDays()));

    // clients() counts only readable summaries, so this is the number of readable ones without a
    // produced report; unreadable ones are counted separately below.
    const int withoutReport = report.clients() - report.produced();
    qsizetype unreadable = 0;
    for (const ClientSummary& s : report.summaries())
        unreadable += s.readable() ? 0 : 1;
    html += QStringLiteral("<div class=\"tiles\">\n");
    html += tile(report.clients(), QStringLiteral("clients"), "");
    html += tile(report.produced(), QStringLiteral("reports produced"), "good");
    // A tile turns bad or warn only when its number is above zero.
    html += tile(withoutReport, QStringLiteral("without a report"), withoutReport > 0 ? "bad" : "good");
    html += tile(report.staleCount(), QStringLiteral("stale"), report.staleCount() > 0 ? "warn" : "good");
    html += tile(report.bad(), QStringLiteral("bad links on %1 clients").arg(number(report.clientsWithBadLinks())),
                 report.bad() > 0 ? "bad" : "good");
    if (unreadable > 0)
        html += tile(unreadable, QStringLiteral("summaries unreadable"), "warn");
    html += QStringLiteral("</div>\n");

    html += QStringLiteral("<h2>Server pages bad on the most clients</h2>\n");
    const QList<FleetReport::BadTarget>& pages = report.badOnMost();
    if (pages.isEmpty()) {
        html += QStringLiteral("<p class=\"none\">No bad links on any client.</p>\n");
    } else {
        // badOnMost is sorted most clients first, so the first entry sets the scale for all the
        // bars.
        const int most = pages.first().clients;
        html += QStringLiteral("<table>\n<tr><th>page</th><th>clients</th></tr>\n");
        for (qsizetype i = 0; i < std::min(pages.size(), kPagesShown); ++i) {
            // Bars scale to 160 px for the worst page, in whole pixels, with a minimum of 2. With
            // most at 10, a page bad on 3 clients gets 48 px. A page bad on 1 client out of 100
            // gets 1 px, which is raised to 2.
            const int width = std::max(2, pages[i].clients * 160 / most);
            html += QStringLiteral(
                        "<tr><td class=\"path\">%1</td><td class=\"n\"><span class=\"bar\" "
                        "style=\"width:%2px\"></span>%3</td></tr>\n")
                        .arg(esc(pages[i].path))
                        .arg(width)
                        .arg(number(pages[i].clients));
        }
        html += QStringLiteral("</table>\n");
        // Only the first kPagesShown pages are listed and the rest are only counted: 30 pages show
        // 25 and say 5 more.
        if (pages.size() > kPagesShown)
            html += QStringLiteral("<p class=\"more\">and %1 more pages (the JSON report lists them all)</p>\n")
                        .arg(number(pages.size() - kPagesShown));
    }

    if (withoutReport > 0) {
        html += QStringLiteral(
            "<h2>Clients without a report</h2>\n<table>\n"
            "<tr><th>client</th><th>outcome</th><th>why</th><th>finished</th></tr>\n");
        for (const ClientSummary& s : report.summaries()) {
            // The same condition that withoutReport counts, so this table has exactly that many
            // rows.
            if (s.readable() && !s.produced())
                html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td class=\"t\">%4</td></tr>\n")
                            .arg(esc(s.client), esc(s.outcome), esc(s.why), esc(rfc3339(s.finished)));
        }
        html += QStringLiteral("</table>\n");
    }
    if (unreadable > 0) {
        html += QStringLiteral(
            "<h2>Summaries that could not be read</h2>\n<table>\n"
            "<tr><th>client</th><th>file</th><th>why</th></tr>\n");
        for (const ClientSummary& s : report.summaries()) {
            if (!s.readable())
                html += QStringLiteral("<tr><td>%1</td><td class=\"path\">%2</td><td>%3</td></tr>\n")
                            .arg(esc(s.client), esc(s.file), esc(s.error));
        }
        html += QStringLiteral("</table>\n");
    }

    html += QStringLiteral(
        "<h2>All clients</h2>\n<table>\n<tr><th>client</th><th>state</th><th>finished</th>"
        "<th>host</th><th>user</th><th>targets</th><th>bad links</th></tr>\n");
    for (const ClientSummary& s : report.summaries()) {
        // An unreadable summary has only its name and a state badge; its other cells stay empty.
        if (!s.readable()) {
            html += QStringLiteral("<tr><td>%1</td><td>%2</td><td></td><td></td><td></td><td></td><td></td></tr>\n")
                        .arg(esc(s.client), state(report, s));
            continue;
        }
        QString finished = esc(rfc3339(s.finished));
        // A stale client's finish time also shows its age in whole days.
        if (report.isStale(s))
            finished += QStringLiteral(" (%1 days ago)").arg(number(report.ageDays(s)));
        // state() returns markup built from escaped parts, so it and finished go in as they are;
        // count() gives only digits, commas or an entity.
        html += QStringLiteral(
                    "<tr><td>%1</td><td>%2</td><td class=\"t\">%3</td><td>%4</td><td>%5</td><td class=\"n\">%6</td>"
                    "<td class=\"n\">%7</td></tr>\n")
                    .arg(esc(s.client), state(report, s), finished, esc(s.host), esc(s.user), count(s.targets),
                         count(s.bad));
    }
    html += QStringLiteral("</table>\n</main>\n</body>\n</html>\n");
    return html.toUtf8();
}

}  // namespace qx::host::fleet
