#include "HeadlessCommands.h"

#include "DisplayFailure.h"
#include "JsonSummary.h"
#include "ProgressBar.h"
#include "ProgressBoxes.h"

#include "control/ctlClientTab.h"
#include "control/modGlobal.h"
#include "host/Terminal.h"
#include "host/TerminationSignals.h"
#include "platform/Error.h"
#include "platform/ErrorReport.h"
#include "platform/StringTable.h"
#include "platform/process/PendingWork.h"
#include "suite/SuiteFactory.h"
#include "verify/TrialSummary.h"
#include "verify/VerificationRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>

namespace qx::host {

namespace {

QString errorText(const Error& e)
{
    QString text = QStringLiteral("%1: %2").arg(e.number()).arg(e.description());
    if (!e.source().isEmpty())
        text += QStringLiteral(" (%1)").arg(e.source());
    return text;
}

// A command's report of a failure: on the console, after what was not done.
auto complaint(const Console& console, const QString& lead)
{
    return [&console, lead](const Error& e) { console.complain(lead + errorText(e)); };
}

// The tab as the host shows it: in user mode, displayed (its display sequence runs
// while it is shown), and gone again at the end of the command.
class ShownTab {
public:
    explicit ShownTab(MessageBoxes& boxes) : tab_(nullptr, &boxes)
    {
        tab_.setUserMode(true);
        tab_.show();
        QCoreApplication::processEvents();
    }
    ~ShownTab() { tab_.close(); }
    ctlClientTab& operator*() { return tab_; }
    ctlClientTab* operator->() { return &tab_; }

private:
    ctlClientTab tab_;
};

}  // namespace

ExitCode HeadlessCommands::installType()
{
    ctlClientTab tab(nullptr, &boxes_);
    console_.print(tab.GetInstallType());
    return ExitCode::Success;
}

bool HeadlessCommands::printServerState(const QString& optionName)
{
    // The failure is printed here, as the command's own result.
    return reportErrors(complaint(console_, QStringLiteral("cannot read the stored server settings: ")), [&] {
        const QString currentServer = suite::createServerSettings()->GetQXServer();
        const QString useType = suite::createSettingsStore()->UseType();
        console_.print(QStringLiteral("Current server: ") + currentServer);
        console_.print(QStringLiteral("UseType: ") + useType);
        console_.print(QStringLiteral("Selected option: ") + optionName);
    });
}

ExitCode HeadlessCommands::serverShow()
{
    ShownTab tab(boxes_);
    // The display swallows its errors; blanks on standard output would hide them.
    if (const std::optional<Error> failure = tab->displayError()) {
        console_.complain(displayFailureText(*failure));
        return ExitCode::NotDone;
    }
    return printServerState(tab->selectedOptionName()) ? ExitCode::Success : ExitCode::NotDone;
}

ExitCode HeadlessCommands::serverChoose(ctlClientTab::ServerOption choice, const QString& folder)
{
    using ServerOption = ctlClientTab::ServerOption;
    if (choice == ServerOption::None)
        return ExitCode::UsageError;  // no option is chosen by choosing none
    ShownTab tab(boxes_);
    switch (choice) {
    case ServerOption::None: break;
    case ServerOption::SystemDefault:
        if (!tab->chooseSystemDefault()) {
            console_.complain(QStringLiteral("the system default server could not be chosen; nothing stored"));
            return ExitCode::NotDone;
        }
        break;
    case ServerOption::ServerCd:
        if (!tab->chooseServerCD()) {
            console_.complain(QStringLiteral("no Corvane CD found in a CD-ROM drive; nothing stored"));
            return ExitCode::NotDone;
        }
        break;
    case ServerOption::UserPreferred: {
        // The browse dialog works with absolute folders, as its folder list shows them.
        const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
        if (!tab->chooseUserServer(absolute)) {
            console_.complain(QStringLiteral("%1 is not a valid server location (a folder holding "
                                             "qx_selection.xml); nothing stored")
                                  .arg(folder));
            return ExitCode::NotDone;
        }
        break;
    }
    }
    // Server_Change passes its errors on to its host, which is this command.
    if (!reportErrors(complaint(console_, QStringLiteral("the server choice was not stored: ")),
                      [&] { tab->Server_Change(); }))
        return ExitCode::NotDone;
    return printServerState(tab->selectedOptionName()) ? ExitCode::Success : ExitCode::NotDone;
}

ExitCode HeadlessCommands::verify(JsonSummary* summary, const QString& trialServer)
{
    ProgressBar bar(console_.err, isTerminal(console_.err));
    ProgressBoxes boxes(boxes_, bar);
    // Ctrl+C or SIGTERM is this command's Cancel verification: the run stops at its next
    // entry and ends as a cancelled one, instead of being killed half-way through a save.
    TerminationSignals stopSignals;
    bool cancelShown = false;
    // The Verify button's own sequence, with its boxes and its error report.
    VerificationRun verification(boxes, gErrMsg);
    if (!trialServer.isEmpty())
        verification.trial.emplace(QDir::cleanPath(QDir::current().absoluteFilePath(trialServer)));
    const auto stopWhenSignalled = [&](bool& cancel) {
        if (stopSignals.received() && !cancelShown) {
            cancelShown = true;
            boxes.inform(LoadResString(2010), QString());
        }
        cancel = stopSignals.received();
    };
    verification.PercentDone = [&](float percent, bool& cancel) {
        bar.update(percent);
        stopWhenSignalled(cancel);
    };
    // Within a long book a signal stops the walk there, not after the book.
    verification.StillWalking = stopWhenSignalled;
    // While the report is made after the walk, a signal stops its style sheet and saves
    // at once: the run then ends as a cancelled one, nothing filed.
    verification.Waiting = [&](PendingWork& work) {
        const auto stop = [&] {
            work.requestStop();
            if (!cancelShown) {
                cancelShown = true;
                boxes.inform(LoadResString(2010), QString());
            }
        };
        if (stopSignals.received())
            stop();
        const QMetaObject::Connection onSignal =
            QObject::connect(&stopSignals, &TerminationSignals::requested, &work, stop);
        const auto forget = qScopeGuard([&] { QObject::disconnect(onSignal); });
        work.waitHandlingEvents();
    };
    const VerificationRun::Outcome outcome = verification.run();
    bar.clear();
    if (summary) {
        using Result = JsonSummary::Outcome;
        if (outcome.produced)
            summary->setReport(outcome.reportXml, outcome.reportHtml);
        summary->setUnfiledFiles(outcome.unfiledFiles);
        summary->setFindings(outcome.findings);
        const Result result = outcome.produced ? Result::Produced
            : outcome.tried                    ? Result::Tried
            : outcome.failed                   ? Result::Error
            : cancelShown                      ? Result::Cancelled
                                               : Result::Terminated;
        const QByteArray json = summary->finish(result);
        if (summary->printed())
            console_.print(QString::fromUtf8(json));
    }
    if (!summary || !summary->printed()) {
        if (outcome.produced)
            console_.print(outcome.reportHtml);
        else if (outcome.tried && outcome.findings)
            console_.print(TrialSummary::text(*outcome.findings));
    }
    return outcome.produced || outcome.tried ? ExitCode::Success : ExitCode::NotDone;
}

}  // namespace qx::host
