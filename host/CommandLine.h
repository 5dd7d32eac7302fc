#pragma once

#include <QString>
#include <QStringList>

namespace qx::host {

// What the user asked qx-admin to do. Options may stand anywhere, before or after the
// command words.
class CommandLine {
public:
    enum class Command {
        Window,         // no command: the QX Administration window
        Help,
        Version,
        Verify,         // verify [--view=yes|no] [--json]
        InstallType,    // install-type
        ServerShow,     // server show
        ServerDefault,  // server default
        ServerCd,       // server cd
        ServerUse,      // server use FOLDER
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

    const QString& folder() const { return folder_; }        // server use FOLDER
    bool view() const { return view_; }                      // verify --view=yes
    bool json() const { return json_; }                      // verify --json
    const QString& dialogLog() const { return dialogLog_; }  // empty: no log
    bool smokeTest() const { return smokeTest_; }            // window: close once shown

private:
    Command command_ = Command::Window;
    QString error_;
    QString folder_;
    bool view_ = false;
    bool json_ = false;
    QString dialogLog_;
    bool smokeTest_ = false;
};

}  // namespace qx::host
