#pragma once

#include <cstdio>
#include <cstdlib>

// A property every input must keep. A broken one ends the run the way a crash does, so
// libFuzzer keeps the input and the replay test fails on it.
#define QX_FUZZ_CHECK(condition)                                                                                       \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                         \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)
