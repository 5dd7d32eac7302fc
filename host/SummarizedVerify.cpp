#include "SummarizedVerify.h"

#include "HeadlessCommands.h"
#include "JsonSummary.h"
#include "VerifyMetrics.h"

#include "platform/Error.h"
#include "platform/ErrorReport.h"
#include "platform/files/SaveFile.h"
#include "suite/SuiteFactory.h"

#include <QElapsedTimer>

namespace qx::host {

namespace {

auto metricsComplaint(const Console& console, const QString& file)
{
    return [&console, file](const Error& e) {
        console.complain(QStringLiteral("cannot write the metrics file %1: %2").arg(file, e.description()));
    };
}

}  // namespace

// Unreadable settings write no metrics; the run itself says why it cannot read them.
QString SummarizedVerify::metricsFileFor(const QString& commandLineFile)
{
    if (!commandLineFile.isEmpty())
        return commandLineFile;
    QString configured;
    ignoreErrors([&] { configured = suite::metricsFile(); }, "SummarizedVerify::metricsFileFor");
    return configured;
}

// The metrics file is tried before the run: a run of minutes whose figures cannot be
// kept should not start.
ExitCode SummarizedVerify::run(bool printSummary, const QString& metricsFile, const QString& trialServer)
{
    // A new file made and dropped again: what the save after the run will meet.
    if (!metricsFile.isEmpty() && !reportErrors(metricsComplaint(console_, metricsFile), [&] {
            SaveFile probe(metricsFile);
            probe.open();
            probe.cancel();
        }))
        return ExitCode::MetricsNotWritten;

    QElapsedTimer took;
    took.start();
    JsonSummary summary(boxes_);
    summary.setPrinted(printSummary);
    const ExitCode code = HeadlessCommands(summary, console_).verify(&summary, trialServer);
    if (metricsFile.isEmpty())
        return code;
    const VerifyMetrics metrics(summary.finished(), double(took.nsecsElapsed()) / 1e9);
    if (!reportErrors(metricsComplaint(console_, metricsFile), [&] { metrics.write(metricsFile); }))
        return ExitCode::MetricsNotWritten;
    return code;
}

}  // namespace qx::host
