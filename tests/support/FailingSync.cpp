#include "FailingSync.h"

#include <atomic>
#include <cerrno>

#include <sys/stat.h>

// The linker's --wrap=fsync sends the program's calls of fsync() here, and the name
// below to the C library's own.
extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd);

namespace {

std::atomic<int> gSyncError{0};  // what a sync fails with; 0: it does not

}  // namespace

extern "C" int __wrap_fsync(int fd)
{
    const int error = gSyncError.load();
    struct stat st {};
    if (error != 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        errno = error;
        return -1;
    }
    return __real_fsync(fd);
}

namespace qx::test {

FailingSync::FailingSync(int error) : previous_(gSyncError.exchange(error)) {}

FailingSync::~FailingSync()
{
    gSyncError.store(previous_);
}

}  // namespace qx::test
