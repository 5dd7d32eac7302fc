#include "host/QxAdmin.h"
#include "platform/process/MemoryTuning.h"

int main(int argc, char** argv)
{
    qx::tuneAllocatorForLargeDocuments();
    return qx::host::toInt(qx::host::runQxAdmin(argc, argv));
}
