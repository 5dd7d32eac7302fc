#include "VerifyMetrics.h"

#include "platform/files/SaveFile.h"

#include <QJsonArray>
#include <QMap>

#include <cmath>

namespace qx::host {

namespace {

// A label value as the text format quotes it.
QString labelValue(const QString& value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    escaped.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Whole seconds since the epoch need ten digits; 'g' drops the zeros a value does not need.
QString number(double value)
{
    return QString::number(value, 'g', 16);
}

class Exposition {
public:
    explicit Exposition(QString user) : user_(std::move(user)) {}

    void metric(const char* name, const char* help)
    {
        name_ = QString::fromLatin1(name);
        text_ += QStringLiteral("# HELP %1 %2\n# TYPE %1 gauge\n").arg(name_, QString::fromLatin1(help));
    }
    void sample(double value, const QString& extraLabels = {})
    {
        text_ += QStringLiteral("%1{user=%2%3} %4\n").arg(name_, labelValue(user_), extraLabels, number(value));
    }
    QByteArray bytes() const { return text_.toUtf8(); }

private:
    QString user_;
    QString name_;
    QString text_;
};

}  // namespace

VerifyMetrics::VerifyMetrics(const QJsonObject& summary, double durationSeconds) : durationSeconds_(durationSeconds)
{
    user_ = summary.value(QLatin1String("user")).toString();
    produced_ = summary.value(QLatin1String("outcome")).toString() == QLatin1String("produced");
    finished_ = QDateTime::fromString(summary.value(QLatin1String("finished")).toString(), Qt::ISODate);
    // Counts come from a report alone: a run without one, or whose report could not be
    // read back, found nothing bad, nor anything good.
    const QJsonValue targets = summary.value(QLatin1String("targets"));
    if (!produced_ || !targets.isDouble())
        return;
    targets_ = qint64(targets.toDouble());
    // Each bad link counts under its verdict once the summary gives one; until then they
    // all count as one figure.
    QMap<QString, qint64> byVerdict;
    for (const auto& link : summary.value(QLatin1String("bad_links")).toArray())
        ++byVerdict[link.toObject().value(QLatin1String("verdict")).toString()];
    if (byVerdict.isEmpty())
        byVerdict.insert(QString(), 0);
    for (auto it = byVerdict.cbegin(); it != byVerdict.cend(); ++it)
        badLinks_.append({it.key(), it.value()});
}

QByteArray VerifyMetrics::text() const
{
    Exposition out(user_);
    out.metric("qx_verify_targets",
               "Targets (books, headings, links) tested by the last verification of the favourites.");
    if (targets_)
        out.sample(double(*targets_));
    out.metric("qx_verify_bad_links", "Bad links found by the last verification of the favourites.");
    for (const BadLinks& bad : badLinks_)
        out.sample(double(bad.count),
                   bad.verdict.isEmpty() ? QString() : QStringLiteral(",verdict=") + labelValue(bad.verdict));
    out.metric("qx_verify_last_run_timestamp_seconds",
               "When the last verification of the favourites finished, in seconds since the epoch.");
    if (finished_.isValid())
        out.sample(double(finished_.toSecsSinceEpoch()));
    out.metric("qx_verify_duration_seconds", "How long the last verification of the favourites took, in seconds.");
    out.sample(std::round(durationSeconds_ * 1000) / 1000);
    out.metric("qx_verify_report_produced",
               "Whether the last verification of the favourites produced its report (1) or not (0).");
    out.sample(produced_ ? 1 : 0);
    return out.bytes();
}

void VerifyMetrics::write(const QString& path) const
{
    SaveFile file(path);
    file.open();
    file.write(text());
    file.commit();
}

}  // namespace qx::host
