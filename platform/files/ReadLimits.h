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
// How long a style sheet may run, counted in operations (XPath steps): sheetOperations,
// plus kSheetOperationsPerNode for every node of the document it transforms; its
// instructions, each costing some ten steps' time, are held to a tenth as many. A sheet
// that does a fixed amount of work per report entry takes a few dozen operations a node
// at most (the sample sheet seven steps and one instruction), so the allowance keeps it
// clear of the limit however large the report. One whose work grows with the square of
// the report gets through thousands of entries on the base (a row counting the rows
// before it, twenty thousand; grouping by comparing with them, nine). A runaway one
// (exponential recursion, nested selections) is stopped within seconds: the allowance
// is kept small so that this holds on the largest reports too. The configuration can
// raise the base.
struct ReadLimits {
    static constexpr qint64 kDefaultFileSize = qint64(64) * 1024 * 1024;
    static constexpr qint64 kDefaultSheetOperations = 250'000'000;
    static constexpr qint64 kSheetOperationsPerNode = 100;
    static constexpr qint64 kSheetStepsPerInstruction = 10;

    qint64 fileSize = kDefaultFileSize;
    qint64 sheetOperations = kDefaultSheetOperations;
};

}  // namespace qx
