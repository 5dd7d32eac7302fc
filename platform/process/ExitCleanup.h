#pragma once

#include <functional>

namespace qx {

// Work left to do should the process end through exit() while the object lives: the
// procedure that would have cleaned up is still on the stack then, and its destructors
// never run. Qt ends a program so from inside its event loop when the X11 connection
// breaks (the X server gone, the client killed with xkill). The cleanups run on the
// thread that calls exit(), newest first; an object's destructor takes its cleanup back.
class ExitCleanup {
public:
    explicit ExitCleanup(std::function<void()> cleanup);
    ~ExitCleanup();
    ExitCleanup(const ExitCleanup&) = delete;
    ExitCleanup& operator=(const ExitCleanup&) = delete;

    // What std::atexit runs: the cleanups registered now. For tests, which cannot exit.
    static void runAll();

private:
    std::function<void()> cleanup_;
};

}  // namespace qx
