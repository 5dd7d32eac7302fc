#pragma once

#include "Console.h"
#include "ExitCode.h"

#include "platform/MessageBoxes.h"

namespace qx::host {

// `qx-admin repair [--dry-run] [--low]` and `qx-admin repair --undo`: points the
// favourites whose pages moved on the server at their new homes, after a verification
// that files nothing, and puts the files of the last repair back.
class RepairCommand {
public:
    RepairCommand(MessageBoxes& boxes, const Console& console) : boxes_(boxes), console_(console) {}

    // Prints each change as "location: old -> new" and a count. Success when it repaired
    // or had nothing to repair (or, dry, would have).
    ExitCode repair(bool dryRun, bool low);
    // Prints each file put back and a count; NotDone, changing nothing, when there is no
    // repair to undo or a file of it changed since.
    ExitCode undo();

private:
    MessageBoxes& boxes_;
    Console console_;
};

}  // namespace qx::host
