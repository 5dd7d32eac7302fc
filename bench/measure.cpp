// Runs a command and prints its wall time and peak memory, for systems without
// /usr/bin/time:   bench_measure COMMAND [ARGS...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s COMMAND [ARGS...]\n", argv[0]);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    // The clock starts before the fork, so the time includes process start and exec.
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        // A command that cannot be executed ends the child with 127, the status shells use for
        // that case.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 reaps the child and returns its resource usage; on Linux, ru_maxrss is in kilobytes.
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::fprintf(stderr,
                 "Elapsed (wall clock) seconds: %.3f\nCPU seconds: %.3f\nMaximum resident set size (kbytes): %ld\n",
                 seconds, cpu, usage.ru_maxrss);
    // A child killed by a signal gives status 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
