#pragma once

#include <QString>
#include <QStringList>

namespace qx::host {

// What the user asked qx-admin to do. Options may stand anywhere, before or after the
// command words. The options every Qt program takes (-style NAME, -platform NAME,
// -reverse, ...) are set aside for QApplication, which applies them; they never count as
// commands or as unknown options.
class CommandLine {
public:
    enum class Command {
        Window,  // no command: the QX Administration window
        Help,
        Version,
        Verify,         // verify [--view=yes|no] [--json] [--metrics FILE] [--server FOLDER]
        InstallType,    // install-type
        ServerShow,     // server show
        ServerDefault,  // server default
        ServerCd,       // server cd
        ServerUse,      // server use FOLDER
        FleetReport,    // fleet-report FOLDER [--json] [--html FILE] [--junit FILE] [--stale-days N]
        Repair,         // repair [--dry-run] [--low] | repair --undo
    };

    // arguments[0] is the program, as in argv. A line that is not understood gives a
    // CommandLine whose error() says why.
    static CommandLine parse(const QStringList& arguments);
    static QString usage();

    Command command() const { return command_; }
    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }

    // Runs without a window (Qt's offscreen platform, console message boxes).
    bool isHeadless() const;

    const QString& folder() const { return folder_; }            // server use FOLDER, fleet-report FOLDER
    bool view() const { return view_; }                          // verify --view=yes
    bool json() const { return json_; }                          // verify --json, fleet-report --json
    const QString& htmlFile() const { return htmlFile_; }        // fleet-report --html FILE
    const QString& junitFile() const { return junitFile_; }      // fleet-report --junit FILE
    int staleDays() const { return staleDays_; }                 // fleet-report --stale-days N
    const QString& metricsFile() const { return metricsFile_; }  // verify --metrics FILE
    const QString& trialServer() const { return trialServer_; }  // verify --server FOLDER
    const QString& dialogLog() const { return dialogLog_; }      // empty: no log
    bool smokeTest() const { return smokeTest_; }                // window: close once shown
    bool dryRun() const { return dryRun_; }                      // repair --dry-run
    bool low() const { return low_; }                            // repair --low
    bool undo() const { return undo_; }                          // repair --undo

    // Qt's own options as given, each with its value, in their order: what QApplication
    // is to see after the program's name.
    QStringList qtArguments() const;
    // The value of Qt's option NAME (without dashes), the last one given as Qt takes it;
    // empty when it was not given.
    QString qtOption(const QString& name) const;
    // The Qt options a headless command passes on: those that choose or reach a display
    // are left out, since it runs on the offscreen platform whatever they say.
    QStringList qtArgumentsWithoutDisplay() const;

private:
    QStringList setQtOptionsAside(const QStringList& allArguments);

    Command command_ = Command::Window;
    QString error_;
    QString folder_;
    bool view_ = false;
    bool json_ = false;
    QString metricsFile_;
    QString htmlFile_;
    QString junitFile_;
    int staleDays_ = 8;
    QString trialServer_;
    QString dialogLog_;
    bool smokeTest_ = false;
    bool dryRun_ = false;
    bool low_ = false;
    bool undo_ = false;
    // One Qt option each: its name without dashes, and the arguments it was given as
    // ("-style" "Fusion", or "--style=Fusion" alone).
    struct QtOption {
        QString name;
        QString value;
        QStringList given;
    };
    QList<QtOption> qtOptions_;
};

}  // namespace qx::host
