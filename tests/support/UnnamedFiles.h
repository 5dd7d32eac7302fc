#pragma once

namespace qx::test {

// Makes every opening of an unnamed file (O_TMPFILE) fail as a file system without them
// answers (a network share, most FUSE file systems: EOPNOTSUPP), for the life of the
// object, so that a save takes the way such file systems leave it. It holds only in a
// program linked with qx_test_unnamed_files, whose link routes the calls of the program's
// own code (its static libraries included) through UnnamedFiles.cpp.
class RefusedUnnamedFiles {
public:
    RefusedUnnamedFiles();
    ~RefusedUnnamedFiles();
    RefusedUnnamedFiles(const RefusedUnnamedFiles&) = delete;
    RefusedUnnamedFiles& operator=(const RefusedUnnamedFiles&) = delete;

private:
    bool previous_;
};

}  // namespace qx::test
