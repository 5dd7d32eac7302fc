#pragma once

#include <cstdio>

namespace qx {

// The stream writes to a terminal (not a pipe or a file), so that a progress bar
// drawn with carriage returns is seen as one moving line.
bool isTerminal(std::FILE* stream);

}  // namespace qx
