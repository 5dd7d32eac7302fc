// Moved pages: the likely new home of each bad link into the server, found after the walk
// and written on the report's entries.
#include "CVerifyUserFav.h"

#include "ReportVocabulary.h"
#include "moves/MoveFinder.h"
#include "platform/ErrorReport.h"
#include "suite/SuiteFactory.h"

// Silent: without a server there is nothing to look in, and a run that cannot search for
// moves is still a whole verification.
void CVerifyUserFav::startMoveFinder()
{
    moveFinder_.reset();
    pendingMoves_.clear();
    foundMoves_.clear();
    if (!findsMoves_)
        return;
    qx::silenceErrors("CVerifyUserFav::startMoveFinder", [&] {
        const QString server = qx::suite::createServerSettings()->GetQXServer();
        if (!server.isEmpty())
            moveFinder_ = std::make_unique<qx::moves::MoveFinder>(fs(), fs().hostPath(server));
    });
}

void CVerifyUserFav::noteForMoves(qx::xml::Node& link, const qx::FileSystem::Entry& target, const QString& linkName,
                                  const QString& location)
{
    if (!moveFinder_)
        return;
    if (target.isFile) {
        moveFinder_->found(target.hostPath);
        return;
    }
    // The bookmark the reference carried, which the tested path left off.
    QString fragment;
    const qsizetype hash = walkReference_.lastIndexOf(QLatin1Char('#'));
    if (hash >= 0 && !target.hostPath.contains(QLatin1Char('#')))
        fragment = walkReference_.mid(hash + 1);
    const std::optional<qsizetype> number = moveFinder_->missing(target.hostPath, linkName, fragment);
    if (!number)
        return;
    FoundMove move;
    move.location = location;
    move.name = linkName;
    move.oldPath = target.hostPath;
    move.favoritesFile = walkFile_;
    move.reference = walkReference_;
    move.type = walkType_;
    pendingMoves_.push_back({link, std::move(move)});
}

// Silent: a search that fails leaves the report as a run without it writes it.
void CVerifyUserFav::findMoves()
{
    if (!moveFinder_)
        return;
    qx::silenceErrors("CVerifyUserFav::findMoves", [&] {
        const std::vector<std::optional<qx::moves::Move>> moves = moveFinder_->find();
        for (std::size_t i = 0; i < moves.size() && i < pendingMoves_.size(); ++i) {
            if (!moves[i])
                continue;
            PendingMove& pending = pendingMoves_[i];
            pending.link.setAttribute(qx::report::kMovedTo, moves[i]->hostPath);
            pending.link.setAttribute(qx::report::kConfidence, qx::moves::confidenceName(moves[i]->confidence));
            pending.move.newPath = moves[i]->hostPath;
            pending.move.high = moves[i]->confidence == qx::moves::Confidence::High;
            foundMoves_.push_back(std::move(pending.move));
        }
    });
    pendingMoves_.clear();
    moveFinder_.reset();
}
