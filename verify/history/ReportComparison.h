#pragma once

#include "EarlierReport.h"

#include <QDate>

class LinkFindings;
namespace qx::xml {
class Document;
}

// What changed since the earlier report: each bad link of the run is new or was bad
// before, and carries the date it was first reported bad; the links bad before and OK
// now are mended. Marks the run's report entries and lists the mended links in the
// report (QX_ReportFixed), so that the page and the JSON summary tell the same.
class ReportComparison {
public:
    static void compare(LinkFindings& findings, EarlierReport::Found earlier, const QDate& today,
                        qx::xml::Document& report);
};
