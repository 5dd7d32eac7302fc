#pragma once

#include "platform/files/ReadLimits.h"
#include "platform/xml/Xml.h"

#include <QList>
#include <QString>

// A verification report read back from its file, for whoever looks at what a run wrote:
// the check that a report of the same name is finished, the JSON summary. It reads the
// report's names from ReportVocabulary.h, as the writer does.
class SavedReport {
public:
    // One entry of the report: where it stands among the favourites, its name, the path
    // tested as this machine shows it, and its status (strings 2008 and 2009).
    struct Link {
        QString location;
        QString name;
        QString path;
        QString status;
        // A bad link's attributes: its verdict ("missing" when the report names none),
        // the reason of an unchecked one, whether it is new since the last report and
        // since when it is bad (empty when not known).
        QString verdict;
        QString reason;
        bool isNew = true;
        QString badSince;
        // Its likely new home (a host path) and that move's confidence ("high" or
        // "low"), both empty when the run found none.
        QString movedTo;
        QString confidence;
    };

    // False when the file cannot be read: missing, larger than the limits, malformed.
    bool load(const QString& hostPath, const qx::ReadLimits& limits);
    // Whether its entries' part holds anything: a run that tested no target saves no
    // report, so one without is a skeleton.
    bool holdsEntries() const;
    // The entries, in the report's order.
    QList<Link> links() const;
    // The links bad in the report before and OK in this one (location, name and path).
    QList<Link> fixed() const;

private:
    qx::xml::Document report_;
};
