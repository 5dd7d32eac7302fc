#pragma once

#include <QElapsedTimer>

#include <chrono>

// When a long walk owes its caller a moment for the caller's events: once every interval
// of walking, whatever the walk is doing then (a book of a hundred thousand headings is
// one entry). Asking costs a read of the monotonic clock.
class WalkPace {
public:
    explicit WalkPace(std::chrono::milliseconds every = kEvery) : every_(every) { since_.start(); }

    // At most this long without a moment for events; a tenth of a second is still felt as
    // an answer to a click.
    static constexpr std::chrono::milliseconds kEvery{100};

    // True once the interval has passed since the last moment; that moment is now.
    bool due()
    {
        if (since_.elapsed() < every_.count())
            return false;
        since_.restart();
        return true;
    }
    // The caller's events were handled just now (after an entry).
    void handled() { since_.restart(); }
    void setInterval(std::chrono::milliseconds every) { every_ = every; }

private:
    std::chrono::milliseconds every_;
    QElapsedTimer since_;
};
