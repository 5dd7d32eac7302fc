#pragma once

#include <cstdio>

namespace qx::host {

// A one-line progress bar on a terminal: "[#########           ]  45%", redrawn in place.
// Disabled (draws nothing) when the stream is not a terminal, so piped output stays
// clean.
class ProgressBar {
public:
    ProgressBar(std::FILE* stream, bool enabled);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Draws the bar at percent (0 to 100; values outside are clamped).
    void update(float percent);
    // Erases the bar's line, so that other output starts at the line's beginning; the
    // next update draws it again.
    void clear();

    bool enabled() const { return enabled_; }

private:
    std::FILE* stream_;
    bool enabled_;
    bool drawn_ = false;
    int lastFilled_ = -1;
    int lastPercent_ = -1;
};

}  // namespace qx::host
