#pragma once

#include "platform/MessageBoxes.h"
#include "platform/files/FileSystem.h"

#include <QString>

#include <chrono>

// The server a run verifies against, looked at before the walk: a server folder that
// cannot be reached (missing, refused, a mount gone) would make every server file look
// missing and the run end on its style sheet, after a walk of nothing but failures. The
// user is told once, naming the folder and why, and nothing is walked.
class ServerReachability {
public:
    // True when the server folder answers, or when no server is set (nothing to look
    // at). Else shows one box naming the folder and the reason, and returns false.
    // A share that does not answer within the timeout counts as unreachable.
    static bool confirm(const qx::FileSystem& fs, const QString& server, std::chrono::milliseconds timeout,
                        qx::MessageBoxes& boxes);
    // Why the server folder does not answer; empty when it does or none is set.
    static QString whyNot(const qx::FileSystem& fs, const QString& server, std::chrono::milliseconds timeout);
};
