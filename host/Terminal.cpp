/*
 * Asks isatty about a stream's descriptor; a null stream is no terminal.
 */
#include "Terminal.h"

#include <unistd.h>

namespace qx {

bool isTerminal(std::FILE* stream)
{
    if (!stream)
        return false;
    const int fd = ::fileno(stream);
    return fd >= 0 && ::isatty(fd) == 1;
}

}  // namespace qx
