#pragma once

#include "platform/files/LookupVerdict.h"
#include "platform/xml/Xml.h"

#include <QString>

#include <vector>

// What a walk found, link by link: the walk hands every report entry it makes to this
// object, which marks a bad one with its verdict and keeps the figures a caller reads
// after the run (the JSON summary, a trial of another server), also when no page was
// made of them.
class LinkFindings {
public:
    struct Link {
        QString location;
        QString name;
        QString path;
    };
    struct BadLink : Link {
        qx::LookupVerdict::Kind verdict = qx::LookupVerdict::Kind::Missing;
        QString reason;  // for an unchecked one
        bool isNew = true;
        QString badSince;  // yyyy-MM-dd; empty until compared with an earlier report
    };

    // One entry of the report (a QX_Link of the run's document, which must outlive the
    // comparison with an earlier report) and the verdict on its target.
    void record(qx::xml::Node& entry, const QString& location, const QString& name, const QString& path,
                const qx::LookupVerdict& verdict);
    // The walk went through every favourite: the figures are the run's.
    void setComplete() { complete_ = true; }

    bool complete() const { return complete_; }
    int targets() const { return targets_; }
    int ok() const { return targets_ - int(bad_.size()); }
    int bad() const { return int(bad_.size()); }
    const std::vector<BadLink>& badLinks() const { return bad_; }
    // The links bad in the report before and OK now (after a ReportComparison).
    const std::vector<Link>& fixed() const { return fixed_; }

    // What stands for a link from one run to the next: where it stands and its name (its
    // path changes with the server, the favourite does not).
    static size_t linkKey(const QString& location, const QString& name);

private:
    friend class ReportComparison;

    int targets_ = 0;
    bool complete_ = false;
    std::vector<BadLink> bad_;
    std::vector<qx::xml::Node> badEntries_;  // the report entries of bad_, in order
    std::vector<size_t> okKeys_;             // of the OK links, for the comparison
    std::vector<Link> fixed_;
};
