#include "VerificationRun.h"

#include "CVerifyUserFav.h"
#include "LinkFindings.h"
#include "platform/Error.h"
#include "platform/ErrorReport.h"
#include "platform/StringTable.h"
#include "platform/process/MemoryTuning.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

constexpr int kTerminatedText = 3001;

}  // namespace

VerificationRun::VerificationRun(qx::MessageBoxes& boxes, QString& errMsg) : boxes_(boxes), errMsg_(errMsg) {}

VerificationRun::Outcome VerificationRun::run()
{
    // The allocator is set up for large documents while the run lasts; the memory the
    // run took goes back to the system at its end, not when the window closes.
    const qx::MemoryTuning tuning;
    Outcome outcome;
    std::unique_ptr<CVerifyUserFav> engine;
    // Under the Verify button's title wherever the sequence runs; the engine goes first,
    // so that whatever it still has to say comes before the report.
    const auto releaseAndReport = [&](const qx::Error& e) {
        engine.reset();
        outcome = {};
        outcome.failed = true;
        qx::Reporter(boxes_, errMsg_).report(1022, QStringLiteral("ctlClientTab::cmdVerify _Click"), e);
    };
    qx::reportErrors(releaseAndReport, [&] {
        engine = std::make_unique<CVerifyUserFav>(boxes_, errMsg_, VerifyRegional{}, trial);
        // A stop asked for while the engine was being created (its boxes let events
        // through) is handed over at the first entry, like a click on Cancel verification.
        engine->PercentDone = PercentDone;
        engine->StillWalking = StillWalking;
        engine->Waiting = Waiting;
        for (LinkObserver* observer : linkObservers_)
            engine->addLinkObserver(*observer);
        engine->setFilesNothing(filesNothing);
        const bool verified = engine->VerifyUserFavorites();
        if (verified && trial) {
            outcome.tried = true;
            outcome.moves = engine->foundMoves();
        } else if (verified) {
            const CVerifyUserFav::ReportPaths paths = engine->reportPaths();
            outcome.produced = true;
            outcome.reportXml = paths.xml;
            outcome.reportHtml = paths.html;
            outcome.moves = engine->foundMoves();
            if (filesNothing) {
                // The walk was the point: its skeleton goes, and the reports folder made
                // for it when it stands empty, so that nothing stays behind.
                outcome.reportXml.clear();
                outcome.reportHtml.clear();
                engine->discardUnfiledReport();
                if (!paths.xml.isEmpty())
                    QDir().rmdir(QFileInfo(paths.xml).absolutePath());
            }
        } else {
            // A run without a report leaves nothing of it behind (the skeleton, a report
            // or page that could not be rendered or filed).
            const CVerifyUserFav::ReportPaths left = engine->discardUnfiledReport();
            for (const QString& path : {left.xml, left.html}) {
                if (!path.isEmpty())
                    outcome.unfiledFiles << path;
            }
            if (!terminationShown || terminationShown())
                boxes_.inform(qx::LoadResString(kTerminatedText), QString());
        }
        if (const std::shared_ptr<const LinkFindings> findings = engine->findings(); findings && findings->complete())
            outcome.findings = findings;
        engine.reset();
    });
    return outcome;
}
