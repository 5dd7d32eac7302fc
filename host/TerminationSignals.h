#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace qx {

// SIGINT and SIGTERM as a request to stop, instead of the end of the process wherever it
// happens to be (half-way through saving a report, say). While an object lives, the first
// such signal is recorded (received()) and announced from the event loop with requested();
// a second signal of the same kind ends the process as usual, for a run that no longer
// listens. One object at a time; the destructor puts the previous handling back.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // A signal has arrived since this object was made (readable at any moment, also where
    // no event loop runs).
    bool received() const;
    // The number of the first signal received; 0 when none.
    int signalNumber() const;

signals:
    void requested(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;  // this object installed the handling and puts it back
};

}  // namespace qx
