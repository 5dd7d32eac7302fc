#pragma once

#include <QtGlobal>

namespace qx {

// How much of a file the program takes in. Every file it reads comes from the user's
// favourites, a server folder or a share, so none is trusted to be of a sane size: a
// file larger than fileSize is refused before a byte of it is read, and a style sheet's
// page larger than fileSize is not written. The default is far above any real
// favourites, book or style sheet file (a 100,000-target favourites set renders a page
// of about 25 MB); the configuration can raise or lower it.
//
// How long a style sheet may run, counted in operations (its instructions, and its
// XPath steps apart): sheetOperations, plus kSheetOperationsPerNode for every node of
// the document it transforms. A sheet that does a fixed amount of work per report entry
// takes a few dozen operations a node at most (the sample sheet seven), so the
// allowance keeps it clear of the limit however large the report. One that compares
// every entry with the entries before it (counting preceding rows, grouping without
// keys) grows with the square of the report and gets through a few thousand entries on
// the base. A runaway one (exponential recursion, nested selections) is stopped within
// seconds: the allowance is kept small so that this holds on the largest reports too.
// The configuration can raise the base.
struct ReadLimits {
    static constexpr qint64 kDefaultFileSize = qint64(64) * 1024 * 1024;
    static constexpr qint64 kDefaultSheetOperations = 100'000'000;
    static constexpr qint64 kSheetOperationsPerNode = 100;

    qint64 fileSize = kDefaultFileSize;
    qint64 sheetOperations = kDefaultSheetOperations;
};

}  // namespace qx
