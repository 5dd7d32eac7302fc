/*
 * Renders the report through a style sheet on a thread of its own, started while the caller goes
 * on, or at once through render. The thread signals twice under one mutex: once the transformation
 * has read the report, so the caller may free it, and once the page or its error is ready. take
 * waits for the second signal and hands over the page or the error. The destructor joins the
 * thread.
 */
#include "ReportRendering.h"

#include "platform/Error.h"
#include "platform/StringTable.h"

#include <utility>

ReportRendering::ReportRendering(const qx::xml::Document& report, QString sheetPath, QString hostPath,
                                 QString shownPath, const qx::ReadLimits& limits, std::stop_token stop)
    : sheetPath_(std::move(sheetPath))
{
    // The report is held by reference and must stay alive until the thread has read it; the paths
    // are moved in because the parameters end before the thread does.
    thread_ = std::thread([this, &report, hostPath = std::move(hostPath), shownPath = std::move(shownPath), limits,
                           stop = std::move(stop)] {
        try {
            qx::xml::Document sheet = loadSheet(hostPath, shownPath, limits);
            report.transformNode(
                sheet, limits, [this](QByteArray page) { finish(std::move(page), nullptr); },
                [this] {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    reportRead_ = true;
                    finished_.notify_all();
                },
                stop);
        } catch (...) {
            // A sheet that fails to load or a transformation that fails is kept as the error that
            // take rethrows.
            finish({}, std::current_exception());
        }
    });
}

ReportRendering::~ReportRendering()
{
    if (thread_.joinable())
        thread_.join();
}

void ReportRendering::finish(QByteArray page, std::exception_ptr error)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (done_)
        return;  // the page was handed over; nothing that follows it can fail
    page_ = std::move(page);
    error_ = std::move(error);
    done_ = true;
    finished_.notify_all();
}

void ReportRendering::waitUntilReportRead()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // A thread that finishes without signalling the read, such as after a sheet that fails to
    // load, still wakes this wait.
    finished_.wait(lock, [this] { return reportRead_ || done_; });
}

QByteArray ReportRendering::take()
{
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return done_; });
    if (error_)
        std::rethrow_exception(std::exchange(error_, nullptr));
    // The page is moved out, so a second take after a success returns an empty page.
    return std::move(page_);
}

qx::xml::Document ReportRendering::loadSheet(const QString& hostPath, const QString& shownPath,
                                             const qx::ReadLimits& limits)
{
    qx::xml::Document sheet;
    // The sheet comes from the server, possibly a share: the document wrapper parses it
    // as untrusted and runs it without writes, network or reads outside its folder.
    if (!sheet.load(hostPath, limits)) {
        // A sheet refused for what it holds says why after the path.
        const QString why = sheet.refusal().isEmpty() ? QString() : QStringLiteral(": ") + sheet.refusal();
        throw qx::Error(qx::err::ObjectErrorBase + 1021,
                        qx::LoadResString(1021) + QStringLiteral(": ") + shownPath + why,
                        QStringLiteral("CVerifyUserFav::TransformRprtXmltoHtml()"));
    }
    return sheet;
}

QByteArray ReportRendering::render(const qx::xml::Document& report, const QString& hostPath, const QString& shownPath,
                                   const qx::ReadLimits& limits, std::stop_token stop)
{
    return report.transformNode(loadSheet(hostPath, shownPath, limits), limits, std::move(stop));
}
