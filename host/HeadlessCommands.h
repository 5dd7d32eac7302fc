#pragma once

#include "Console.h"
#include "ExitCode.h"

#include "control/ctlClientTab.h"
#include "platform/MessageBoxes.h"

#include <QString>

namespace qx::host {

// The commands that run the tab and the verification engine without a window. Each
// uses the suite the library uses (suite::factory()), shows its boxes through `boxes`
// and prints its results to the console.
class JsonSummary;

class HeadlessCommands {
public:
    HeadlessCommands(MessageBoxes& boxes, const Console& console) : boxes_(boxes), console_(console) {}

    // Prints the install type; an empty line after a reported error.
    ExitCode installType();
    // Shows the tab (its display sequence reads the stored settings), then prints the
    // stored current server, UseType and the option the tab selected.
    ExitCode serverShow();
    // Makes the choice of one of the tab's options on the shown tab as a user would, then
    // stores it with Server_Change. `folder` is used for UserPreferred only.
    ExitCode serverChoose(ctlClientTab::ServerOption choice, const QString& folder = {});
    // The Verify button's sequence (VerificationRun) with a progress bar; prints the
    // HTML report's path when the run produced one, or with a summary (which must be the
    // boxes this object shows) the summary instead, when it is printed; the summary keeps
    // what it said (JsonSummary::finished()). With a trial server: verifies against that
    // folder as if it were the current server, stores and files nothing, and prints what
    // the server does to the favourites (or the summary).
    ExitCode verify(JsonSummary* summary = nullptr, const QString& trialServer = {});

private:
    // Prints the stored settings and the option shown on the tab.
    bool printServerState(const QString& optionName);

    MessageBoxes& boxes_;
    Console console_;
};

}  // namespace qx::host
