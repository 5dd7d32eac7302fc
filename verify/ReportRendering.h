#pragma once

#include "platform/files/ReadLimits.h"
#include "platform/xml/Xml.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <stop_token>
#include <thread>

// The report's page, rendered on a thread of its own while the engine saves the report:
// saving and rendering only read the finished report document, so the style sheet's
// work, the larger part of publishing, takes the second core. The engine takes the page
// (or the error that stopped it) at its own rendering step, and only when that step
// names the same style sheet; until then nothing is written and nothing is shown. A stop
// asked for on its stop token ends the style sheet early (take() then raises 18).
class ReportRendering {
public:
    // Starts rendering `report`, which must stay unchanged and alive until
    // waitUntilReportRead(), take() or the destructor. sheetPath is the path as composed, hostPath the file to read,
    // shownPath the path an error names.
    ReportRendering(const qx::xml::Document& report, QString sheetPath, QString hostPath, QString shownPath,
                    const qx::ReadLimits& limits, std::stop_token stop = {});
    // Waits for the thread, which frees the transformation's memory after handing the
    // page over; a page not taken is dropped.
    ~ReportRendering();
    ReportRendering(const ReportRendering&) = delete;
    ReportRendering& operator=(const ReportRendering&) = delete;

    const QString& sheetPath() const { return sheetPath_; }
    // Waits until the style sheet has read the report for the last time (or rendering
    // ended without the page): the report may be freed then, while the page is written out.
    void waitUntilReportRead();
    // Waits for the page (not for the freeing after it); raises what rendering raised.
    QByteArray take();

    // The rendering itself: loads the sheet (error 1021 with the path, and the reason
    // when it was refused) and transforms the report with it.
    static QByteArray render(const qx::xml::Document& report, const QString& hostPath, const QString& shownPath,
                             const qx::ReadLimits& limits, std::stop_token stop = {});
    // The sheet, or error 1021 with the path (and the reason when it was refused).
    static qx::xml::Document loadSheet(const QString& hostPath, const QString& shownPath, const qx::ReadLimits& limits);

private:
    void finish(QByteArray page, std::exception_ptr error);

    QString sheetPath_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    bool reportRead_ = false;
    QByteArray page_;
    std::exception_ptr error_;
    std::thread thread_;
};
