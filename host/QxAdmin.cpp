#include "QxAdmin.h"

#include "AdminWindow.h"
#include "HeadlessCommands.h"
#include "RepairCommand.h"
#include "SummarizedVerify.h"

#include "control/QtMessageBoxes.h"
#include "control/ctlClientTab.h"
#include "host/TerminationSignals.h"
#include "host/WindowLoss.h"
#include "host/fleet/FleetReportCommand.h"
#include "platform/ConsoleMessageBoxes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QTimer>
#include <QWindow>

#include <optional>
#include <vector>

namespace qx::host {

namespace {

const QString kVersion = QStringLiteral(QX_ADMIN_VERSION);
constexpr int kSmokeTimeoutMs = 15000;

bool hasDisplay(const CommandLine& line)
{
    // -platform and -display on the command line say as much as the environment.
    return !line.qtOption(QStringLiteral("platform")).isEmpty() || !line.qtOption(QStringLiteral("display")).isEmpty()
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

ExitCode runHeadless(const CommandLine& line, MessageBoxes& boxes, const Console& console)
{
    HeadlessCommands commands(boxes, console);
    using Command = CommandLine::Command;
    using Choice = ctlClientTab::ServerOption;
    if (line.command() == Command::Verify) {
        // A server only tried writes no figures over those of the one the client uses.
        const QString metricsFile =
            line.trialServer().isEmpty() ? SummarizedVerify::metricsFileFor(line.metricsFile()) : QString();
        if (line.json() || !metricsFile.isEmpty())
            return SummarizedVerify(boxes, console).run(line.json(), metricsFile, line.trialServer());
    }
    switch (line.command()) {
    case Command::Verify: return commands.verify(nullptr, line.trialServer());
    case Command::InstallType: return commands.installType();
    case Command::ServerShow: return commands.serverShow();
    case Command::ServerDefault: return commands.serverChoose(Choice::SystemDefault);
    case Command::ServerCd: return commands.serverChoose(Choice::ServerCd);
    case Command::ServerUse: return commands.serverChoose(Choice::UserPreferred, line.folder());
    case Command::FleetReport:
        return fleet::FleetReportCommand(console).run(
            {line.folder(), line.json(), line.htmlFile(), line.junitFile(), line.staleDays()});
    case Command::Repair: {
        RepairCommand repair(boxes, console);
        return line.undo() ? repair.undo() : repair.repair(line.dryRun(), line.low());
    }
    case Command::Window:
    case Command::Help:
    case Command::Version: break;
    }
    return ExitCode::UsageError;
}

ExitCode runWindow(const CommandLine& line, QtMessageBoxes& windowBoxes, MessageBoxes& boxes, const Console& console)
{
    AdminWindow window(boxes);
    // The window's boxes open over it (or over the dialog open at the time).
    windowBoxes.setOwner(&window);
    QEventLoop loop;
    QObject::connect(&window, &AdminWindow::closed, &loop, &QEventLoop::quit);
    // SIGTERM (a session ending, kill) and SIGINT (Ctrl+C where it was started) close the
    // window as its Cancel would, stopping a running verification first.
    TerminationSignals stopSignals;
    QObject::connect(&stopSignals, &TerminationSignals::requested, &window, &AdminWindow::terminate);

    // --smoke-test: once the window system shows the window (and the tab has run its
    // display sequence), close it again; a window that never appears is a failure.
    ExitCode code = ExitCode::Success;
    QTimer smoke;
    QElapsedTimer waited;
    if (line.smokeTest()) {
        QObject::connect(&smoke, &QTimer::timeout, &window, [&] {
            // A box that the display sequence opens (once the window is on the screen)
            // would wait for an answer: close it (it has been shown and logged).
            for (QWidget* modal = QApplication::activeModalWidget(); modal && modal != &window;) {
                modal->close();
                QCoreApplication::processEvents();
                QWidget* next = QApplication::activeModalWidget();
                if (next == modal)
                    break;  // a box that refuses to close: the time-out below ends the test
                modal = next;
            }
            const bool shown =
                window.windowHandle() && window.windowHandle()->isExposed() && window.clientTab()->isVisible();
            if (!shown && waited.elapsed() < kSmokeTimeoutMs)
                return;
            smoke.stop();
            if (shown) {
                console.print(QStringLiteral("QX Administration window shown"));
            } else {
                console.complain(QStringLiteral("the window was not shown within %1 s").arg(kSmokeTimeoutMs / 1000));
                code = ExitCode::WindowNotShown;
            }
            window.close();
        });
        waited.start();
        smoke.start(20);
    }

    window.show();
    if (!window.isVisible())
        return code;
    // A window destroyed from outside is closed as its user would close it, instead of
    // leaving the program running on with nothing to show.
    WindowLoss loss(window.winId());
    QObject::connect(&loss, &WindowLoss::lost, &window, &AdminWindow::windowLost);
    loop.exec();
    return code;
}

}  // namespace

ExitCode runCommand(const CommandLine& line, const Console& console)
{
    if (!line.ok()) {
        console.complain(line.error());
        Console::write(console.err, QStringLiteral("Try 'qx-admin --help'."));
        return ExitCode::UsageError;
    }
    if (line.command() == CommandLine::Command::Help) {
        Console::write(console.out, CommandLine::usage().trimmed());
        return ExitCode::Success;
    }
    if (line.command() == CommandLine::Command::Version) {
        console.print(QStringLiteral("qx-admin ") + kVersion);
        return ExitCode::Success;
    }

    if (!line.dialogLog().isEmpty()) {
        // Find out now, not at the first box, that the log cannot be written.
        QFile log(line.dialogLog());
        if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
            console.complain(
                QStringLiteral("cannot write the dialog log %1: %2").arg(line.dialogLog(), log.errorString()));
            return ExitCode::LogNotWritable;
        }
    }

    if (line.isHeadless()) {
        ConsoleMessageBoxes consoleBoxes(line.view() ? BoxAnswer::Yes : BoxAnswer::No, console.err);
        std::optional<LoggingMessageBoxes> logged;
        if (!line.dialogLog().isEmpty())
            logged.emplace(consoleBoxes, line.dialogLog());
        return runHeadless(line, logged ? static_cast<MessageBoxes&>(*logged) : consoleBoxes, console);
    }

    QtMessageBoxes windowBoxes;
    std::optional<LoggingMessageBoxes> logged;
    if (!line.dialogLog().isEmpty())
        logged.emplace(windowBoxes, line.dialogLog());
    return runWindow(line, windowBoxes, logged ? static_cast<MessageBoxes&>(*logged) : windowBoxes, console);
}

ExitCode runQxAdmin(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = CommandLine::parse(arguments);
    const Console console;

    const bool needsApplication =
        line.ok() && line.command() != CommandLine::Command::Help && line.command() != CommandLine::Command::Version;
    if (!needsApplication)
        return runCommand(line, console);

    QStringList qtArguments = line.qtArguments();
    if (line.isHeadless()) {
        // The headless commands show the tab too (its display sequence runs when it is
        // shown), on a platform that needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Standard error carries the command's boxes and complaints; Qt's own notes
        // (a missing XDG_RUNTIME_DIR, say) would mix with them. QT_LOGGING_RULES in
        // the environment still overrides this, for debugging.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
        // A -platform or -display given with the command would take it to a display.
        qtArguments = line.qtArgumentsWithoutDisplay();
    } else if (!hasDisplay(line)) {
        console.complain(QStringLiteral(
            "no display to open the QX Administration window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
            "Run a command instead (see 'qx-admin --help'), or set QT_QPA_PLATFORM."));
        return ExitCode::NoDisplay;
    }

    // QApplication sees the program's name and Qt's own options, which it applies (and
    // takes out of the list); the program's own arguments were read above.
    std::vector<QByteArray> storage{QByteArray(argc > 0 ? argv[0] : "qx-admin")};
    for (const QString& argument : std::as_const(qtArguments))
        storage.push_back(argument.toLocal8Bit());
    std::vector<char*> qtArgv;
    for (QByteArray& argument : storage)
        qtArgv.push_back(argument.data());
    qtArgv.push_back(nullptr);
    int qtArgc = int(storage.size());
    QApplication application(qtArgc, qtArgv.data());
    QApplication::setApplicationName(QStringLiteral("qx-admin"));
    QApplication::setApplicationVersion(kVersion);
    return runCommand(line, console);
}

}  // namespace qx::host
