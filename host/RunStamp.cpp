/*
 * Records when and where a verification ran and turns that into JSON. now() sets the finish time
 * and host directly. It reads the user and server through the suite, each inside ignoreErrors, so
 * a failure leaves only that field empty. toJson() writes empty text as null.
 */
#include "RunStamp.h"

#include "platform/ErrorReport.h"
#include "suite/SuiteFactory.h"

#include <QSysInfo>

namespace qx::host {

namespace {

QJsonValue textOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

}  // namespace

// A value the settings cannot give stays null in the summary.
RunStamp RunStamp::now()
{
    RunStamp stamp;
    stamp.finished = QDateTime::currentDateTimeUtc();
    stamp.host = QSysInfo::machineHostName();
    ignoreErrors([&] { stamp.user = suite::createSystemInfo()->UserName(); }, "RunStamp::now user");
    ignoreErrors(
        [&] {
            const QString folder = suite::createServerSettings()->GetQXServer();
            if (!folder.isEmpty())
                stamp.server = suite::createFileSystem().hostPath(folder);
        },
        "RunStamp::now server");
    return stamp;
}

QJsonObject RunStamp::toJson() const
{
    QDateTime utc = finished.toUTC();
    // Drops the milliseconds, so 12:03:07.456 is written as 12:03:07.
    utc.setTime(QTime(utc.time().hour(), utc.time().minute(), utc.time().second()));
    return {
        {QStringLiteral("finished"), finished.isValid() ? QJsonValue(utc.toString(Qt::ISODate)) : QJsonValue()},
        {QStringLiteral("host"), textOrNull(host)},
        {QStringLiteral("user"), textOrNull(user)},
        {QStringLiteral("server"), textOrNull(server)},
    };
}

}  // namespace qx::host
