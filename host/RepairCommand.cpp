/*
 * Repairs favourites from the command line. First it finishes any change a killed repair left.
 * Then it verifies without filing anything, while a progress bar tracks the run and SIGINT or
 * SIGTERM can cancel it. It plans changes from the moves found, applies or only lists them, and
 * prints each change with a summary. ProgressBoxes shares the bar so a box erases it first. undo()
 * puts back the files of the last repair. A failure caught by reportErrors ends the command with
 * NotDone.
 */
#include "RepairCommand.h"

#include "ProgressBar.h"
#include "ProgressBoxes.h"

#include "control/modGlobal.h"
#include "host/Terminal.h"
#include "host/TerminationSignals.h"
#include "platform/Error.h"
#include "platform/ErrorReport.h"
#include "suite/SuiteFactory.h"
#include "verify/VerificationRun.h"
#include "verify/repair/FavoritesRepair.h"

#include <QDir>
#include <QFileInfo>

namespace qx::host {

namespace {

QString errorText(const Error& e)
{
    return QStringLiteral("%1: %2").arg(e.number()).arg(e.description());
}

// The favourites folder on this machine.
QString favoritesFolder()
{
    const FileSystem fs = suite::createFileSystem();
    // Trailing slashes are chopped but a lone "/" is kept, so "/data/fav//" becomes "/data/fav".
    QString folder = fs.hostPath(suite::createFavoritesFolder()->Location());
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

}  // namespace

ExitCode RepairCommand::repair(bool dryRun, bool low)
{
    // The bar draws only when standard error is a terminal, so piped output gets no carriage
    // returns.
    ProgressBar bar(console_.err, isTerminal(console_.err));
    ProgressBoxes boxes(boxes_, bar);
    TerminationSignals stopSignals;
    // A change a killed repair left is finished first, so that the walk sees the files
    // as they are to be.
    const bool recovered = reportErrors(
        [&](const Error& e) {
            console_.complain(QStringLiteral("the last repair could not be finished: ") + errorText(e));
        },
        [&] { repair::FavoritesRepair(favoritesFolder()).recover(); });
    if (!recovered)
        return ExitCode::NotDone;

    VerificationRun verification(boxes, gErrMsg);
    verification.filesNothing = true;
    // Each progress report redraws the bar and asks to cancel once a termination signal has
    // arrived.
    verification.PercentDone = [&](float percent, bool& cancel) {
        bar.update(percent);
        cancel = stopSignals.received();
    };
    const VerificationRun::Outcome outcome = verification.run();
    // Erased before any further output, so complaints and results start at a line's beginning.
    bar.clear();
    if (!outcome.produced) {
        console_.complain(QStringLiteral("the favourites could not be verified; nothing repaired"));
        return ExitCode::NotDone;
    }

    QStringList skipped;
    const std::vector<repair::FavoritesRepair::Change> planned =
        repair::FavoritesRepair::plan(outcome.moves, low, skipped);
    std::vector<repair::FavoritesRepair::Change> made;
    const bool done =
        reportErrors([&](const Error& e) { console_.complain(QStringLiteral("nothing repaired: ") + errorText(e)); },
                     [&] { made = repair::FavoritesRepair(favoritesFolder()).apply(planned, dryRun); });
    if (!done)
        return ExitCode::NotDone;
    for (const repair::FavoritesRepair::Change& change : made)
        console_.print(QStringLiteral("%1: %2 -> %3").arg(change.location, change.oldReference, change.newReference));
    for (const QString& line : skipped)
        console_.complain(QStringLiteral("not repaired: ") + line);
    // Counts each move without high when --low was not given; with --low it stays 0, so no hint is
    // printed.
    qsizetype lowLeft = 0;
    for (const CVerifyUserFav::FoundMove& move : outcome.moves)
        lowLeft += !move.high && !low ? 1 : 0;
    const auto count = static_cast<qsizetype>(made.size());
    QString summary = dryRun ? QStringLiteral("%1 favourite(s) would be repaired").arg(count)
                             : QStringLiteral("%1 favourite(s) repaired").arg(count);
    if (lowLeft > 0)
        summary += QStringLiteral("; %1 low-confidence move(s) left (--low repairs them)").arg(lowLeft);
    console_.print(summary);
    return ExitCode::Success;
}

ExitCode RepairCommand::undo()
{
    QStringList restored;
    const bool done =
        reportErrors([&](const Error& e) { console_.complain(QStringLiteral("nothing undone: ") + e.description()); },
                     [&] { restored = repair::FavoritesRepair(favoritesFolder()).undo(); });
    if (!done)
        return ExitCode::NotDone;
    for (const QString& file : restored)
        console_.print(QStringLiteral("%1: put back").arg(QDir::toNativeSeparators(file)));
    console_.print(QStringLiteral("%1 file(s) put back").arg(restored.size()));
    return ExitCode::Success;
}

}  // namespace qx::host
