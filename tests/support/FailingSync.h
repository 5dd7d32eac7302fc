#pragma once

namespace qx::test {

// Makes every fsync() of a regular file fail with `error` for the life of the object, as
// a file system that took every write may still refuse the blocks when it syncs them;
// 0 leaves the syncs alone. A folder's sync always goes through. It holds only in a
// program linked with qx_test_failing_sync, whose link routes the calls of the program's
// own code (its static libraries included) through FailingSync.cpp.
class FailingSync {
public:
    explicit FailingSync(int error);
    ~FailingSync();
    FailingSync(const FailingSync&) = delete;
    FailingSync& operator=(const FailingSync&) = delete;

private:
    int previous_;
};

}  // namespace qx::test
