/*
 * Collects a verification run's summary as one JSON object. Each message box passes through show()
 * to the inner boxes and is recorded with its answer. The run then hands in its report paths,
 * unfiled files and walk findings, and toObject() assembles the outcome, the run stamp, the counts
 * and the bad links. With a report path, the counts are re-read from the saved XML; without one,
 * they come from the walk's findings. finish() keeps the object for later readers such as the
 * metrics.
 */
#include "JsonSummary.h"

#include "RunStamp.h"

#include "platform/ConsoleMessageBoxes.h"
#include "platform/StringTable.h"
#include "suite/SuiteFactory.h"
#include "verify/LinkFindings.h"
#include "verify/ReportVocabulary.h"
#include "verify/SavedReport.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace qx::host {

namespace {

// Error, and any value outside the listed ones, falls through to "error".
QString outcomeName(JsonSummary::Outcome outcome)
{
    switch (outcome) {
    case JsonSummary::Outcome::Produced: return QStringLiteral("produced");
    case JsonSummary::Outcome::Tried: return QStringLiteral("tried");
    case JsonSummary::Outcome::Cancelled: return QStringLiteral("cancelled");
    case JsonSummary::Outcome::Terminated: return QStringLiteral("terminated");
    case JsonSummary::Outcome::Error: break;
    }
    return QStringLiteral("error");
}

QJsonObject linkJson(const QString& location, const QString& name, const QString& path)
{
    return {{QStringLiteral("location"), location}, {QStringLiteral("name"), name}, {QStringLiteral("path"), path}};
}

// The reason is written only for an unchecked link; an empty badSince becomes JSON null rather
// than an empty string.
QJsonObject badLinkJson(const QString& location, const QString& name, const QString& path, const QString& verdict,
                        const QString& reason, bool isNew, const QString& badSince)
{
    QJsonObject link = linkJson(location, name, path);
    link[QStringLiteral("verdict")] = verdict;
    if (verdict == qx::report::kUnchecked)
        link[QStringLiteral("reason")] = reason;
    link[QStringLiteral("new")] = isNew;
    link[QStringLiteral("bad_since")] = badSince.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(badSince);
    return link;
}

// A bad link's likely new home, as the report's attributes give it: null when none.
QJsonValue movedTo(const SavedReport::Link& link)
{
    // Both a path and a confidence are needed; either one empty gives null.
    if (link.movedTo.isEmpty() || link.confidence.isEmpty())
        return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("path"), link.movedTo}, {QStringLiteral("confidence"), link.confidence}};
}

}  // namespace

BoxAnswer JsonSummary::show(const QString& text, const QString& title, BoxIcon icon, BoxButtons buttons)
{
    // The inner boxes decide the answer. The record is appended afterwards, so it holds what the
    // user answered, and boxes_ keeps every box in the order shown.
    const BoxAnswer answer = inner_.show(text, title, icon, buttons);
    boxes_.append(boxRecord(text, title, icon, buttons, answer));
    return answer;
}

void JsonSummary::setReport(const QString& xmlPath, const QString& htmlPath)
{
    xmlPath_ = xmlPath;
    htmlPath_ = htmlPath;
}

QByteArray JsonSummary::toJson(Outcome outcome) const
{
    // Built afresh on each call, so the stamp is taken anew; unlike finish(), it keeps nothing.
    return QJsonDocument(toObject(outcome)).toJson(QJsonDocument::Compact);
}

QByteArray JsonSummary::finish(Outcome outcome)
{
    // finished() returns this stored object, so the printed text and what later readers see are
    // the same summary.
    finished_ = toObject(outcome);
    return QJsonDocument(finished_).toJson(QJsonDocument::Compact);
}

QJsonObject JsonSummary::toObject(Outcome outcome) const
{
    // These defaults stand for a run with neither a report nor usable findings: report null,
    // counts 0, empty lists.
    QJsonObject summary{
        {QStringLiteral("outcome"), outcomeName(outcome)},
        {QStringLiteral("report"), QJsonValue::Null},
        {QStringLiteral("unfiled_files"), QJsonArray::fromStringList(unfiledFiles_)},
        {QStringLiteral("targets"), 0},
        {QStringLiteral("ok"), 0},
        {QStringLiteral("bad"), 0},
        {QStringLiteral("bad_links"), QJsonArray()},
        {QStringLiteral("fixed"), QJsonArray()},
        {QStringLiteral("boxes"), boxes_},
    };
    // The stamp's fields are merged in at the top level; a stamp key equal to one above would
    // replace it.
    const QJsonObject stamp = RunStamp::now().toJson();
    for (auto field = stamp.begin(); field != stamp.end(); ++field)
        summary.insert(field.key(), field.value());
    if (xmlPath_.isEmpty()) {
        // The page could not be made or filed: the walk still tells what it found. A run
        // the user stopped tells nothing of it.
        if (findings_ && outcome != Outcome::Cancelled) {
            QJsonArray badLinks;
            for (const LinkFindings::BadLink& link : findings_->badLinks()) {
                // The walk's verdict is mapped to the report's words: unchecked, otherwise
                // missing.
                const bool unchecked = link.verdict == LookupVerdict::Kind::Unchecked;
                QJsonObject entry = badLinkJson(link.location, link.name, link.path,
                                                unchecked ? qx::report::kUnchecked : qx::report::kMissing, link.reason,
                                                link.isNew, link.badSince);
                entry[QStringLiteral("moved_to")] = QJsonValue::Null;  // moves are looked for in a report
                badLinks.append(entry);
            }
            QJsonArray fixed;
            for (const LinkFindings::Link& link : findings_->fixed())
                fixed.append(linkJson(link.location, link.name, link.path));
            summary[QStringLiteral("fixed")] = fixed;
            // These counts come from the walk itself, whereas a report's counts are recounted from
            // its links below.
            summary[QStringLiteral("targets")] = findings_->targets();
            summary[QStringLiteral("ok")] = findings_->ok();
            summary[QStringLiteral("bad")] = findings_->bad();
            summary[QStringLiteral("bad_links")] = badLinks;
        }
        return summary;
    }

    summary[QStringLiteral("report")] =
        QJsonObject{{QStringLiteral("xml"), xmlPath_}, {QStringLiteral("html"), htmlPath_}};
    SavedReport report;
    // The report is loaded with the suite's read limits; on failure the report paths stay, but
    // every count and list becomes null.
    if (!report.load(xmlPath_, suite::readLimits())) {
        // Counting nothing would claim a clean run.
        for (const char* key : {"targets", "ok", "bad", "bad_links", "fixed"})
            summary[QLatin1String(key)] = QJsonValue::Null;
        return summary;
    }
    // The statuses as the report writes them (strings 2008 and 2009).
    const QString ok = LoadResString(2008);
    const QString bad = LoadResString(2009);
    int targets = 0;
    int okCount = 0;
    QJsonArray badLinks;
    // Every link counts as a target; a status that is neither the OK nor the bad string counts
    // only toward targets. For example, 10 links with 7 OK, 2 bad and 1 other give targets 10, ok
    // 7, bad 2.
    for (const SavedReport::Link& link : report.links()) {
        ++targets;
        if (link.status == ok) {
            ++okCount;
        } else if (link.status == bad) {
            QJsonObject entry =
                badLinkJson(link.location, link.name, link.path, link.verdict, link.reason, link.isNew, link.badSince);
            entry[QStringLiteral("moved_to")] = movedTo(link);
            badLinks.append(entry);
        }
    }
    QJsonArray fixed;
    for (const SavedReport::Link& link : report.fixed())
        fixed.append(linkJson(link.location, link.name, link.path));
    summary[QStringLiteral("targets")] = targets;
    summary[QStringLiteral("ok")] = okCount;
    // bad is the number of bad entries collected, not a separate tally.
    summary[QStringLiteral("bad")] = int(badLinks.size());
    summary[QStringLiteral("bad_links")] = badLinks;
    summary[QStringLiteral("fixed")] = fixed;
    return summary;
}

}  // namespace qx::host
