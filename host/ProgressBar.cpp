#include "ProgressBar.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qx::host {

namespace {
constexpr int kWidth = 40;
}

ProgressBar::ProgressBar(std::FILE* stream, bool enabled) : stream_(stream), enabled_(enabled && stream) {}

ProgressBar::~ProgressBar()
{
    clear();
}

void ProgressBar::update(float percent)
{
    if (!enabled_)
        return;
    const float clamped = std::clamp(std::isnan(percent) ? 0.0f : percent, 0.0f, 100.0f);
    const int whole = static_cast<int>(clamped);
    const int filled = static_cast<int>(clamped * kWidth / 100.0f);
    // Thousands of entries move the bar by less than a character: redraw only on change.
    if (drawn_ && filled == lastFilled_ && whole == lastPercent_)
        return;
    std::string line = "\r[";
    line.append(static_cast<size_t>(filled), '#');
    line.append(static_cast<size_t>(kWidth - filled), ' ');
    line += "] ";
    const std::string number = std::to_string(whole);
    line.append(3 - std::min<size_t>(3, number.size()), ' ');
    line += number + "%";
    std::fputs(line.c_str(), stream_);
    std::fflush(stream_);
    drawn_ = true;
    lastFilled_ = filled;
    lastPercent_ = whole;
}

void ProgressBar::clear()
{
    if (!enabled_ || !drawn_)
        return;
    // Carriage return, then erase to the end of the line.
    std::fputs("\r\x1b[K", stream_);
    std::fflush(stream_);
    drawn_ = false;
}

}  // namespace qx::host
