/*
 * Hands the arguments to runQxAdmin and returns its ExitCode, converted by toInt.
 */
#include "host/QxAdmin.h"

int main(int argc, char** argv)
{
    return qx::host::toInt(qx::host::runQxAdmin(argc, argv));
}
