#include "ReportComparison.h"

#include "platform/xml/Xml.h"
#include "verify/LinkFindings.h"
#include "verify/ReportVocabulary.h"

#include <algorithm>

void ReportComparison::compare(LinkFindings& findings, EarlierReport::Found earlier, const QDate& today,
                               qx::xml::Document& report)
{
    namespace names = qx::report;
    const QString todayText = today.toString(Qt::ISODate);
    const QString yes = QStringLiteral("true");
    const QString no = QStringLiteral("false");
    for (size_t i = 0; i < findings.bad_.size(); ++i) {
        LinkFindings::BadLink& bad = findings.bad_[i];
        // A favourite that stands twice takes the earlier entries in their order.
        const auto before = earlier.badLinks.find({bad.location, bad.name});
        if (before != earlier.badLinks.end() && !before->isEmpty()) {
            bad.isNew = false;
            bad.badSince = before->takeFirst().badSince;
        } else {
            bad.isNew = true;
            bad.badSince = todayText;
        }
        qx::xml::Node& entry = findings.badEntries_[i];
        entry.setAttribute(names::kNew, bad.isNew ? yes : no);
        entry.setAttribute(names::kBadSince, bad.badSince);
    }

    // What is left of the earlier bad links and stands among this run's OK ones is mended;
    // a favourite removed since is neither.
    std::vector<size_t>& ok = findings.okKeys_;
    std::sort(ok.begin(), ok.end());
    findings.fixed_.clear();
    for (auto it = earlier.badLinks.cbegin(); it != earlier.badLinks.cend(); ++it) {
        if (it->isEmpty()
            || !std::binary_search(ok.begin(), ok.end(), LinkFindings::linkKey(it.key().first, it.key().second)))
            continue;
        for (const EarlierReport::BadLink& link : *it)
            findings.fixed_.push_back({it.key().first, it.key().second, link.path});
    }
    // In the order a reader looks for them: by where they stand.
    std::sort(findings.fixed_.begin(), findings.fixed_.end(), [](const auto& a, const auto& b) {
        return std::tie(a.location, a.name, a.path) < std::tie(b.location, b.name, b.path);
    });

    qx::xml::Node root = report.documentElement();
    if (root.isNull())
        return;
    qx::xml::Node fixed = report.createElement(names::kFixed);
    for (const LinkFindings::Link& link : findings.fixed_) {
        qx::xml::Node entry = report.createElement(names::kFixedLink);
        entry.appendTextElement(names::kLocation, link.location);
        entry.appendTextElement(names::kName, link.name);
        entry.appendTextElement(names::kPath, link.path);
        fixed.appendChild(entry);
    }
    root.appendChild(fixed);
}
