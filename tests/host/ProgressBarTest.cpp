/*
 * Checks the text a ProgressBar writes to a stream. A disabled bar writes nothing; an enabled one
 * redraws a 40-column bar in place after a carriage return, and erases the line with the ANSI
 * erase-to-end-of-line sequence when it is cleared or destroyed. The drawn helper runs steps on a
 * bar over a temporary file and returns every byte written. The second test puts ProgressBoxes
 * between the bar and recorded message boxes.
 */
#include "host/ProgressBar.h"
#include "host/ProgressBoxes.h"
#include "support/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

using qx::host::ProgressBar;

std::string drawn(bool enabled, const std::function<void(ProgressBar&)>& steps)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
    {
        ProgressBar bar(file.get(), enabled);
        steps(bar);
    }
    // Rewinding also makes the switch from writing to reading on the same stream allowed.
    std::rewind(file.get());
    std::string text;
    for (int c; (c = std::fgetc(file.get())) != EOF;)
        text += char(c);
    return text;
}

const std::string kErase = "\r\x1b[K";
// At 50 percent, 20 of the 40 columns are filled, and the percentage is right-aligned in three
// places before the sign.
const std::string kHalf = "\r[" + std::string(20, '#') + std::string(20, ' ') + "]  50%";
const std::string kFull = "\r[" + std::string(40, '#') + "] 100%";

TEST(ProgressBar, DrawsOnATerminalOnlyAndLeavesTheLineClean)
{
    struct Case {
        const char* name;
        bool enabled;
        std::function<void(ProgressBar&)> steps;
        std::string expected;
    };
    const Case cases[] = {
        {"piped: nothing at all", false,
         [](ProgressBar& b) {
             b.update(50);
             b.update(100);
             b.clear();
         },
         ""},
        {"half, then erased when the bar ends", true, [](ProgressBar& b) { b.update(50); }, kHalf + kErase},
        {"an unchanged value is not redrawn", true,
         [](ProgressBar& b) {
             b.update(50);
             // 50.4 shows as the same 50 percent, so the bar is not drawn a second time.
             b.update(50.4f);
         },
         kHalf + kErase},
        {"out of range values are clamped", true,
         [](ProgressBar& b) {
             b.update(250);
             b.clear();
             b.update(-3);
         },
         kFull + kErase + "\r[" + std::string(40, ' ') + "]   0%" + kErase},
        {"clearing an undrawn bar writes nothing", true, [](ProgressBar& b) { b.clear(); }, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drawn(c.enabled, c.steps), c.expected) << c.name;
}

TEST(ProgressBar, ABoxDuringTheRunStartsOnAClearedLine)
{
    qx::ScriptedMessageBoxes recorded;
    std::string atBox;
    const std::string text = drawn(true, [&](ProgressBar& bar) {
        qx::host::ProgressBoxes boxes(recorded, bar);
        bar.update(50);
        boxes.inform(QStringLiteral("Verification Terminated."), QString());
        bar.update(100);
    });
    EXPECT_EQ(text, kHalf + kErase + kFull + kErase);
    ASSERT_EQ(recorded.boxes().size(), 1);
    EXPECT_EQ(recorded.boxes().first().text, QStringLiteral("Verification Terminated."));
}

}  // namespace
