// Construction, the walk over the favourites, and the checks of books, headings and links.
#include "CVerifyUserFav.h"

#include "LinkFindings.h"
#include "LinkObserver.h"
#include "ReportRendering.h"
#include "ReportVocabulary.h"
#include "ServerReachability.h"
#include "WalkLookAhead.h"
#include "history/EarlierReport.h"
#include "history/ReportComparison.h"
#include "moves/MoveFinder.h"
#include "platform/Error.h"
#include "platform/ErrorReport.h"
#include "platform/StringTable.h"
#include "platform/files/LookupVerdict.h"
#include "platform/process/MemoryTuning.h"
#include "suite/FavoritesHeadings.h"
#include "suite/FavoritesVocabulary.h"
#include "suite/SettingsSnapshot.h"
#include "suite/SuiteFactory.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <limits>

using qx::xml::Node;
namespace fav = qx::favorites;

const QString CVerifyUserFav::kReportsBookName = QStringLiteral("User Favorites Verification Reports");
const QString CVerifyUserFav::kFavoritesLink =
    QStringLiteral("QXT@qx@dadede@qx@Corvane Administration Utility@qx@Verifying User Favorites Link");
const QString CVerifyUserFav::kStyleSheetPath =
    QStringLiteral("Docs\\_Global Information\\UserFav\\QX_VerifyReport.xsl");
const QString CVerifyUserFav::kViewerProgram = QStringLiteral("bin\\StartApp.exe");

namespace {

const QString kHeadingSeparator = QStringLiteral("-->");

// A node the procedure cannot do without: a missing one is "object variable not set".
const Node& need(const Node& node)
{
    if (node.isNull())
        throw qx::classicError(qx::err::ObjectVariableNotSet);
    return node;
}

QString needAttribute(const Node& element, const QString& name)
{
    std::optional<QString> value = element.attribute(name);
    if (!value)
        throw qx::classicError(qx::err::ObjectVariableNotSet);
    return *value;
}

// Counters and indexes are 16-bit: one more past 32767 is an overflow.
void increment(qint16& counter)
{
    if (counter == std::numeric_limits<qint16>::max())
        throw qx::classicError(qx::err::Overflow);
    ++counter;
}

// The document type of a path: the three characters after its last ".", or its first
// three characters when it has no ".".
QStringView documentType(QStringView path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path.left(3) : path.mid(dot + 1).left(3);
}

// Whether a document type is "htm" in any letter case.
bool isHtm(QStringView type)
{
    return type.compare(u"htm", Qt::CaseInsensitive) == 0;
}

// A reference that needs no joining: a share ("\\"), a drive or scheme (":"), an address
// ("//"), or, on this platform, an absolute path.
bool isCompleteReference(QStringView reference)
{
    if (reference.startsWith(u'/'))
        return true;
    // One pass for the three marks: asked for every relative target of a run.
    QChar previous;
    for (const QChar c : reference) {
        if (c == u':' || ((c == u'\\' || c == u'/') && c == previous))
            return true;
        previous = c;
    }
    return false;
}

// Whether the first ".html", ".htm", ".xml" or ".pdf" in the lower-case link ends it. For
// plain ASCII, lower case keeps every position, so a case-blind search gives the same
// answer without building the lower-case copy for every target.
bool endsWithDocumentExtension(const QString& link)
{
    static const QLatin1String extensions[] = {QLatin1String(".html"), QLatin1String(".htm"), QLatin1String(".xml"),
                                               QLatin1String(".pdf")};
    const bool ascii = std::all_of(link.cbegin(), link.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        for (const QLatin1String& ext : extensions) {
            if (link.endsWith(ext, Qt::CaseInsensitive)
                && link.indexOf(ext, 0, Qt::CaseInsensitive) + ext.size() == link.size())
                return true;
        }
        return false;
    }
    const QString lower = link.toLower();
    for (const QLatin1String& ext : extensions) {
        const qsizetype first = lower.indexOf(ext);
        if (first >= 0 && first + ext.size() == lower.size())
            return true;
    }
    return false;
}

}  // namespace

// The document element of a loaded favourites or book file. One that is missing, cannot
// be read or parsed, or was refused for what it holds (a declaration or entity not
// allowed, its size) says which file and why after the classic description.
Node CVerifyUserFav::rootOf(const qx::xml::Document& doc, const QString& hostPath)
{
    const Node root = doc.documentElement();
    // A parser's first message says what is wrong; the lines after it show where.
    const QString why = doc.refusal().isEmpty() ? doc.parseError().section(QLatin1Char('\n'), 0, 0) : doc.refusal();
    if (root.isNull() && !why.isEmpty()) {
        throw qx::errorBecause(qx::err::ObjectVariableNotSet, hostPath + QStringLiteral(": ") + why);
    }
    return need(root);
}

CVerifyUserFav::CVerifyUserFav(qx::MessageBoxes& boxes, QString& errMsg, VerifyRegional regional,
                               std::optional<ServerTrial> trial)
    : boxes_(boxes), errMsg_(errMsg), regional_(std::move(regional)), trial_(std::move(trial))
{
    Class_Initialize();
}

CVerifyUserFav::~CVerifyUserFav()
{
    Class_Terminate();
}

const qx::ReadLimits& CVerifyUserFav::limits()
{
    if (!limits_)
        limits_ = qx::suite::readLimits();
    return *limits_;
}

QString CVerifyUserFav::serverFolder() const
{
    return trial_ ? trial_->server() : qx::suite::createServerSettings()->GetQXServer();
}

const qx::FileSystem& CVerifyUserFav::fs()
{
    // One file-system object for the run: the drive table does not change while it lasts,
    // and reading it anew for every target would cost more than the existence test.
    if (!fs_)
        fs_.emplace(qx::suite::createFileSystem());
    return *fs_;
}

void CVerifyUserFav::requireInsideFavorites(const QString& path)
{
    fs().requireInside(path, QFileInfo(fs().hostPath(mTOCPath)).absolutePath());
}

// A failure releases both documents.
void CVerifyUserFav::Class_Initialize()
{
    const auto releaseAndReport = [&](const qx::Error& e) {
        mTOCDoc.reset();
        mReportDoc.reset();
        reporter().reportNumber(QStringLiteral("CVerifyUserFav::Class_Initialize()"), e, qx::BoxIcon::Critical);
    };
    qx::reportErrors(releaseAndReport, [&] {
        if (!GetQX_TOCPath())
            return;
        mTOCDoc = std::make_unique<qx::xml::Document>();
        mTOCDoc->load(fs().hostPath(mTOCPath), limits());  // a file that does not parse leaves an empty document
        if (trial_) {
            // A trial writes no report: its entries are kept in memory for the walk alone.
            namespace names = qx::report;
            mReportDoc = std::make_unique<qx::xml::Document>();
            mReportDoc->loadXml(
                (QStringLiteral("<%1><%2/><%3/></%1>").arg(names::kReport, names::kHeading, names::kLinks)).toUtf8());
            return;
        }
        if (!CheckReportXmlFile())
            return;
        mReportDoc = std::make_unique<qx::xml::Document>();
        if (reportSkeleton_.isEmpty())
            mReportDoc->load(fs().hostPath(mReportXmlPath), limits());
        else
            mReportDoc->loadXml(reportSkeleton_);
    });
}

// A report that fails itself is ignored, since nothing may escape a destructor.
void CVerifyUserFav::Class_Terminate()
{
    qx::ignoreErrors(
        [&] {
            const auto report =
                reporter().numberOnly(QStringLiteral("CVerifyUserFav::Class_Terminate()"), qx::BoxIcon::Critical);
            qx::reportErrors(report, [&] {
                rendering_.reset();
                mTOCDoc.reset();
                mReportDoc.reset();
            });
        },
        "CVerifyUserFav::Class_Terminate()");
}

bool CVerifyUserFav::VerifyUserFavorites()
{
    mBadLinkCount = 0;
    findings_ = std::make_shared<LinkFindings>();
    // A page rendered for a report that was not saved is dropped before the report.
    const auto report = reporter().withText(1009, QStringLiteral("CVerifyUserFav::VerifyUserFavorites()"));
    const auto dropPageAndReport = [&](const qx::Error& e) {
        if (lookAhead_)
            lookAhead_->finish();
        stop_.request_stop();  // the page is not waited for
        rendering_.reset();
        report(e);
    };
    const std::optional<bool> verified = qx::reportErrors(dropPageAndReport, [&] {
        if (!mReportDoc || !mTOCDoc)
            return false;

        Node links = need(need(mReportDoc->documentElement()).childElement(qx::report::kLinks));
        const Node books = need(rootOf(*mTOCDoc, fs().hostPath(mTOCPath)).childElement(fav::kBooks));
        const QList<Node> entries = books.childNodes();
        if (entries.size() > std::numeric_limits<qint16>::max())
            throw qx::classicError(qx::err::Overflow);
        const qint16 count = static_cast<qint16>(entries.size());

        if (count == 0) {
            boxes_.inform(qx::LoadResString(2011), QString(), qx::BoxIcon::Exclamation);
            return false;
        }
        // A server that cannot even be named is left to the steps that need it, which say so.
        QString server;
        qx::ignoreErrors([&] { server = serverFolder(); }, "CVerifyUserFav::VerifyUserFavorites");
        if (!ServerReachability::confirm(fs(), server, qx::suite::lookupTimeout(), boxes_))
            return false;

        // Read on the second core while the walk runs, and before a report of the same name
        // is replaced.
        EarlierReport earlier(fs(), limits(), *mTOCDoc, GetFavBookPath(QString()), kReportsBookName,
                              qx::LoadResString(2009));
        startLookAhead(entries);
        startMoveFinder();
        const auto forgetEntries = qScopeGuard([&] {
            if (lookAhead_)
                lookAhead_->finish();
        });
        qint16 index = 0;
        walkCancelled_ = false;
        pace_.setInterval(stillWalkingEvery);
        pace_.handled();
        for (const Node& node : entries) {
            // The server folder is read for every target of a book; its file is looked at
            // once for the whole entry.
            const qx::suite::SettingsSnapshot heldStill;
            if (lookAhead_)
                lookAhead_->walkAt(index);
            increment(index);
            const Node& entry = node.asElement();
            const Node bookFile = need(entry.childElement(fav::kBookFile));
            const std::optional<QString> type = bookFile.attribute(fav::kType);
            const QString reference = bookFile.text();
            const QString name = need(entry.childElement(fav::kBookName)).text();

            walkFile_ = fs().hostPath(mTOCPath);
            if (!type) {
                walkBook_ = {name, reference};
                VerifyBookXmlFile(GetFavBookPath(reference), links);
                walkBook_ = {};
            } else {
                QString target = GetFilepath(*type, reference);
                if (target.isEmpty())
                    target = reference;
                QString location;
                links.appendChild(VerifyandFormLink(name, target, location));
            }

            const float percent = static_cast<float>(100.0 / count * index);
            bool cancel = false;
            if (PercentDone)
                PercentDone(percent, cancel);
            pace_.handled();
            if (cancel || walkCancelled_)
                return false;
        }

        if (lookAhead_)
            lookAhead_->finish();
        findMoves();  // from the listings of the walk, before they are let go
        ReportComparison::compare(*findings_, earlier.take(), regional_.now().date(), *mReportDoc);
        findings_->setComplete();
        return trial_ || filesNothing_ || publishReport();
    });
    return verified.value_or(false);
}

// Raises what the save or the rendering raises.
bool CVerifyUserFav::publishReport()
{
    // The folders listed for names in another case served the walk; a large server's
    // listings are not kept through the rendering, when memory peaks.
    fs_.reset();
    requireInsideFavorites(mReportXmlPath);
    startRendering();  // the page renders on the second core while the report is saved
    // Saving and rendering a large report take seconds: this thread waits for both
    // through Waiting, free for its events (a window's paint, Cancel, a close).
    const QString reportFile = fs().hostPath(mReportXmlPath);
    // Not this run's skeleton: a report of the same name that another run made, and may
    // have filed.
    const qx::FileStamp there = qx::FileStamp::of(QFile::encodeName(reportFile));
    xmlReplacedEarlier_ = there.exists && !there.sameFile(xmlWritten_);
    const bool saved = awaitOffThread(
        [this, reportFile](std::stop_token stop) { xmlWritten_ = mReportDoc->save(reportFile, std::move(stop)); });
    if (!saved)
        return discardReport();

    const bool rendered = TransformRprtXmltoHtml();
    // Nothing is filed for a run stopped while its page was made.
    if (stop_.stop_requested())
        return discardReport();
    if (!rendered || !AddVerifReporttoFav())
        return false;
    // The report and its page are freed: their memory goes back before the question,
    // which may stay open for long.
    qx::giveFreeMemoryBack();
    ShowReportInQX();  // the viewer it starts inherits no thread of the run
    return true;
}

// Entries appended before an error stay.
void CVerifyUserFav::VerifyBookXmlFile(const QString& bookPath, Node& links)
{
    qx::reportErrors(reporter().withText(1010, QStringLiteral("CVerifyUserFav::VerifyBookXmlFile")), [&] {
        qx::xml::Document book;
        const QString hostPath = fs().hostPath(bookPath);
        // On a share the book may have been read, and its targets queued, while the one
        // before it was walked.
        const std::unique_ptr<qx::xml::Document> prepared = lookAhead_ ? lookAhead_->preparedBook(hostPath) : nullptr;
        if (prepared)
            book = std::move(*prepared);
        else
            book.load(hostPath, limits());  // a missing or broken file shows up below
        const Node root = rootOf(book, hostPath);
        walkFile_ = hostPath;
        const Node bookElement = need(root.childElement(fav::kBook));
        const Node bookFile = need(bookElement.childElement(fav::kBookFile));
        QString name = need(bookElement.childElement(fav::kBookName)).text();
        const QString reference = bookFile.text();
        const QString type = needAttribute(bookFile, fav::kType);
        if (isReportsBookUnderStoreName(name, reference, type))
            name = kReportsBookName;

        const QString target = GetFilepath(type, reference);
        if (name != kReportsBookName) {
            QString location;
            links.appendChild(VerifyandFormLink(name, target, location));
        }

        // The heading tree sits at Book_Master/Book_Headings: under any other root it is
        // missing, which the heading check reports.
        Node headings;
        if (root.nodeName() == fav::kBookMaster)
            headings = root.childElement(fav::kBookHeadings);
        if (lookAhead_ && !prepared)
            lookAhead_->queueHeadings(headings);
        VerifyLinkHeadings(name, headings, links);
    });
}

bool CVerifyUserFav::isReportsBookUnderStoreName(const QString& bookName, const QString& ownLink,
                                                 const QString& ownLinkType) const
{
    // The first run renames the reports book in QX_TOC.xml, then files its report, which
    // brings the book file's name in line. A filing that failed in between, and 1.0.0's
    // first builds, which renamed the book in QX_TOC.xml alone, leave the book file under
    // the name the store made it with. This run already reads it as the reports book, so
    // that its report is the one every later run makes, and its filing mends the file.
    return walkBook_.name == kReportsBookName && bookName == storeBookName() && ownLinkType == fav::kXmlType
        && ownLink == walkBook_.reference;
}

Node CVerifyUserFav::VerifyandFormLink(const QString& linkName, const QString& targetPath, QString& location)
{
    if (location.isEmpty())
        location = linkName;
    // A long book leaves the caller's events waiting no longer than one pace; once the
    // caller has asked to stop, the entry's remaining targets are not tested.
    if (StillWalking && !walkCancelled_ && pace_.due())
        StillWalking(walkCancelled_);
    if (walkCancelled_)
        return mReportDoc->createElement(qx::report::kLink);

    // One look tells whether the file is there and where it lies on this machine; on a
    // share that look was made ahead, together with others.
    std::optional<qx::FileSystem::Entry> ahead;
    if (lookAhead_)
        ahead = lookAhead_->answerFor(targetPath);
    // The walk changes nothing on the server: a folder listed for a name missing in it
    // answers for its other names.
    const qx::FileSystem::Entry target = ahead ? std::move(*ahead) : fs().findFromListings(targetPath);
    const qx::LookupVerdict verdict = qx::LookupVerdict::of(target);
    QString status;
    if (verdict.kind() == qx::LookupVerdict::Kind::Found) {
        status = qx::LoadResString(2008);
    } else {
        status = qx::LoadResString(2009);
        increment(mBadLinkCount);
    }

    // The report tells where the tested file lies on this machine, not how the favourites
    // spell it (nor in their letter case): a path a reader can paste into a file manager.
    const QString& shownPath = target.shownPath;
    Node link = mReportDoc->createElement(qx::report::kLink);
    link.appendTextElement(qx::report::kLocation, location);
    link.appendTextElement(qx::report::kName, linkName);
    link.appendTextElement(qx::report::kPath, shownPath);
    link.appendTextElement(qx::report::kStatus, status);
    if (findings_)
        findings_->record(link, location, linkName, shownPath, verdict);
    // The move finder is fed here and not as an observer: it writes its findings on this
    // entry of the report after the walk and needs the favourite's file and reference.
    noteForMoves(link, target, linkName, location);
    if (!linkObservers_.empty()) {
        const TestedLink tested{location, linkName, targetPath, shownPath, target.isFile};
        for (LinkObserver* observer : linkObservers_)
            observer->linkTested(tested);
    }
    return link;
}

// Returns what the path held (empty) after an error.
QString CVerifyUserFav::GetFilepath(const QString& linkType, const QString& fileReference)
{
    QString path;
    walkType_ = linkType;
    walkReference_ = fileReference;
    qx::reportErrors(reporter().withText(1012, QStringLiteral("CVerifyUserFav::GetFilepath")),
                     [&] { path = targetOf(linkType, fileReference); });
    return path;
}

QString CVerifyUserFav::targetOf(const QString& linkType, const QString& fileReference)
{
    QString path;
    bool htm = false;
    if (linkType == fav::kFullLinkType) {
        QString reference = fileReference;
        path = trial_ ? trial_->completeFilePath(reference)
                      : qx::suite::createFavoritesStore()->GetCompleteFilePath(reference);
        htm = isHtm(documentType(path));
    } else if (isCompleteReference(fileReference)) {
        path = fileReference;
        htm = isHtm(linkType);
    } else {
        // A relative "xml" reference is joined like any other: the favourites keep such
        // files beside QX_TOC.xml, so no second copy of the last component is added.
        htm = isHtm(documentType(fileReference));
        path = GetFavBookPath(fileReference);
    }

    if (htm && !path.isEmpty())
        path.chop(funReturnBookmark(path).size());
    return path;
}

// Returns what the result held (empty) after an error.
QString CVerifyUserFav::funReturnBookmark(const QString& link)
{
    QString bookmark;
    qx::reportErrors(reporter().withText(1014, QStringLiteral("CVerifyUserFav::funReturnBookmark")), [&] {
        // Without a "#" there is no bookmark whatever the link ends with.
        const qsizetype hash = link.lastIndexOf(QLatin1Char('#'));
        if (hash < 0)
            return;
        if (endsWithDocumentExtension(link))
            return;
        // A link with a "#" is never blank.
        bookmark = link.mid(hash);
    });
    return bookmark;
}

// After an error the book's remaining headings are not checked; entries made stay.
void CVerifyUserFav::VerifyLinkHeadings(const QString& bookName, const Node& headings, Node& links)
{
    qx::reportErrors(reporter().withText(1013, QStringLiteral("CVerifyUserFav::VerifyLinkHeadings")), [&] {
        fav::visitHeadings(headings, bookName, [&](const Node& heading, const QString& parentPath) {
            return checkHeading(heading, parentPath, links);
        });
    });
}

void CVerifyUserFav::startLookAhead(const QList<Node>& entries)
{
    lookAhead_.reset();
    int inFlight = qx::suite::testsInFlight();
    // Tests go ahead where the files lie on a share; on a local disk a test costs less
    // than handing it over.
    QString server;
    qx::ignoreErrors([&] { server = serverFolder(); }, "CVerifyUserFav::startLookAhead");
    const QString favorites = QFileInfo(fs().hostPath(mTOCPath)).absolutePath();
    const bool onShare = fs().isRemote(favorites) || (!server.isEmpty() && fs().isRemote(server));
    if (inFlight == 0)
        inFlight = onShare ? kTestsInFlightOnShares : 1;
    // On a share even one test at a time goes to another thread, where a test the share
    // does not answer can be given up on.
    if (inFlight <= 1 && !onShare)
        return;
    WalkLookAhead::Resolver resolver;
    resolver.target = [this](const QString& type, const QString& reference) { return targetOf(type, reference); };
    resolver.bookHostPath = [this](const QString& reference) { return fs().hostPath(GetFavBookPath(reference)); };
    lookAhead_ = std::make_unique<WalkLookAhead>(fs(), inFlight, entries, std::move(resolver), limits(),
                                                 qx::suite::lookupTimeout());
}

QString CVerifyUserFav::checkHeading(const Node& heading, const QString& parentPath, Node& links)
{
    const QString type = needAttribute(heading, fav::kType);
    const QString name = need(heading.childElement(fav::kHName)).text();
    const QString reference = need(heading.childElement(fav::kHFile)).text();
    QString location = parentPath + kHeadingSeparator + name;
    const QString target = GetFilepath(type, reference);
    links.appendChild(VerifyandFormLink(name, target, location));
    return location;
}
