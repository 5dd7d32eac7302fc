#pragma once

#include "platform/MessageBoxes.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace qx::host {

// What `qx-admin verify --json` prints: one JSON object that a script can read instead
// of the report path and the boxes on standard error. The summary stands between the
// run and its message boxes, passing each one on and keeping it; at the end it reads the
// counts and the bad links back from the report the run wrote, so that the summary
// tells what the report says.
class JsonSummary : public MessageBoxes {
public:
    enum class Outcome {
        Produced,    // the report was produced, filed and offered
        Cancelled,   // a stop signal ended the run
        Terminated,  // the run produced no report (it reported why)
        Error,       // an error reached the Verify button's handler (1022)
    };

    explicit JsonSummary(MessageBoxes& inner) : inner_(inner) {}

    BoxAnswer show(const QString& text, const QString& title, BoxIcon icon, BoxButtons buttons) override;

    // The report of a run that produced one, as paths on this machine.
    void setReport(const QString& xmlPath, const QString& htmlPath);
    // The report files a run without a report left on disk.
    void setUnfiledFiles(const QStringList& paths) { unfiledFiles_ = paths; }

    // The summary on one line, without a line end. Keys: outcome, report ({xml, html} or
    // null), unfiled_files ([path]), targets, ok, bad, bad_links ([{location, name,
    // path, moved_to}], moved_to null or {path, confidence}), boxes, and finished, host,
    // user, server (RunStamp.h). The counts
    // are 0 when no report was produced, null when its XML cannot be read back.
    QByteArray toJson(Outcome outcome) const;
    QJsonObject toObject(Outcome outcome) const;

    // The run's end: the summary is made once, kept for what else reads it (the
    // metrics), and returned as toJson() gives it.
    QByteArray finish(Outcome outcome);
    const QJsonObject& finished() const { return finished_; }
    // Whether the command prints the summary (--json) or only keeps it.
    bool printed() const { return printed_; }
    void setPrinted(bool printed) { printed_ = printed; }

private:
    MessageBoxes& inner_;
    QJsonArray boxes_;
    QString xmlPath_;
    QString htmlPath_;
    QStringList unfiledFiles_;
    QJsonObject finished_;
    bool printed_ = true;
};

}  // namespace qx::host
