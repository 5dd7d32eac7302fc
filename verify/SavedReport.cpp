/*
 * Reads a saved verification report back through the platform XML document. It finds the entries'
 * parent and the fixed links' parent by the XPaths in ReportVocabulary.h and turns each matching
 * element into a Link. The queries only read report_, so they give something only after a
 * successful load().
 */
#include "SavedReport.h"

#include "ReportVocabulary.h"

namespace {

QString childText(const qx::xml::Node& entry, const QString& name)
{
    // A missing child gives an empty string rather than an error, so an incomplete entry still
    // yields a Link.
    const qx::xml::Node child = entry.childElement(name);
    return child.isNull() ? QString() : child.text();
}

}  // namespace

bool SavedReport::load(const QString& hostPath, const qx::ReadLimits& limits)
{
    return report_.load(hostPath, limits);
}

bool SavedReport::holdsEntries() const
{
    const qx::xml::Node entries = report_.selectSingleNode(qx::report::kLinksXPath);
    // A report without an entries element counts as a skeleton. Any element child counts as an
    // entry, whatever its name; text nodes do not.
    if (entries.isNull())
        return false;
    for (const qx::xml::Node& child : entries.childNodes()) {
        if (child.isElement())
            return true;
    }
    return false;
}

QList<SavedReport::Link> SavedReport::links() const
{
    QList<Link> links;
    const qx::xml::Node entries = report_.selectSingleNode(qx::report::kLinksXPath);
    // A missing parent gives an empty list.
    for (const qx::xml::Node& entry : entries.isNull() ? QList<qx::xml::Node>() : entries.childNodes()) {
        if (!entry.isElement() || entry.nodeName() != qx::report::kLink)
            continue;
        links.append({childText(entry, qx::report::kLocation), childText(entry, qx::report::kName),
                      childText(entry, qx::report::kPath), childText(entry, qx::report::kStatus),
                      entry.attribute(qx::report::kVerdict).value_or(qx::report::kMissing),
                      entry.attribute(qx::report::kReason).value_or(QString()),
                      entry.attribute(qx::report::kNew) != QLatin1String("false"),
                      entry.attribute(qx::report::kBadSince).value_or(QString()),
                      entry.attribute(qx::report::kMovedTo).value_or(QString()),
                      entry.attribute(qx::report::kConfidence).value_or(QString())});
    }
    return links;
}

QList<SavedReport::Link> SavedReport::fixed() const
{
    QList<Link> links;
    const qx::xml::Node mended = report_.selectSingleNode(qx::report::kFixedXPath);
    for (const qx::xml::Node& entry : mended.isNull() ? QList<qx::xml::Node>() : mended.childNodes()) {
        if (!entry.isElement() || entry.nodeName() != qx::report::kFixedLink)
            continue;
        // Only location, name and path are filled. The other fields keep their defaults: empty
        // status and verdict, and isNew true.
        Link link;
        link.location = childText(entry, qx::report::kLocation);
        link.name = childText(entry, qx::report::kName);
        link.path = childText(entry, qx::report::kPath);
        links.append(link);
    }
    return links;
}
