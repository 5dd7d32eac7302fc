// Publishing: the favourites file, the style sheet, the HTML page, its filing among the
// favourites and the final question with the viewer.
#include "CVerifyUserFav.h"

#include "ReportRendering.h"
#include "platform/Error.h"
#include "platform/ErrorReport.h"
#include "platform/StringTable.h"
#include "platform/process/ExitCleanup.h"
#include "platform/process/Program.h"
#include "suite/FavoritesLock.h"
#include "suite/FavoritesVocabulary.h"
#include "suite/SuiteFactory.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

using qx::xml::Node;

namespace {

const QString kLinkSeparator = QStringLiteral("@qx@");
const QString kCrLf2 = QStringLiteral("\r\n\r\n");

// "QX_Master/QX_Books/Book[Book_Name='<title>']/<element>". The names put here are the
// engine's own constants, never text read from a file.
QString bookSelection(const QString& title, const QString& element)
{
    using namespace qx::favorites;
    return kMaster + QLatin1Char('/') + kBooks + QLatin1Char('/') + kBook + QLatin1Char('[') + kBookName
        + QStringLiteral("='") + title + QStringLiteral("']/") + element;
}

}  // namespace

QString CVerifyUserFav::htmlPath() const
{
    QString path = mReportXmlPath;
    if (path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        path.chop(4);
    return path + QStringLiteral(".html");
}

CVerifyUserFav::ReportPaths CVerifyUserFav::reportPaths()
{
    if (mReportXmlPath.isEmpty())
        return {};
    return {fs().hostPath(mReportXmlPath), fs().hostPath(htmlPath())};
}

CVerifyUserFav::ReportPaths CVerifyUserFav::writtenReportFiles()
{
    const ReportPaths paths = reportPaths();
    const auto onDisk = [&](const qx::FileStamp& written, const QString& path) {
        return !path.isEmpty() && qx::FileStamp::of(QFile::encodeName(path)).sameFile(written) ? path : QString();
    };
    return {onDisk(xmlWritten_, paths.xml), onDisk(htmlWritten_, paths.html)};
}

// Where the favourites cannot be locked nothing is removed: a file another run filed
// meanwhile must not go with the ones this run wrote.
CVerifyUserFav::ReportPaths CVerifyUserFav::discardUnfiledReport()
{
    if (mTOCPath.isEmpty())
        return writtenReportFiles();
    ReportPaths left;
    const std::optional<qx::Error> failed = qx::silenceErrors("CVerifyUserFav::discardUnfiledReport", [&] {
        // Another run files its report, and a page of the same name, under this lock.
        const qx::suite::FavoritesLock lock(QFileInfo(fs().hostPath(mTOCPath)).absolutePath(),
                                            qx::suite::favoritesLockWait());
        // A file that took the place of another run's report of the same name (a run
        // within the same minute) stays: that report may be filed already, and this
        // one is whole.
        const ReportPaths written = writtenReportFiles();
        const auto discard = [](const QString& path, bool replacedEarlier) -> QString {
            if (path.isEmpty() || replacedEarlier)
                return path;
            return QFile::remove(path) ? QString() : path;
        };
        left = {discard(written.xml, xmlReplacedEarlier_ || !reportSkeleton_.isEmpty()),
                discard(written.html, htmlReplacedEarlier_)};
    });
    return failed ? writtenReportFiles() : left;
}

bool CVerifyUserFav::GetQX_TOCPath()
{
    const auto report = reporter().withText(1007, QStringLiteral("CVerifyUserFav::GetQX_TOCPath"));
    const std::optional<bool> found = qx::reportErrors(report, [&] {
        const QString path = qx::suite::createFavoritesFolder()->Location() + qx::favorites::kFavoritesFile;
        if (fs().FileExists(path)) {
            mTOCPath = path;
            return true;
        }
        boxes_.inform(qx::LoadResString(2011), QString(), qx::BoxIcon::Exclamation);
        return false;
    });
    return found.value_or(false);
}

// Returns the empty string after an error.
QString CVerifyUserFav::GetFavBookPath(const QString& fileName)
{
    const auto report = reporter().withText(1018, QStringLiteral("CVerifyUserFav::GetFavBookPath"));
    const std::optional<QString> bookPath = qx::reportErrors(report, [&] {
        const QString location = qx::suite::createFavoritesFolder()->Location();
        return location.isEmpty() ? fileName : AppendBackSlash(location) + fileName;
    });
    return bookPath.value_or(QString());
}

// Returns the empty string after an error.
QString CVerifyUserFav::GetXslPath()
{
    const auto report = reporter().withText(1017, QStringLiteral("CVerifyUserFav::GetXslPath"));
    const std::optional<QString> xslPath = qx::reportErrors(report, [&] {
        const QString server = qx::suite::createServerSettings()->GetQXServer();
        return AppendBackSlash(server) + kStyleSheetPath;
    });
    return xslPath.value_or(QString());
}

// Silent: a rendering that cannot start is left to the rendering step, which finds the
// sheet's path again and reports what stops it.
void CVerifyUserFav::startRendering()
{
    QString xslPath;
    if (qx::silenceErrors("CVerifyUserFav::startRendering", [&] {
            xslPath = AppendBackSlash(qx::suite::createServerSettings()->GetQXServer()) + kStyleSheetPath;
        }))
        return;
    rendering_ = std::make_unique<ReportRendering>(*mReportDoc, xslPath, fs().hostPath(xslPath),
                                                   fs().displayPath(xslPath), limits(), stop_.get_token());
}

// After an error nothing is written. A run stopped meanwhile returns false without a
// report.
bool CVerifyUserFav::TransformRprtXmltoHtml()
{
    bool written = false;
    qx::reportErrors(reporter().withText(1015, QStringLiteral("CVerifyUserFav::TransformRprtXmltoHTML")), [&] {
        const QString xslPath = GetXslPath();
        const bool started = rendering_ && rendering_->sheetPath() == xslPath;
        const QString sheetFile = started ? QString() : fs().hostPath(xslPath);
        const QString sheetShown = started ? QString() : fs().displayPath(xslPath);
        const qx::ReadLimits readLimits = limits();
        // Waited for on another thread, like the save before it.
        written = awaitOffThread([&](std::stop_token stop) {
            // However this ends, the rendering thread has freed the transformation's
            // memory before the run goes on.
            const auto joinRendering = qScopeGuard([this] { rendering_.reset(); });
            // The page started while the report was saved serves when it used the same
            // sheet. The saved report is read by nothing else: it is freed as soon as the
            // sheet is done with it, while the other thread writes the page out.
            QByteArray html;
            if (started) {
                rendering_->waitUntilReportRead();
                mReportDoc.reset();
                html = rendering_->take();
            } else {
                html = ReportRendering::render(*mReportDoc, sheetFile, sheetShown, readLimits, std::move(stop));
            }
            requireInsideFavorites(htmlPath());
            htmlReplacedEarlier_ = fs().FileExists(htmlPath());
            htmlWritten_ = fs().CreateTextFile(htmlPath(), html);  // unchanged, replaced atomically
        });
    });
    return written;
}

// The work's error goes to the caller, but for a stopped run, whose work ends with
// whatever its stop made it raise.
bool CVerifyUserFav::awaitOffThread(qx::PendingWork::Work work)
{
    qx::PendingWork pending(std::move(work), stop_);
    // A process ended meanwhile (a window whose X11 connection broke) stops the work too,
    // and leaves neither its temporaries nor the run's report files behind.
    const qx::ExitCleanup atExit([&] {
        pending.requestStop();
        pending.wait();
        discardReport();
    });
    try {
        if (Waiting)
            Waiting(pending);
    } catch (...) {
        // The run ends with the handler's error: its work is not waited for to its end.
        pending.requestStop();
        throw;
    }
    pending.wait();
    if (stop_.stop_requested()) {
        qx::ignoreErrors([&] { pending.rethrowError(); }, "CVerifyUserFav::awaitOffThread");
        return false;
    }
    pending.rethrowError();
    return true;
}

// Raises nothing: a report file that cannot be removed stays, and is named among the
// files the run left.
bool CVerifyUserFav::discardReport()
{
    discardUnfiledReport();
    return false;
}

bool CVerifyUserFav::AddVerifReporttoFav()
{
    return qx::reportErrors(reporter().withText(1016, QStringLiteral("CVerifyUserFav::AddVerifReporttoFav")), [&] {
        // Another run may be filing into the same favourites. From the look for the reports
        // book to the last write this run holds them alone, and it looks at them as they
        // are now, not as they were when the run began.
        const QString tocFile = fs().hostPath(mTOCPath);
        const qx::suite::FavoritesLock lock(QFileInfo(tocFile).absolutePath(), qx::suite::favoritesLockWait());
        // A favourites file that cannot be read now must stop the filing: taken for one
        // without a reports book, it would get a second one, and the first one's reports
        // would be lost from view.
        if (!mTOCDoc->load(tocFile, limits()))
            rootOf(*mTOCDoc, tocFile);
        const Node found = mTOCDoc->selectSingleNode(bookSelection(kReportsBookName, qx::favorites::kBookName));
        const auto store = qx::suite::createFavoritesStore();
        if (found.isNull()) {
            store->AddNodeToFav(kFavoritesLink);
            mTOCDoc->load(fs().hostPath(mTOCPath), limits());  // outcome not examined: the rename finds nothing then
            ChangeReportsNodeName();
        }

        const Node acroNode = mTOCDoc->selectSingleNode(bookSelection(kReportsBookName, qx::favorites::kBookAcro));
        QString acronym = acroNode.isNull() ? QString() : acroNode.text();

        QString relativePath = QStringLiteral("Verification_Report\\") + mReportFileName + QStringLiteral(".html");
        QString displayName = relativePath.mid(relativePath.indexOf(QLatin1Char('\\')) + 1);
        displayName.chop(5);
        qint32 kind = 1;
        store->AddBookFileToFav(acronym, relativePath, displayName, kind);

        mReportTarget = acronym + kLinkSeparator + mReportFileName;
    });
}

QString CVerifyUserFav::storeBookName()
{
    return kFavoritesLink.mid(kFavoritesLink.lastIndexOf(kLinkSeparator) + kLinkSeparator.size());
}

// After an error the favourites file is not saved.
void CVerifyUserFav::ChangeReportsNodeName()
{
    const auto report =
        reporter().numberOnly(QStringLiteral("CVerifyUserFav::ChangeReportsNodeName()"), qx::BoxIcon::Information);
    qx::reportErrors(report, [&] {
        Node name = mTOCDoc->selectSingleNode(bookSelection(storeBookName(), qx::favorites::kBookName));
        if (name.isNull())
            throw qx::classicError(qx::err::ObjectVariableNotSet);
        name.setText(kReportsBookName);
        requireInsideFavorites(mTOCPath);
        mTOCDoc->save(fs().hostPath(mTOCPath));  // replaced atomically
    });
}

void CVerifyUserFav::ShowReportInQX()
{
    qx::reportErrors(reporter().withText(1019, QStringLiteral("CVerifyUserFav::ShowReportInQX")), [&] {
        // The page as it lies on this machine, ready to be pasted into a file manager.
        const QString message = qx::LoadResString(2004) + kCrLf2 + qx::LoadResString(2005) + kCrLf2
            + fs().displayPath(htmlPath()) + kCrLf2 + qx::LoadResString(2006) + QString::number(mBadLinkCount) + kCrLf2
            + qx::LoadResString(2007);
        const qx::BoxAnswer answer = boxes_.show(message, QStringLiteral("User Favorites Verification"),
                                                 qx::BoxIcon::None, qx::BoxButtons::YesNo);
        if (answer != qx::BoxAnswer::Yes)
            return;

        // The target goes to the viewer as an argument of its own; one that begins like an
        // option ("-", from an acronym in a shared favourites file) could make the viewer
        // do something else than show a report.
        if (mReportTarget.startsWith(QLatin1Char('-'))) {
            throw qx::Error(qx::err::InvalidProcedureCall,
                            QStringLiteral("The report target \"%1\" could be taken for an option by the viewer; "
                                           "it is not started.")
                                .arg(mReportTarget));
        }
        const QString program = qx::suite::createSettingsStore()->ClientPath() + kViewerProgram;
        // A program and its argument list, never a command string: blanks, quotes or
        // semicolons in the client path or the report name stay inert.
        const QStringList arguments{QStringLiteral("4"), mReportTarget};
        mViewerCommandLine = qx::composeCommandLine(program, arguments);
        qx::startProgram(fs().hostPath(program), arguments);
    });
}
