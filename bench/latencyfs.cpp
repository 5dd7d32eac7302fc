// A read-only passthrough file system that answers every request after a set delay, as a
// file server behind a network link does: the verification benchmark puts its server
// folder behind it to time the existence tests as round trips.
//
//   bench_latencyfs DELAY_MS SOURCE MOUNTPOINT [FUSE options]
//
// SOURCE may be MOUNTPOINT itself: the folder is opened before the mount covers it, so the
// paths written into generated favourites stay valid and lead through the delay. The
// kernel keeps names and attributes for libfuse's default second (entry and attribute
// timeouts of 1 s, no negative entries), about what SMB and NFS clients keep, so a test of
// a file not seen in the last second costs one round trip, and a missing file always does.
// Requests are served on up to 256 threads, so tests made in flight together overlap as they
// would on a share. SIGUSR1 prints the requests served so far to standard error.
//
// A share that is failing, for trying what a verification makes of one: a look at a name
// whose path contains QX_LATENCYFS_EIO fails with EIO, and one at a name whose path
// contains QX_LATENCYFS_HANG is never answered (until the file system is unmounted).
#define FUSE_USE_VERSION 312
#include <fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

int source = -1;
timespec delay{};
std::atomic<long> requests{0};

// The round trip. Timer slack is lowered in main() for every thread, else each sleep would
// overshoot by the default 50 microseconds, a tenth of the shortest delay measured.
void roundTrip()
{
    requests.fetch_add(1, std::memory_order_relaxed);
    if (delay.tv_sec != 0 || delay.tv_nsec != 0)
        clock_nanosleep(CLOCK_MONOTONIC, 0, &delay, nullptr);
}

// The path below SOURCE, for the *at() calls.
const char* relative(const char* path)
{
    while (*path == '/')
        ++path;
    return *path ? path : ".";
}

// Whether the path contains the text of the environment variable (set and not empty).
bool pathHas(const char* path, const char* variable)
{
    const char* text = std::getenv(variable);
    return text && *text && std::strstr(path, text);
}

int getattrOp(const char* path, struct stat* st, fuse_file_info*)
{
    roundTrip();
    if (pathHas(path, "QX_LATENCYFS_EIO"))
        return -EIO;
    while (pathHas(path, "QX_LATENCYFS_HANG"))
        sleep(3600);
    return fstatat(source, relative(path), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

int readlinkOp(const char* path, char* buffer, size_t size)
{
    roundTrip();
    const ssize_t n = readlinkat(source, relative(path), buffer, size - 1);
    if (n < 0)
        return -errno;
    buffer[n] = '\0';
    return 0;
}

int openOp(const char* path, fuse_file_info* fi)
{
    roundTrip();
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    const int fd = openat(source, relative(path), O_RDONLY);
    if (fd < 0)
        return -errno;
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int readOp(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* fi)
{
    roundTrip();
    const ssize_t n = pread(static_cast<int>(fi->fh), buffer, size, offset);
    return n < 0 ? -errno : static_cast<int>(n);
}

int releaseOp(const char*, fuse_file_info* fi)
{
    close(static_cast<int>(fi->fh));
    return 0;
}

int readdirOp(const char* path, void* entries, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags)
{
    roundTrip();
    const int fd = openat(source, relative(path), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return -errno;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return -errno;
    }
    while (const dirent* e = readdir(dir))
        if (fill(entries, e->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0)))
            break;
    closedir(dir);
    return 0;
}

int statfsOp(const char*, struct statvfs* st)
{
    roundTrip();
    return fstatvfs(source, st) == 0 ? 0 : -errno;
}

void* initOp(fuse_conn_info*, fuse_config* cfg)
{
    // libfuse's defaults, spelled out because the benchmark's figures depend on them.
    cfg->entry_timeout = 1.0;
    cfg->attr_timeout = 1.0;
    cfg->negative_timeout = 0.0;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s DELAY_MS SOURCE MOUNTPOINT [FUSE options]\n", argv[0]);
        return 2;
    }
    char* end = nullptr;
    const double ms = std::strtod(argv[1], &end);
    if (end == argv[1] || *end != '\0' || !(ms >= 0 && ms < 10000)) {
        std::fprintf(stderr, "DELAY_MS is a number of milliseconds, 0 or more\n");
        return 2;
    }
    const long long ns = std::llround(ms * 1e6);
    delay.tv_sec = static_cast<time_t>(ns / 1000000000);
    delay.tv_nsec = static_cast<long>(ns % 1000000000);
    source = open(argv[2], O_RDONLY | O_DIRECTORY);
    if (source < 0) {
        std::fprintf(stderr, "%s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);  // 1 microsecond, inherited by libfuse's threads

    // SIGUSR1 is taken by a thread of its own; every other thread inherits it blocked.
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
    std::thread([usr1] {
        for (int sig; sigwait(&usr1, &sig) == 0;)
            std::fprintf(stderr, "requests %ld\n", requests.load());
    }).detach();

    fuse_operations ops{};
    ops.getattr = getattrOp;
    ops.readlink = readlinkOp;
    ops.open = openOp;
    ops.read = readOp;
    ops.release = releaseOp;
    ops.readdir = readdirOp;
    ops.statfs = statfsOp;
    ops.init = initOp;
    // fuse_main() of libfuse 3.14 leaves the worker threads at ten whatever it is told.
    std::vector<std::string> args = {argv[0], "-o", "ro,fsname=latencyfs,subtype=latency"};
    for (int i = 4; i < argc; ++i)
        args.emplace_back(argv[i]);
    std::vector<char*> fuseArgv;
    for (std::string& a : args)
        fuseArgv.push_back(a.data());
    fuse_args fargs = FUSE_ARGS_INIT(static_cast<int>(fuseArgv.size()), fuseArgv.data());
    fuse* fs = fuse_new(&fargs, &ops, sizeof ops, nullptr);
    if (!fs)
        return 1;
    int status = 1;
    if (fuse_mount(fs, argv[3]) == 0) {
        if (fuse_set_signal_handlers(fuse_get_session(fs)) == 0) {
            fuse_loop_config* loop = fuse_loop_cfg_create();
            fuse_loop_cfg_set_max_threads(loop, 256);
            fuse_loop_cfg_set_idle_threads(loop, 256);
            status = fuse_loop_mt(fs, loop) == 0 ? 0 : 1;
            fuse_loop_cfg_destroy(loop);
            fuse_remove_signal_handlers(fuse_get_session(fs));
        }
        fuse_unmount(fs);
    }
    fuse_destroy(fs);
    fuse_opt_free_args(&fargs);
    std::fprintf(stderr, "requests %ld\n", requests.load());
    return status;
}
