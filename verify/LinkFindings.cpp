/*
 * Counts every tested target. A found one leaves only its key, and any other verdict marks its
 * entry and keeps the bad link beside that entry, in the same order.
 */
#include "LinkFindings.h"

#include "ReportVocabulary.h"

#include <QHash>

size_t LinkFindings::linkKey(const QString& location, const QString& name)
{
    // Multiplying the name's hash before the XOR keeps a location and name that trade places from
    // giving the same key.
    return qHash(location) ^ (qHash(name) * 1099511628211ULL);
}

void LinkFindings::record(qx::xml::Node& entry, const QString& location, const QString& name, const QString& path,
                          const qx::LookupVerdict& verdict)
{
    ++targets_;
    if (verdict.kind() == qx::LookupVerdict::Kind::Found) {
        okKeys_.push_back(linkKey(location, name));
        return;
    }
    BadLink bad;
    bad.location = location;
    bad.name = name;
    bad.path = path;
    bad.verdict = verdict.kind();
    bad.reason = verdict.reason();
    if (bad.verdict == qx::LookupVerdict::Kind::Unchecked) {
        entry.setAttribute(qx::report::kVerdict, qx::report::kUnchecked);
        entry.setAttribute(qx::report::kReason, bad.reason);
    } else {
        entry.setAttribute(qx::report::kVerdict, qx::report::kMissing);
    }
    bad_.push_back(std::move(bad));
    badEntries_.push_back(entry);
}
