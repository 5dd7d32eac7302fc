#pragma once

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>

#include <functional>

namespace qx::test {

// Runs an action once a verification's bar has run busy for a while, as it does while
// the report is made after the walk: the report is saved by then and its page being
// rendered. The bar is looked at from the event loop, so the action runs only if the
// window handles events meanwhile.
class WhileReportIsMade {
public:
    WhileReportIsMade(QProgressBar* bar, std::function<void()> action)
    {
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this, bar, action = std::move(action)] {
            if (bar->minimum() != 0 || bar->maximum() != 0)
                return;
            if (!busy_.isValid())
                busy_.start();
            if (busy_.elapsed() < kAfterMs)
                return;
            timer_.stop();
            acted_ = true;
            action();
        });
        timer_.start(10);
    }

    // The action ran: events were handled while the report was made.
    bool acted() const { return acted_; }

private:
    static constexpr int kAfterMs = 200;
    QTimer timer_;
    QElapsedTimer busy_;
    bool acted_ = false;
};

}  // namespace qx::test
