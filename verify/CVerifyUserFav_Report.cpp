// The report document: its folder, its time-stamped name and its skeleton.
#include "CVerifyUserFav.h"

#include "ReportVocabulary.h"
#include "ReportXmlWriter.h"
#include "SavedReport.h"
#include "platform/Error.h"
#include "platform/ErrorReport.h"
#include "platform/files/TrailingSeparator.h"
#include "platform/process/RegionalFormat.h"
#include "suite/SuiteFactory.h"

#include <QFileInfo>

namespace {

const QString kReportFolder = QStringLiteral("Verification_Report");
const QString kReportPrefix = QStringLiteral("QX_VerifyReport");
const QString kReportName = QStringLiteral("User Favorites Verification Report");

// Takes the place of the leftover error text that the message would otherwise start with.
const QString kCheckReportLead = QStringLiteral("Error in preparing the verification report");

// A report a run finished: it reads, and holds at least one entry (a run with no
// entries saves nothing). A skeleton, a broken file or a link is not one. One larger than
// the limits is not read; nothing says it is unfinished, so it counts as finished.
bool isCompleteReport(const QString& hostPath, const qx::ReadLimits& limits)
{
    const QFileInfo info(hostPath);
    if (info.isSymLink() || !info.isFile())
        return false;
    if (info.size() > limits.fileSize)
        return true;
    SavedReport report;
    return report.load(hostPath, limits) && report.holdsEntries();
}

}  // namespace

bool CVerifyUserFav::CheckReportXmlFile()
{
    const auto report = reporter().withLead(kCheckReportLead, QStringLiteral("CVerifyUserFav::CheckReportXmlFile"));
    return qx::reportErrors(report, [&] {
        QString folder = qx::suite::createFavoritesFolder()->Location() + kReportFolder;
        if (!fs().FolderExists(folder)) {
            try {
                fs().CreateFolder(folder);
            } catch (const qx::Error&) {
                // Another run at the same time may have made it since the look above.
                if (!fs().FolderExists(folder))
                    throw;
            }
        }
        FormReportFileName();
        folder = AppendBackSlash(folder);
        CreateReportXmlFile(folder + mReportFileName + QStringLiteral(".xml"));
    });
}

void CVerifyUserFav::FormReportFileName()
{
    qx::passOnErrors(QStringLiteral("CVerifyUserFav::FormReportFileName"), [&] {
        const QDateTime now = regional_.now();
        QString name = kReportPrefix + QLatin1Char('_') + qx::shortDateText(now.date(), regional_.locale)
            + QLatin1Char('_') + qx::timeTextWithSeconds(now.time(), regional_.locale);
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        name.replace(QLatin1Char(':'), QLatin1Char('_'));
        name.chop(2);
        mReportFileName = name;
    });
}

// mReportXmlPath is set only when the file was written.
void CVerifyUserFav::CreateReportXmlFile(const QString& path)
{
    qx::reportErrors(reporter().withText(1008, QStringLiteral("CVerifyUserFav::CreateReportXmlFile")), [&] {
        ReportXmlWriter writer;
        QStringList attributes;
        const QString userName = qx::suite::createSystemInfo()->UserName();

        // The declaration names no encoding, so the body is UTF-8, XML's default.
        QByteArray text = QByteArrayLiteral("<?xml version=\"1.0\"?>\r\n");

        writer.startDocument();
        namespace names = qx::report;
        writer.startElement(names::kReport);
        writer.startElement(names::kHeading);
        const QDateTime now = regional_.now();  // read apart from the name's clock, as documented
        GenerateXMLTag(writer, attributes, names::kReportName, kReportName);
        GenerateXMLTag(writer, attributes, names::kUserName, userName);
        GenerateXMLTag(writer, attributes, names::kReportDate, qx::shortDateText(now.date(), regional_.locale));
        GenerateXMLTag(writer, attributes, names::kReportTime, qx::timeTextWithSeconds(now.time(), regional_.locale));
        GenerateXMLTag(writer, attributes, names::kDateMigration, QString());
        GenerateXMLTag(writer, attributes, names::kCategories, QString());
        writer.endElement(names::kHeading);
        writer.startElement(names::kLinks);
        writer.endElement(names::kLinks);
        writer.endElement(names::kReport);

        text += writer.output();
        // A complete report of the same name (an earlier run within the same minute) is
        // not replaced by a skeleton: a run that does not finish must not cost it. This
        // run's report replaces it only once it is complete itself.
        if (isCompleteReport(fs().hostPath(path), limits())) {
            reportSkeleton_ = text;
        } else {
            requireInsideFavorites(path);
            xmlWritten_ = fs().CreateTextFile(path, text);  // replaced atomically
        }
        mReportXmlPath = path;
    });
}

void CVerifyUserFav::GenerateXMLTag(ReportXmlWriter& contentHandler, QStringList& attributes, const QString& tagName,
                                    const QString& value)
{
    qx::passOnErrors(QStringLiteral("CVerifyUserFav::GenerateXMLTag"), [&] {
        QList<QPair<QString, QString>> list;
        for (qsizetype i = 0; i + 1 < attributes.size(); i += 2)
            list.append({attributes[i], attributes[i + 1]});
        contentHandler.startElement(tagName, list);
        if (!value.isEmpty())
            contentHandler.characters(value);
        contentHandler.endElement(tagName);
        attributes.clear();
    });
}

// Returns the empty string after an error.
QString CVerifyUserFav::AppendBackSlash(const QString& path)
{
    QString result;
    const auto report =
        reporter().numberOnly(QStringLiteral("CVerifyUserFav::AppendBackSlash()"), qx::BoxIcon::Critical);
    qx::reportErrors(report, [&] { result = qx::withTrailingSeparator(path, QLatin1Char('\\')); });
    return result;
}
