#include "UnnamedFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>

#include <fcntl.h>
#include <sys/types.h>

// The linker's --wrap=open and --wrap=open64 send the program's calls here, and the names
// below to the C library's own (which of the two a call uses depends on the file offset
// size it was compiled with).
extern "C" int __real_open(const char* path, int flags, ...);
extern "C" int __real_open64(const char* path, int flags, ...);
extern "C" int __wrap_open(const char* path, int flags, ...);
extern "C" int __wrap_open64(const char* path, int flags, ...);

namespace {

std::atomic<bool> gRefused{false};

bool takesMode(int flags)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

bool refused(int flags)
{
    if (!gRefused.load() || (flags & O_TMPFILE) != O_TMPFILE)
        return false;
    errno = EOPNOTSUPP;
    return true;
}

}  // namespace

extern "C" int __wrap_open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (takesMode(flags)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return refused(flags) ? -1 : __real_open(path, flags, mode);
}

extern "C" int __wrap_open64(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (takesMode(flags)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return refused(flags) ? -1 : __real_open64(path, flags, mode);
}

namespace qx::test {

RefusedUnnamedFiles::RefusedUnnamedFiles() : previous_(gRefused.exchange(true)) {}

RefusedUnnamedFiles::~RefusedUnnamedFiles()
{
    gRefused.store(previous_);
}

}  // namespace qx::test
