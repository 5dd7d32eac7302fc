/*
 * Writes the report as JUnit XML in two passes over the summaries. The first pass counts errors
 * and failures for the suite headers; the second writes one testcase per summary. A summary
 * without a produced report, unreadable ones included, is an error. A produced one with a positive
 * bad count is a failure, and the rest pass, so tests equals failures plus errors plus passing
 * cases.
 */
#include "FleetJunit.h"

#include "FleetJson.h"

#include <QXmlStreamWriter>

namespace qx::host::fleet {

QByteArray fleetJunit(const FleetReport& report)
{
    int failures = 0;
    int errors = 0;
    for (const ClientSummary& s : report.summaries()) {
        // produced() is also false for an unreadable summary, so this error count covers both
        // kinds of error case written below.
        if (!s.produced())
            ++errors;
        else if (s.bad.value_or(0) > 0)
            ++failures;
    }
    // Every summary is a test, unreadable ones included, unlike the report's clients().
    const QString tests = QString::number(report.summaries().size());

    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("qx-admin fleet-report"));
    xml.writeAttribute(QStringLiteral("tests"), tests);
    xml.writeAttribute(QStringLiteral("failures"), QString::number(failures));
    xml.writeAttribute(QStringLiteral("errors"), QString::number(errors));
    xml.writeStartElement(QStringLiteral("testsuite"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("favourites verification"));
    xml.writeAttribute(QStringLiteral("tests"), tests);
    xml.writeAttribute(QStringLiteral("failures"), QString::number(failures));
    xml.writeAttribute(QStringLiteral("errors"), QString::number(errors));
    xml.writeAttribute(QStringLiteral("skipped"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("timestamp"), rfc3339(report.generated()));
    // The summaries' folder goes in the attribute where JUnit expects a host name.
    xml.writeAttribute(QStringLiteral("hostname"), report.folder());
    for (const ClientSummary& s : report.summaries()) {
        xml.writeStartElement(QStringLiteral("testcase"));
        xml.writeAttribute(QStringLiteral("classname"), QStringLiteral("fleet"));
        xml.writeAttribute(QStringLiteral("name"), s.client);
        if (!s.readable()) {
            xml.writeStartElement(QStringLiteral("error"));
            xml.writeAttribute(QStringLiteral("type"), QStringLiteral("unreadable"));
            xml.writeAttribute(QStringLiteral("message"), QStringLiteral("summary not read: ") + s.error);
            xml.writeCharacters(s.file);
            xml.writeEndElement();
        } else if (!s.produced()) {
            xml.writeStartElement(QStringLiteral("error"));
            xml.writeAttribute(QStringLiteral("type"), s.outcome);
            // The multi-argument arg fills in outcome and why in one pass, so a % sequence inside
            // why is not replaced again.
            xml.writeAttribute(QStringLiteral("message"), QStringLiteral("no report (%1): %2").arg(s.outcome, s.why));
            xml.writeEndElement();
        } else if (s.bad.value_or(0) > 0) {
            xml.writeStartElement(QStringLiteral("failure"));
            xml.writeAttribute(QStringLiteral("type"), QStringLiteral("bad-links"));
            xml.writeAttribute(QStringLiteral("message"),
                               QStringLiteral("%1 bad links of %2 targets").arg(*s.bad).arg(s.targets.value_or(0)));
            xml.writeCharacters(s.badPaths.join(QLatin1Char('\n')));
            xml.writeEndElement();
        }
        // Only a readable summary has a finish time, host and user to report.
        if (s.readable()) {
            QString note = QStringLiteral("finished %1 on %2 for %3").arg(rfc3339(s.finished), s.host, s.user);
            if (report.isStale(s))
                note += QStringLiteral("; stale: %1 days ago").arg(report.ageDays(s));
            xml.writeTextElement(QStringLiteral("system-out"), note);
        }
        xml.writeEndElement();
    }
    // Closes testsuite, then testsuites.
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

}  // namespace qx::host::fleet
