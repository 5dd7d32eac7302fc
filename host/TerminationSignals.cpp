#include "TerminationSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace qx {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};

// State the handler may touch: plain integers and a pipe (self-pipe trick).
volatile std::sig_atomic_t gReceived = 0;
int gPipe[2] = {-1, -1};
struct sigaction gPrevious[2];
bool gInstalled = false;

extern "C" void onTerminationSignal(int number)
{
    const int savedErrno = errno;
    if (gReceived == 0)
        gReceived = number;
    if (gPipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (gInstalled)
        return;  // one object at a time; a second one only reads the first one's state
    gReceived = 0;
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gPipe[0] = gPipe[1] = -1;
    } else {
        notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    }
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: the second signal of a kind meets the default handling and ends the
    // process; SA_RESTART: interrupted reads and writes carry on.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int i = 0; i < 2; ++i)
        ::sigaction(kSignals[i], &action, &gPrevious[i]);
    gInstalled = installed_ = true;
}

TerminationSignals::~TerminationSignals()
{
    if (!installed_)
        return;
    for (int i = 0; i < 2; ++i)
        ::sigaction(kSignals[i], &gPrevious[i], nullptr);
    delete notifier_;
    notifier_ = nullptr;
    for (int& fd : gPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    gInstalled = false;
}

bool TerminationSignals::received() const
{
    return gReceived != 0;
}

int TerminationSignals::signalNumber() const
{
    return gReceived;
}

void TerminationSignals::readPipe()
{
    char buffer[16];
    while (::read(gPipe[0], buffer, sizeof buffer) > 0) {}
    if (gReceived != 0)
        emit requested(gReceived);
}

}  // namespace qx
