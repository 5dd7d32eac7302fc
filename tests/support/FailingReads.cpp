#include "FailingReads.h"

#include <QFile>

#include <atomic>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

// The linker's --wrap=read sends the program's calls of read() here, and the name below
// to the C library's own.
extern "C" ssize_t __real_read(int fd, void* buffer, size_t size);
extern "C" ssize_t __wrap_read(int fd, void* buffer, size_t size);

namespace {

// The file whose reads fail, and with what; 0: none does. Set before the error is, so
// that a read on another thread sees a whole file's identity.
std::atomic<dev_t> gDevice{0};
std::atomic<ino_t> gInode{0};
std::atomic<int> gError{0};

}  // namespace

extern "C" ssize_t __wrap_read(int fd, void* buffer, size_t size)
{
    const int error = gError.load();
    struct stat st {};
    if (error != 0 && ::fstat(fd, &st) == 0 && st.st_dev == gDevice.load() && st.st_ino == gInode.load()) {
        errno = error;
        return -1;
    }
    return __real_read(fd, buffer, size);
}

namespace qx::test {

FailingReads::FailingReads(const QString& path, int error)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return;  // nothing there to fail: the test's own look at the file says so
    gDevice.store(st.st_dev);
    gInode.store(st.st_ino);
    gError.store(error);
}

FailingReads::~FailingReads()
{
    gError.store(0);
}

}  // namespace qx::test
