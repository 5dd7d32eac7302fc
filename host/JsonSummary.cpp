#include "JsonSummary.h"

#include "platform/ConsoleMessageBoxes.h"
#include "platform/StringTable.h"
#include "platform/xml/Xml.h"
#include "suite/SuiteFactory.h"
#include "verify/ReportVocabulary.h"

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

QString childText(const xml::Node& entry, const QString& name)
{
    const xml::Node child = entry.childElement(name);
    return child.isNull() ? QString() : child.text();
}

// A bad link's likely new home, as the report's attributes give it: null when none.
QJsonValue movedTo(const xml::Node& entry)
{
    const std::optional<QString> path = entry.attribute(qx::report::kMovedTo);
    const std::optional<QString> confidence = entry.attribute(qx::report::kConfidence);
    if (!path || !confidence)
        return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("path"), *path}, {QStringLiteral("confidence"), *confidence}};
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
    if (xmlPath_.isEmpty())
        return QJsonDocument(summary).toJson(QJsonDocument::Compact);

    summary[QStringLiteral("report")] =
        QJsonObject{{QStringLiteral("xml"), xmlPath_}, {QStringLiteral("html"), htmlPath_}};
    xml::Document report;
    if (!report.load(xmlPath_, suite::readLimits())) {
        // Counting nothing would claim a clean run.
        for (const char* key : {"targets", "ok", "bad", "bad_links"})
            summary[QLatin1String(key)] = QJsonValue::Null;
        return QJsonDocument(summary).toJson(QJsonDocument::Compact);
    }
    // The statuses as the report writes them (strings 2008 and 2009).
    const QString ok = LoadResString(2008);
    const QString bad = LoadResString(2009);
    int targets = 0;
    int okCount = 0;
    QJsonArray badLinks;
    const xml::Node links = report.selectSingleNode(qx::report::kLinksXPath);
    for (const xml::Node& entry : links.isNull() ? QList<xml::Node>() : links.childNodes()) {
        if (!entry.isElement() || entry.nodeName() != qx::report::kLink)
            continue;
        ++targets;
        const QString status = childText(entry, qx::report::kStatus);
        if (status == ok) {
            ++okCount;
        } else if (status == bad) {
            badLinks.append(QJsonObject{
                {QStringLiteral("location"), childText(entry, qx::report::kLocation)},
                {QStringLiteral("name"), childText(entry, qx::report::kName)},
                {QStringLiteral("path"), childText(entry, qx::report::kPath)},
                {QStringLiteral("moved_to"), movedTo(entry)},
            });
        }
    }
    summary[QStringLiteral("targets")] = targets;
    summary[QStringLiteral("ok")] = okCount;
    summary[QStringLiteral("bad")] = int(badLinks.size());
    summary[QStringLiteral("bad_links")] = badLinks;
    return QJsonDocument(summary).toJson(QJsonDocument::Compact);
}

}  // namespace qx::host
