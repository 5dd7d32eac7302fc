#pragma once

#include "platform/MessageBoxes.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

class LinkFindings;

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
        Tried,       // a trial of another server walked every favourite (no report)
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
    // What the run's walk found, when it went through every favourite: the counts and
    // bad links of a run whose page could not be made or filed.
    void setFindings(std::shared_ptr<const LinkFindings> findings) { findings_ = std::move(findings); }

    // The summary on one line, without a line end. Keys: outcome, report ({xml, html} or
    // null), unfiled_files ([path]), targets, ok, bad, bad_links ([{location, name,
    // path, verdict ("missing" or "unchecked"), reason (for an unchecked one), new,
    // bad_since, moved_to (null or {path, confidence})}]), fixed ([{location, name,
    // path}]: bad in the report before, OK now), boxes, and finished, host, user, server
    // (RunStamp.h). Without a report the counts and bad links are the walk's when it went
    // through every favourite, else 0; null when a report's XML cannot be read back.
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
    std::shared_ptr<const LinkFindings> findings_;
};

}  // namespace qx::host
