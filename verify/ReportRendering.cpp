#include "ReportRendering.h"

#include "platform/Error.h"
#include "platform/StringTable.h"

#include <utility>

ReportRendering::ReportRendering(const qx::xml::Document& report, QString sheetPath, QString hostPath,
                                 QString shownPath, const qx::ReadLimits& limits)
    : sheetPath_(std::move(sheetPath))
{
    thread_ = std::thread([this, &report, hostPath = std::move(hostPath), shownPath = std::move(shownPath), limits] {
        try {
            page_ = render(report, hostPath, shownPath, limits);
        } catch (...) {
            error_ = std::current_exception();
        }
    });
}

ReportRendering::~ReportRendering()
{
    wait();
}

void ReportRendering::wait()
{
    if (thread_.joinable())
        thread_.join();
}

QByteArray ReportRendering::take()
{
    wait();
    if (error_)
        std::rethrow_exception(std::exchange(error_, nullptr));
    return std::move(page_);
}

QByteArray ReportRendering::render(const qx::xml::Document& report, const QString& hostPath,
                                   const QString& shownPath, const qx::ReadLimits& limits)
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
    return report.transformNode(sheet, limits);
}
