#pragma once

#include <unistd.h>

namespace qx::test {

// Whether file permissions hold this process back; they do not hold the superuser back.
// Tests of a user meeting a file or folder they may not read or write belong to suites
// whose names hold "Permissions": under the superuser they skip, and the CTest step
// <program>_as_user (tests/support/as_user.sh) runs them again as user nobody, so that
// they run where CTest runs as root, as in CI.
inline bool permissionsBind()
{
    return ::geteuid() != 0;
}
inline constexpr const char* kPermissionsRunAsUser =
    "permissions do not bind the superuser: the CTest step <program>_as_user runs this test as user nobody";

}  // namespace qx::test
