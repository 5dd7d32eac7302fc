#pragma once

#include <QString>

// The names of the verification report's elements. The server's style sheet selects by
// them, so they are the report's contract with every sheet in the field; whatever writes
// or reads a report (its skeleton, the link entries of the walk, SavedReport for the check
// that a report is complete and the JSON summary) takes them from here.
//
//   QX_VerifyReport
//     QX_ReportHeading
//       QX_ReportName, QX_UserName, QX_ReportDate, QX_ReportTime,
//       QX_Date_Migration, QX_Categories
//     QX_ReportLinks
//       QX_Link (one per tested target; a bad one with the attributes verdict, reason,
//                new and bad_since)
//         Link_Location, Link_Name, Link_Path, Status
//         (attributes moved_to and confidence on a bad link whose page was found elsewhere)
//     QX_ReportFixed (after a walk: the links bad in the report before and OK now)
//       QX_FixedLink
//         Link_Location, Link_Name, Link_Path (as the report before gave them)
namespace qx::report {

inline const QString kReport = QStringLiteral("QX_VerifyReport");

inline const QString kHeading = QStringLiteral("QX_ReportHeading");
inline const QString kReportName = QStringLiteral("QX_ReportName");
inline const QString kUserName = QStringLiteral("QX_UserName");
inline const QString kReportDate = QStringLiteral("QX_ReportDate");
inline const QString kReportTime = QStringLiteral("QX_ReportTime");
inline const QString kDateMigration = QStringLiteral("QX_Date_Migration");
inline const QString kCategories = QStringLiteral("QX_Categories");

inline const QString kLinks = QStringLiteral("QX_ReportLinks");
inline const QString kLink = QStringLiteral("QX_Link");
// Where the entry stands among the favourites ("Book-->Heading"), its name, the path of
// the file tested as this machine shows it, and OK or Bad (strings 2008 and 2009).
inline const QString kLocation = QStringLiteral("Link_Location");
inline const QString kName = QStringLiteral("Link_Name");
inline const QString kPath = QStringLiteral("Link_Path");
inline const QString kStatus = QStringLiteral("Status");
// A bad link's likely new home: attributes, which a sheet that does not know them ignores,
// so that the four children and the status texts stay what every sheet relies on. The
// host path of the file, and "high" or "low".
inline const QString kMovedTo = QStringLiteral("moved_to");
inline const QString kConfidence = QStringLiteral("confidence");

// On a bad entry: whether the file is missing or its test failed (and why), whether it
// was OK or absent in the report before, and since when it has been reported bad
// (yyyy-MM-dd).
inline const QString kVerdict = QStringLiteral("verdict");
inline const QString kMissing = QStringLiteral("missing");
inline const QString kUnchecked = QStringLiteral("unchecked");
inline const QString kReason = QStringLiteral("reason");
inline const QString kNew = QStringLiteral("new");
inline const QString kBadSince = QStringLiteral("bad_since");

inline const QString kFixed = QStringLiteral("QX_ReportFixed");
inline const QString kFixedLink = QStringLiteral("QX_FixedLink");

// The entries' parent, selected from the document.
inline const QString kLinksXPath = QLatin1Char('/') + kReport + QLatin1Char('/') + kLinks;
inline const QString kFixedXPath = QLatin1Char('/') + kReport + QLatin1Char('/') + kFixed;

}  // namespace qx::report
