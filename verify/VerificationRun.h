#pragma once

#include "CVerifyUserFav.h"
#include "ServerTrial.h"
#include "platform/MessageBoxes.h"
#include "platform/process/PendingWork.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LinkFindings;
class LinkObserver;

// The Verify button's sequence, the one the panel and `qx-admin verify` both run: one
// engine for one run; "Verification Terminated." when the run produced no report; an
// error of the sequence itself reported under the button's title (1022), after the
// engine has been released.
class VerificationRun {
public:
    // What a run leaves its caller.
    struct Outcome {
        bool produced = false;  // the report was saved, rendered, filed and offered
        bool tried = false;     // a trial walked every favourite (it makes no report)
        QString reportXml;      // where the report's files lie on this machine; empty
        QString reportHtml;     // unless it was produced
        bool failed = false;    // the sequence itself failed and said so (1022)
        // Without a report: the report files the run wrote and left on disk, i.e. none
        // but those that replaced an earlier report's of the same name or could not be
        // removed.
        QStringList unfiledFiles;
        // What the walk found, when it went through every favourite: also after a run
        // whose page could not be made or filed. Null otherwise.
        std::shared_ptr<const LinkFindings> findings;
        // The bad links into the server whose page was found elsewhere.
        std::vector<CVerifyUserFav::FoundMove> moves;
    };

    // errMsg is where error reports leave their text (the library's gErrMsg).
    VerificationRun(qx::MessageBoxes& boxes, QString& errMsg);

    // Raised after each favourites entry (the engine's PercentDone).
    std::function<void(float Percent, bool& lbCancel)> PercentDone;
    // Raised while one entry takes long, every tenth of a second of walking (the
    // engine's StillWalking): the caller handles its events and may ask the walk to stop.
    std::function<void(bool& lbCancel)> StillWalking;
    // Raised while the report is saved and rendered after the walk (the engine's Waiting):
    // returns once the work has finished, and may ask it to stop.
    std::function<void(qx::PendingWork& work)> Waiting;
    // Asked once a run has ended without a report: false keeps "Verification
    // Terminated." back (a host that stopped the run on its way out has nobody left to
    // tell). Unset: always shown.
    std::function<bool()> terminationShown;
    // Hands each link the run's walk tests to the observer too (LinkObserver.h), which
    // must outlive the run.
    void addLinkObserver(LinkObserver& observer) { linkObservers_.push_back(&observer); }
    // Set: the run tries this server instead of the current one and files nothing.
    std::optional<ServerTrial> trial;

    // A run that files nothing (a repair's verification): no report saved, rendered,
    // filed or offered, its skeleton removed; `produced` tells that the walk was done.
    bool filesNothing = false;

    Outcome run();

private:
    qx::MessageBoxes& boxes_;
    QString& errMsg_;
    std::vector<LinkObserver*> linkObservers_;
};
