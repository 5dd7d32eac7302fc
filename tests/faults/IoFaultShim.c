// Preloaded into a program under test (LD_PRELOAD): counts the file-system calls the
// program makes on files under one folder, and makes one of them fail, or kills the
// program at it, as a disk, a share or an operator would.
//
//   QX_FAULT_ROOT    the folder: calls on paths below it, and on what was opened there,
//                    count; nothing else does (the system's own files stay untouched)
//   QX_FAULT_KIND    the kind of call to strike (the names in kKinds)
//   QX_FAULT_AT      which one of that kind, counting from 1
//   QX_FAULT_ERRNO   the error it fails with (default EIO); a sync that fails also loses
//                    what was written (the file is emptied); or
//   QX_FAULT_KILL=1  the process is killed (SIGKILL) instead, before the call is made
//   QX_FAULT_LOG     a file that gets, at the strike, "struck KIND N", and at exit one
//                    line "KIND COUNT" for every kind
//   QX_FAULT_NO_UNNAMED=1  unnamed files (O_TMPFILE) below the root are refused, as a file
//                    system without them does (EOPNOTSUPP), and not counted
//
// Only the C library's entry points the program calls are seen: what the library does
// inside itself (fopen's open) is not, which is all to the good.
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/uio.h>
#include <unistd.h>

enum Kind { kOpen, kRead, kWrite, kFsync, kClose, kRename, kLink, kUnlink, kMkdir, kStat, kGetdents, kChmod,
            kLock, kStatfs, kKinds };
static const char* const kKindNames[kKinds] = {"openat", "read", "write", "fsync", "close", "rename", "linkat",
                                               "unlink", "mkdir", "stat", "getdents", "fchmod", "flock", "statfs"};

#define kMaxFd 65536
static char gRoot[4096];
static size_t gRootLength;
static int gStrikeKind = -1;
static long gStrikeAt;
static int gStrikeErrno = EIO;
static int gKill;
static int gNoUnnamed;
static char gLog[4096];
static long gCounts[kKinds];
static unsigned char gTracked[kMaxFd];  // descriptors opened below the root

// The C library's own function of a name. dlsym gives it as an object pointer, which
// POSIX lets a program read as the function.
#define REAL_AS(type, name) ((union { void* object; type function; }){dlsym(RTLD_NEXT, name)}.function)
#define REAL(name) REAL_AS(__typeof__(&name), #name)
typedef int (*OpenFunction)(const char*, int, ...);
typedef int (*OpenAtFunction)(int, const char*, int, ...);

// The fortified entry points, which the headers declare only to fortified code.
int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);
ssize_t __read_chk(int fd, void* buffer, size_t size, size_t room);

static void logLine(const char* line)
{
    if (!gLog[0])
        return;
    const OpenFunction realOpen = REAL_AS(OpenFunction, "open");
    ssize_t (*realWrite)(int, const void*, size_t) = REAL(write);
    int (*realClose)(int) = REAL(close);
    const int fd = realOpen(gLog, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (realWrite(fd, line, strlen(line)) < 0) {
    }
    realClose(fd);
}

__attribute__((constructor)) static void start(void)
{
    const char* root = getenv("QX_FAULT_ROOT");
    if (root && root[0] == '/' && strlen(root) < sizeof gRoot) {
        strcpy(gRoot, root);
        gRootLength = strlen(gRoot);
        while (gRootLength > 1 && gRoot[gRootLength - 1] == '/')
            gRoot[--gRootLength] = 0;
    }
    const char* kind = getenv("QX_FAULT_KIND");
    for (int k = 0; kind && k < kKinds; ++k) {
        if (strcmp(kind, kKindNames[k]) == 0)
            gStrikeKind = k;
    }
    const char* at = getenv("QX_FAULT_AT");
    gStrikeAt = at ? atol(at) : 0;
    const char* error = getenv("QX_FAULT_ERRNO");
    if (error && atoi(error) > 0)
        gStrikeErrno = atoi(error);
    const char* kill = getenv("QX_FAULT_KILL");
    gKill = kill && strcmp(kill, "1") == 0;
    const char* noUnnamed = getenv("QX_FAULT_NO_UNNAMED");
    gNoUnnamed = noUnnamed && strcmp(noUnnamed, "1") == 0;
    const char* log = getenv("QX_FAULT_LOG");
    if (log && strlen(log) < sizeof gLog)
        strcpy(gLog, log);
}

__attribute__((destructor)) static void finish(void)
{
    for (int k = 0; k < kKinds; ++k) {
        char line[64];
        snprintf(line, sizeof line, "%s %ld\n", kKindNames[k], __atomic_load_n(&gCounts[k], __ATOMIC_SEQ_CST));
        logLine(line);
    }
}

static int below(const char* path)
{
    return gRootLength > 0 && strncmp(path, gRoot, gRootLength) == 0
        && (path[gRootLength] == '/' || path[gRootLength] == 0);
}

static int tracked(int fd)
{
    return fd >= 0 && fd < kMaxFd && gTracked[fd];
}

static void track(int fd, int on)
{
    if (fd >= 0 && fd < kMaxFd)
        gTracked[fd] = (unsigned char)on;
}

// Whether a path, taken relative to `dirfd` as the *at calls take it, lies below the root.
static int pathBelow(int dirfd, const char* path)
{
    if (!path || gRootLength == 0)
        return 0;
    if (path[0] == '/')
        return below(path);
    if (dirfd != AT_FDCWD)
        return tracked(dirfd);
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) && below(cwd);
}

// Counts a call of a kind that concerns the root; true when it is the one to strike
// (errno is then set, or the process is gone).
static int strike(int kind, int concerned)
{
    if (!concerned)
        return 0;
    const long n = __atomic_add_fetch(&gCounts[kind], 1, __ATOMIC_SEQ_CST);
    if (kind != gStrikeKind || n != gStrikeAt)
        return 0;
    char line[64];
    snprintf(line, sizeof line, "struck %s %ld\n", kKindNames[kind], n);
    logLine(line);
    if (gKill)
        raise(SIGKILL);
    errno = gStrikeErrno;
    return 1;
}

// Whether an *at call names the descriptor itself (AT_EMPTY_PATH and "").
static int byDescriptor(int flags, const char* path)
{
    return (flags & AT_EMPTY_PATH) && path && !path[0];
}

// Whether an opening is of an unnamed file that this run's file system does not take.
static int unnamedRefused(int flags, int concerned)
{
    if (!gNoUnnamed || !concerned || (flags & O_TMPFILE) != O_TMPFILE)
        return 0;
    errno = EOPNOTSUPP;
    return 1;
}

static int opened(int fd, int concerned)
{
    if (fd >= 0)
        track(fd, concerned);
    return fd;
}

// --- opening -------------------------------------------------------------------------

#define MODE_ARG(flags)                                                       \
    mode_t mode = 0;                                                          \
    if (((flags) & O_CREAT) || ((flags) & O_TMPFILE) == O_TMPFILE) {          \
        va_list args;                                     \
        va_start(args, flags);                            \
        mode = (mode_t)va_arg(args, int);                 \
        va_end(args);                                     \
    }

int open(const char* path, int flags, ...)
{
    MODE_ARG(flags);
    const int concerned = pathBelow(AT_FDCWD, path);
    if (unnamedRefused(flags, concerned) || strike(kOpen, concerned))
        return -1;
    return opened(REAL_AS(OpenFunction, "open")(path, flags, mode), concerned);
}

int open64(const char* path, int flags, ...)
{
    MODE_ARG(flags);
    const int concerned = pathBelow(AT_FDCWD, path);
    if (unnamedRefused(flags, concerned) || strike(kOpen, concerned))
        return -1;
    return opened(REAL_AS(OpenFunction, "open64")(path, flags, mode), concerned);
}

int openat(int dirfd, const char* path, int flags, ...)
{
    MODE_ARG(flags);
    const int concerned = pathBelow(dirfd, path);
    if (unnamedRefused(flags, concerned) || strike(kOpen, concerned))
        return -1;
    return opened(REAL_AS(OpenAtFunction, "openat")(dirfd, path, flags, mode),
                  concerned);
}

int openat64(int dirfd, const char* path, int flags, ...)
{
    MODE_ARG(flags);
    const int concerned = pathBelow(dirfd, path);
    if (unnamedRefused(flags, concerned) || strike(kOpen, concerned))
        return -1;
    return opened(REAL_AS(OpenAtFunction, "openat64")(dirfd, path, flags, mode),
                  concerned);
}

int __open_2(const char* path, int flags)
{
    const int concerned = pathBelow(AT_FDCWD, path);
    if (strike(kOpen, concerned))
        return -1;
    return opened(REAL(__open_2)(path, flags), concerned);
}

int __open64_2(const char* path, int flags)
{
    const int concerned = pathBelow(AT_FDCWD, path);
    if (strike(kOpen, concerned))
        return -1;
    return opened(REAL(__open64_2)(path, flags), concerned);
}

int creat(const char* path, mode_t mode)
{
    const int concerned = pathBelow(AT_FDCWD, path);
    if (strike(kOpen, concerned))
        return -1;
    return opened(REAL(creat)(path, mode), concerned);
}

DIR* opendir(const char* path)
{
    const int concerned = pathBelow(AT_FDCWD, path);
    if (strike(kOpen, concerned))
        return NULL;
    DIR* dir = REAL(opendir)(path);
    if (dir)
        track(dirfd(dir), concerned);
    return dir;
}

// --- reading and writing -------------------------------------------------------------

ssize_t read(int fd, void* buffer, size_t size)
{
    if (strike(kRead, tracked(fd)))
        return -1;
    return REAL(read)(fd, buffer, size);
}

ssize_t __read_chk(int fd, void* buffer, size_t size, size_t room)
{
    if (strike(kRead, tracked(fd)))
        return -1;
    return REAL(__read_chk)(fd, buffer, size, room);
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset)
{
    if (strike(kRead, tracked(fd)))
        return -1;
    return REAL(pread)(fd, buffer, size, offset);
}

ssize_t pread64(int fd, void* buffer, size_t size, off64_t offset)
{
    if (strike(kRead, tracked(fd)))
        return -1;
    return REAL(pread64)(fd, buffer, size, offset);
}

ssize_t readv(int fd, const struct iovec* vector, int count)
{
    if (strike(kRead, tracked(fd)))
        return -1;
    return REAL(readv)(fd, vector, count);
}

ssize_t write(int fd, const void* buffer, size_t size)
{
    if (strike(kWrite, tracked(fd)))
        return -1;
    return REAL(write)(fd, buffer, size);
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset)
{
    if (strike(kWrite, tracked(fd)))
        return -1;
    return REAL(pwrite)(fd, buffer, size, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off64_t offset)
{
    if (strike(kWrite, tracked(fd)))
        return -1;
    return REAL(pwrite64)(fd, buffer, size, offset);
}

ssize_t writev(int fd, const struct iovec* vector, int count)
{
    if (strike(kWrite, tracked(fd)))
        return -1;
    return REAL(writev)(fd, vector, count);
}

// A sync that fails has lost what was written since the last one, as a disk that refused
// the blocks has them not (the kernel may drop such pages): the file is emptied, so that a
// program that goes on regardless puts an empty file in place.
static int lostSync(int fd)
{
    const int error = errno;
    struct stat st;
    if (REAL(fstat)(fd, &st) == 0 && S_ISREG(st.st_mode) && REAL(ftruncate)(fd, 0) != 0) {
    }
    errno = error;
    return -1;
}

int fsync(int fd)
{
    if (strike(kFsync, tracked(fd)))
        return lostSync(fd);
    return REAL(fsync)(fd);
}

int fdatasync(int fd)
{
    if (strike(kFsync, tracked(fd)))
        return lostSync(fd);
    return REAL(fdatasync)(fd);
}

int close(int fd)
{
    const int concerned = tracked(fd);
    track(fd, 0);
    if (strike(kClose, concerned)) {
        // As the kernel does: the descriptor is gone even when close reports an error.
        const int error = errno;
        REAL(close)(fd);
        errno = error;
        return -1;
    }
    return REAL(close)(fd);
}

int closedir(DIR* dir)
{
    const int fd = dirfd(dir);
    const int concerned = tracked(fd);
    track(fd, 0);
    if (strike(kClose, concerned)) {
        const int error = errno;
        REAL(closedir)(dir);
        errno = error;
        return -1;
    }
    return REAL(closedir)(dir);
}

int flock(int fd, int operation)
{
    if (strike(kLock, tracked(fd)))
        return -1;
    return REAL(flock)(fd, operation);
}

// --- names ---------------------------------------------------------------------------

int rename(const char* from, const char* to)
{
    if (strike(kRename, pathBelow(AT_FDCWD, from) || pathBelow(AT_FDCWD, to)))
        return -1;
    return REAL(rename)(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    if (strike(kRename, pathBelow(fromDir, from) || pathBelow(toDir, to)))
        return -1;
    return REAL(renameat)(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    if (strike(kRename, pathBelow(fromDir, from) || pathBelow(toDir, to)))
        return -1;
    return REAL(renameat2)(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to)
{
    if (strike(kLink, pathBelow(AT_FDCWD, to)))
        return -1;
    return REAL(link)(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    if (strike(kLink, pathBelow(toDir, to)))
        return -1;
    return REAL(linkat)(fromDir, from, toDir, to, flags);
}

int unlink(const char* path)
{
    if (strike(kUnlink, pathBelow(AT_FDCWD, path)))
        return -1;
    return REAL(unlink)(path);
}

int unlinkat(int dirfd, const char* path, int flags)
{
    if (strike(kUnlink, pathBelow(dirfd, path)))
        return -1;
    return REAL(unlinkat)(dirfd, path, flags);
}

int remove(const char* path)
{
    if (strike(kUnlink, pathBelow(AT_FDCWD, path)))
        return -1;
    return REAL(remove)(path);
}

int rmdir(const char* path)
{
    if (strike(kUnlink, pathBelow(AT_FDCWD, path)))
        return -1;
    return REAL(rmdir)(path);
}

int mkdir(const char* path, mode_t mode)
{
    if (strike(kMkdir, pathBelow(AT_FDCWD, path)))
        return -1;
    return REAL(mkdir)(path, mode);
}

int mkdirat(int dirfd, const char* path, mode_t mode)
{
    if (strike(kMkdir, pathBelow(dirfd, path)))
        return -1;
    return REAL(mkdirat)(dirfd, path, mode);
}

// --- looking -------------------------------------------------------------------------

int stat(const char* path, struct stat* st)
{
    if (strike(kStat, pathBelow(AT_FDCWD, path)))
        return -1;
    return REAL(stat)(path, st);
}

int stat64(const char* path, struct stat64* st)
{
    if (strike(kStat, pathBelow(AT_FDCWD, path)))
        return -1;
    return REAL(stat64)(path, st);
}

int lstat(const char* path, struct stat* st)
{
    if (strike(kStat, pathBelow(AT_FDCWD, path)))
        return -1;
    return REAL(lstat)(path, st);
}

int lstat64(const char* path, struct stat64* st)
{
    if (strike(kStat, pathBelow(AT_FDCWD, path)))
        return -1;
    return REAL(lstat64)(path, st);
}

int fstat(int fd, struct stat* st)
{
    if (strike(kStat, tracked(fd)))
        return -1;
    return REAL(fstat)(fd, st);
}

int fstat64(int fd, struct stat64* st)
{
    if (strike(kStat, tracked(fd)))
        return -1;
    return REAL(fstat64)(fd, st);
}

int fstatat(int dirfd, const char* path, struct stat* st, int flags)
{
    const int concerned = byDescriptor(flags, path) ? tracked(dirfd) : pathBelow(dirfd, path);
    if (strike(kStat, concerned))
        return -1;
    return REAL(fstatat)(dirfd, path, st, flags);
}

int fstatat64(int dirfd, const char* path, struct stat64* st, int flags)
{
    const int concerned = byDescriptor(flags, path) ? tracked(dirfd) : pathBelow(dirfd, path);
    if (strike(kStat, concerned))
        return -1;
    return REAL(fstatat64)(dirfd, path, st, flags);
}

int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* st)
{
    const int concerned = byDescriptor(flags, path) ? tracked(dirfd) : pathBelow(dirfd, path);
    if (strike(kStat, concerned))
        return -1;
    return REAL(statx)(dirfd, path, flags, mask, st);
}

int access(const char* path, int mode)
{
    if (strike(kStat, pathBelow(AT_FDCWD, path)))
        return -1;
    return REAL(access)(path, mode);
}

int faccessat(int dirfd, const char* path, int mode, int flags)
{
    if (strike(kStat, pathBelow(dirfd, path)))
        return -1;
    return REAL(faccessat)(dirfd, path, mode, flags);
}

int statfs(const char* path, struct statfs* st)
{
    if (strike(kStatfs, pathBelow(AT_FDCWD, path)))
        return -1;
    return REAL(statfs)(path, st);
}

int statfs64(const char* path, struct statfs64* st)
{
    if (strike(kStatfs, pathBelow(AT_FDCWD, path)))
        return -1;
    return REAL(statfs64)(path, st);
}

struct dirent* readdir(DIR* dir)
{
    if (strike(kGetdents, tracked(dirfd(dir))))
        return NULL;
    return REAL(readdir)(dir);
}

struct dirent64* readdir64(DIR* dir)
{
    if (strike(kGetdents, tracked(dirfd(dir))))
        return NULL;
    return REAL(readdir64)(dir);
}

int fchmod(int fd, mode_t mode)
{
    if (strike(kChmod, tracked(fd)))
        return -1;
    return REAL(fchmod)(fd, mode);
}

int chmod(const char* path, mode_t mode)
{
    if (strike(kChmod, pathBelow(AT_FDCWD, path)))
        return -1;
    return REAL(chmod)(path, mode);
}
