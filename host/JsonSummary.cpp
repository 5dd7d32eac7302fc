#include "JsonSummary.h"

#include "RunStamp.h"

#include "platform/ConsoleMessageBoxes.h"
#include "platform/StringTable.h"
#include "suite/SuiteFactory.h"
#include "verify/SavedReport.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace qx::host {

namespace {

QString outcomeName(JsonSummary::Outcome outcome)
{
    switch (outcome) {
    case JsonSummary::Outcome::Produced: return QStringLiteral("produced");
    case JsonSummary::Outcome::Cancelled: return QStringLiteral("cancelled");
    case JsonSummary::Outcome::Terminated: return QStringLiteral("terminated");
    case JsonSummary::Outcome::Error: break;
    }
    return QStringLiteral("error");
}

// A bad link's likely new home, as the report's attributes give it: null when none.
QJsonValue movedTo(const SavedReport::Link& link)
{
    if (link.movedTo.isEmpty() || link.confidence.isEmpty())
        return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("path"), link.movedTo}, {QStringLiteral("confidence"), link.confidence}};
}

}  // namespace

BoxAnswer JsonSummary::show(const QString& text, const QString& title, BoxIcon icon, BoxButtons buttons)
{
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
    return QJsonDocument(toObject(outcome)).toJson(QJsonDocument::Compact);
}

QByteArray JsonSummary::finish(Outcome outcome)
{
    finished_ = toObject(outcome);
    return QJsonDocument(finished_).toJson(QJsonDocument::Compact);
}

QJsonObject JsonSummary::toObject(Outcome outcome) const
{
    QJsonObject summary{
        {QStringLiteral("outcome"), outcomeName(outcome)},
        {QStringLiteral("report"), QJsonValue::Null},
        {QStringLiteral("unfiled_files"), QJsonArray::fromStringList(unfiledFiles_)},
        {QStringLiteral("targets"), 0},
        {QStringLiteral("ok"), 0},
        {QStringLiteral("bad"), 0},
        {QStringLiteral("bad_links"), QJsonArray()},
        {QStringLiteral("boxes"), boxes_},
    };
    const QJsonObject stamp = RunStamp::now().toJson();
    for (auto field = stamp.begin(); field != stamp.end(); ++field)
        summary.insert(field.key(), field.value());
    if (xmlPath_.isEmpty())
        return summary;

    summary[QStringLiteral("report")] =
        QJsonObject{{QStringLiteral("xml"), xmlPath_}, {QStringLiteral("html"), htmlPath_}};
    SavedReport report;
    if (!report.load(xmlPath_, suite::readLimits())) {
        // Counting nothing would claim a clean run.
        for (const char* key : {"targets", "ok", "bad", "bad_links"})
            summary[QLatin1String(key)] = QJsonValue::Null;
        return summary;
    }
    // The statuses as the report writes them (strings 2008 and 2009).
    const QString ok = LoadResString(2008);
    const QString bad = LoadResString(2009);
    int targets = 0;
    int okCount = 0;
    QJsonArray badLinks;
    for (const SavedReport::Link& link : report.links()) {
        ++targets;
        if (link.status == ok) {
            ++okCount;
        } else if (link.status == bad) {
            badLinks.append(QJsonObject{
                {QStringLiteral("location"), link.location},
                {QStringLiteral("name"), link.name},
                {QStringLiteral("path"), link.path},
                {QStringLiteral("moved_to"), movedTo(link)},
            });
        }
    }
    summary[QStringLiteral("targets")] = targets;
    summary[QStringLiteral("ok")] = okCount;
    summary[QStringLiteral("bad")] = int(badLinks.size());
    summary[QStringLiteral("bad_links")] = badLinks;
    return summary;
}

}  // namespace qx::host
