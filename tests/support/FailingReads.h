#pragma once

#include <QString>

#include <sys/types.h>

namespace qx::test {

// Makes every read() of one file fail with `error` for the life of the object, as a disk
// or share that gives a file's name and size but not its content (EIO); other files read
// as ever. The file is the one at the path when the object is made, whatever name it is
// opened by. It holds only in a program linked with qx_test_failing_reads, whose link
// routes the calls of the program's own code (its static libraries included) through
// FailingReads.cpp.
class FailingReads {
public:
    FailingReads(const QString& path, int error);
    ~FailingReads();
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;
};

}  // namespace qx::test
