#pragma once

#include "platform/ErrorReport.h"
#include "platform/MessageBoxes.h"
#include "platform/files/FileSystem.h"
#include "platform/process/PendingWork.h"
#include "platform/xml/Xml.h"
#include "verify/ServerTrial.h"
#include "verify/WalkPace.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class LinkFindings;
class ReportRendering;
namespace qx::moves {
class MoveFinder;
struct Move;
}  // namespace qx::moves
class ReportXmlWriter;
class WalkLookAhead;
class LinkObserver;

// The regional formats and the clock a verification run reads. A run uses the user's
// own settings; tests fix both so that report names can be compared.
struct VerifyRegional {
    QLocale locale = QLocale::system();
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

// The verification engine: checks the current user's favourites against the files they
// point to, writes the report, renders it with the server's style sheet, files it among
// the favourites and offers to show it. One object serves one run: construction finds the
// favourites and writes the report skeleton, VerifyUserFavorites walks, publishes and asks.
class CVerifyUserFav {
public:
    // errMsg is where error reports leave their text (the library's gErrMsg). With a
    // trial, the run verifies against the trial's server and ends after the walk: no
    // report file, no page, nothing filed; VerifyUserFavorites is true once it walked
    // every favourite, and findings() tells what it found.
    CVerifyUserFav(qx::MessageBoxes& boxes, QString& errMsg, VerifyRegional regional = {},
                   std::optional<ServerTrial> trial = std::nullopt);
    ~CVerifyUserFav();
    CVerifyUserFav(const CVerifyUserFav&) = delete;
    CVerifyUserFav& operator=(const CVerifyUserFav&) = delete;

    // True only when the report was produced, filed and offered to the user.
    bool VerifyUserFavorites();

    // Where the report's files lie on this machine: the XML report and the HTML page made
    // from it. Empty before the report file is named.
    struct ReportPaths {
        QString xml;
        QString html;
    };
    ReportPaths reportPaths();
    // The report files this run wrote that are on disk now, still the files it wrote
    // (empty where none): after a run that filed no report, its skeleton or its unfiled
    // report and page. Another run of the same minute gets the same names, and a file it
    // put there since is not this run's.
    ReportPaths writtenReportFiles();
    // After a run that filed no report: removes those files, but a file that took the
    // place of another run's. Under the favourites lock, so that no run files a report
    // meanwhile; where the lock cannot be had, nothing is removed. Returns what stays of
    // the run's own files (empty where nothing does).
    ReportPaths discardUnfiledReport();

    // Raised once after each favourites entry. The handler may set lbCancel to stop the
    // walk; whatever it throws comes back into VerifyUserFavorites and is reported there.
    std::function<void(float Percent, bool& lbCancel)> PercentDone;
    // Raised while one entry takes long (a book of many headings), once every
    // `stillWalkingEvery` of walking, so that the caller handles its events meanwhile
    // (PercentDone comes only after the entry). The handler may set lbCancel: the walk then
    // tests nothing more and ends after the entry as a cancelled one. What it throws is
    // reported where the walk is.
    std::function<void(bool& lbCancel)> StillWalking;
    std::chrono::milliseconds stillWalkingEvery = WalkPace::kEvery;
    // Raised whenever the run, after the walk, waits for work it gave another thread (the
    // report's save; its page, rendered and written). The handler returns once the work
    // has finished, handling its own thread's events meanwhile: a window stays drawn and
    // answers. It may ask the work to stop (PendingWork::requestStop, any time until the
    // run ends): the style sheet and the saves then end early, nothing is filed, the report
    // files of the run are removed and VerifyUserFavorites returns false without a box.
    // Whatever the handler throws is reported like PercentDone's. Unset: the run blocks.
    std::function<void(qx::PendingWork& work)> Waiting;
    // Hands each link the walk tests to the observer too (LinkObserver.h), which must
    // outlive the run.
    void addLinkObserver(LinkObserver& observer) { linkObservers_.push_back(&observer); }

    // A run that files nothing: the walk and the search for moved pages, no report saved,
    // rendered, filed or offered (a repair's verification). VerifyUserFavorites then
    // returns true once the walk is done; discardUnfiledReport() removes the skeleton.
    void setFilesNothing(bool filesNothing) { filesNothing_ = filesNothing; }
    // Whether the run looks for the new homes of bad links into the server (on unless
    // told; the benchmark compares a run without).
    void setFindsMoves(bool findsMoves) { findsMoves_ = findsMoves; }

    // A bad link into the server with a likely new home, and the favourite it came from:
    // the file that holds it (a host path), its reference as written and its link type.
    struct FoundMove {
        QString location;
        QString name;
        QString oldPath;  // the target as tested, a host path
        QString newPath;  // a host path
        bool high = false;
        QString favoritesFile;
        QString reference;
        QString type;
    };
    const std::vector<FoundMove>& foundMoves() const { return foundMoves_; }

    // Read access to the run's state (the panel, the host and tests).
    const QString& tocPath() const { return mTOCPath; }
    const QString& reportXmlPath() const { return mReportXmlPath; }
    const QString& reportFileName() const { return mReportFileName; }
    const QString& reportTarget() const { return mReportTarget; }
    qint16 badLinkCount() const { return mBadLinkCount; }
    // What the walk found, link by link; complete() once it went through every favourite
    // (also when no report was filed). Null before a walk.
    std::shared_ptr<const LinkFindings> findings() const { return findings_; }
    bool hasTocDocument() const { return mTOCDoc != nullptr; }
    // The report document is there from construction until its page is rendered.
    bool hasReportDocument() const { return mReportDoc != nullptr; }
    // The viewer's command line as typed (composed when the viewer is started; for logs).
    const QString& viewerCommandLine() const { return mViewerCommandLine; }

    // Fixed names of the report and its publishing.
    static const QString kReportsBookName;  // "User Favorites Verification Reports"
    static const QString kFavoritesLink;    // the link string given to the store
    static const QString kStyleSheetPath;   // under the server folder
    static const QString kViewerProgram;    // under the client folder

private:
    // Tests call the procedures one by one through this friend.
    friend class CVerifyUserFavTest;

    // Construction and end of a run.
    void Class_Initialize();
    void Class_Terminate();

    // Report document.
    bool CheckReportXmlFile();
    void FormReportFileName();
    void CreateReportXmlFile(const QString& path);
    // attributes: name, value, name, value...; cleared once the element is written.
    void GenerateXMLTag(ReportXmlWriter& contentHandler, QStringList& attributes, const QString& tagName,
                        const QString& value);
    QString AppendBackSlash(const QString& path);

    // Book, heading and link checks.
    void VerifyBookXmlFile(const QString& bookPath, qx::xml::Node& links);
    qx::xml::Node VerifyandFormLink(const QString& linkName, const QString& targetPath, QString& location);
    QString GetFilepath(const QString& linkType, const QString& fileReference);
    // GetFilepath without its handler.
    QString targetOf(const QString& linkType, const QString& fileReference);
    void VerifyLinkHeadings(const QString& bookName, const qx::xml::Node& headings, qx::xml::Node& links);
    QString funReturnBookmark(const QString& link);
    // Whether the book being walked is the reports book left half-filed: named so in
    // QX_TOC.xml while its book file, of the store's own layout, still carries the
    // store's name.
    bool isReportsBookUnderStoreName(const QString& bookName, const QString& ownLink, const QString& ownLinkType) const;

    // Where the files lie on a share, the walk's tests are made ahead of it (lookAhead_);
    // on a local disk a test costs less than handing it over.
    void startLookAhead(const QList<qx::xml::Node>& entries);
    static constexpr int kTestsInFlightOnShares = 16;

    // Publishing.
    bool GetQX_TOCPath();
    QString GetFavBookPath(const QString& fileName);
    QString GetXslPath();
    bool TransformRprtXmltoHtml();
    // Starts rendering the page of the finished report on a second thread.
    void startRendering();
    // After the walk: the report saved, its page rendered, both filed, the final question.
    bool publishReport();
    bool AddVerifReporttoFav();
    void ChangeReportsNodeName();
    // The name the store gives the book it makes for the reports: the favourites link's
    // last field.
    static QString storeBookName();
    // The document element of a loaded favourites or book file; raises, naming the file
    // and why, when there is none.
    static qx::xml::Node rootOf(const qx::xml::Document& doc, const QString& hostPath);
    void ShowReportInQX();
    // Runs the work on a thread of its own and waits for it through Waiting. False when
    // the run was stopped meanwhile; else raises what the work raised.
    bool awaitOffThread(qx::PendingWork::Work work);
    // After a stop in the last phase: removes the report and page this run wrote, so
    // that a stopped run leaves no report behind. Returns false, the run's result.
    bool discardReport();

    // Moved pages (CVerifyUserFav_Moves.cpp): the finder made at the walk's start when a
    // server is in use, each tested target handed to it, its moves written on the report's
    // entries after the walk.
    void startMoveFinder();
    void noteForMoves(qx::xml::Node& link, const qx::FileSystem::Entry& target, const QString& linkName,
                      const QString& location);
    void findMoves();

    // Reports into the caller's error message (the library's gErrMsg), with the run's boxes.
    qx::Reporter reporter() const { return {boxes_, errMsg_}; }
    // One heading of VerifyLinkHeadings; returns its heading path.
    QString checkHeading(const qx::xml::Node& heading, const QString& parentPath, qx::xml::Node& links);
    // The report's HTML path: the XML path with its extension ".xml" made ".html".
    QString htmlPath() const;
    // The server folder the run verifies against: the trial's, else the current one.
    QString serverFolder() const;
    // The file-system object of this run (drive names mapped through the suite's table).
    const qx::FileSystem& fs();
    // How much of a file this run reads (the suite's limits, read once).
    const qx::ReadLimits& limits();
    // Raises 75 unless a file written at the path lands inside the favourites folder (the
    // folder of QX_TOC.xml), links resolved: a shared folder must not lead a run's writes
    // elsewhere.
    void requireInsideFavorites(const QString& path);

    qx::MessageBoxes& boxes_;
    QString& errMsg_;
    VerifyRegional regional_;
    std::optional<ServerTrial> trial_;
    std::optional<qx::FileSystem> fs_;
    std::optional<qx::ReadLimits> limits_;
    std::vector<LinkObserver*> linkObservers_;
    std::unique_ptr<WalkLookAhead> lookAhead_;  // from the walk's start; finished at its end
    // The favourites entry of the book being checked: its name and book file reference.
    struct WalkBook {
        QString name;
        QString reference;
    } walkBook_;
    WalkPace pace_;
    bool walkCancelled_ = false;  // by StillWalking, within an entry

    std::shared_ptr<LinkFindings> findings_;  // of the walk

    QString mTOCPath;
    QString mReportXmlPath;
    QString mReportFileName;
    std::unique_ptr<qx::xml::Document> mTOCDoc;
    std::unique_ptr<qx::xml::Document> mReportDoc;
    // The page being rendered while the report is saved; reads mReportDoc until it says
    // it is done with it.
    std::unique_ptr<ReportRendering> rendering_;
    // Stops whatever the run has given other threads after the walk (Waiting).
    std::stop_source stop_;
    QString mReportTarget;
    qint16 mBadLinkCount = 0;

    std::unique_ptr<qx::moves::MoveFinder> moveFinder_;
    struct PendingMove {
        qx::xml::Node link;
        FoundMove move;
    };
    std::vector<PendingMove> pendingMoves_;  // by the finder's number of the bad link
    std::vector<FoundMove> foundMoves_;
    // The favourite being tested: its file (a host path), link type and reference.
    QString walkFile_;
    QString walkType_;
    QString walkReference_;
    bool filesNothing_ = false;
    bool findsMoves_ = true;

    QString mViewerCommandLine;
    // The files this run wrote, as they were written: what stands at their names later
    // is theirs only where it is still the same file.
    qx::FileStamp xmlWritten_;
    qx::FileStamp htmlWritten_;
    // Another run's file of the same name stood there before this run's replaced it.
    bool xmlReplacedEarlier_ = false;
    bool htmlReplacedEarlier_ = false;
    // The report skeleton, kept when a file of the report's name was there already: the
    // run starts from it and leaves that file alone until its own report is complete.
    QByteArray reportSkeleton_;
};
