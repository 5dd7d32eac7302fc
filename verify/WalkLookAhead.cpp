/*
 * Keeps a window of file tests queued in FileLookAhead ahead of the walk's index. For each entry,
 * queueEntry either queues a link's target directly or reads the book, queues its own link and its
 * headings, and keeps the document by entry index for preparedBook. The number of tests
 * outstanding (testsQueued_ - testsTaken_) is held to kAhead: answerFor counts takes and refills
 * the window. walkAt must come before answerFor and preparedBook for an entry. After finish,
 * tests_ is null, and walkAt, answerFor and queueHeadings return early.
 */
#include "WalkLookAhead.h"

#include "platform/ErrorReport.h"
#include "platform/files/FileLookAhead.h"
#include "suite/FavoritesHeadings.h"
#include "suite/FavoritesVocabulary.h"

#include <algorithm>

using qx::xml::Node;
namespace fav = qx::favorites;

namespace {

// Enough ahead to keep every test in flight busy while the walk takes its results, and
// not so much that books read ahead pile up in memory.
constexpr qsizetype kAhead = 256;

QString needAttribute(const Node& element, const QString& name)
{
    std::optional<QString> value = element.attribute(name);
    // The thrown error ends the surrounding silenceErrors call, which stops queueing that book's
    // remaining headings.
    if (!value)
        throw qx::classicError(qx::err::ObjectVariableNotSet);
    return *value;
}

}  // namespace

WalkLookAhead::WalkLookAhead(const qx::FileSystem& files, int inFlight, const QList<Node>& entries, Resolver resolver,
                             const qx::ReadLimits& limits, std::chrono::milliseconds timeout)
    : tests_(std::make_unique<qx::FileLookAhead>(files, inFlight, timeout)),
      entries_(&entries),
      resolver_(std::move(resolver)),
      limits_(limits)
{
}

WalkLookAhead::~WalkLookAhead() = default;

void WalkLookAhead::walkAt(qsizetype index)
{
    walkIndex_ = index;
    // After finish only the index is recorded.
    if (!tests_)
        return;
    // Entries are never queued twice: a jump back leaves queuedTo_ where it is (e.g. it stays 300
    // after walkAt(10)).
    queuedTo_ = std::max(queuedTo_, walkIndex_);
    // The bound counts tests, not entries, so one book with many headings can push the count past
    // 256. Queueing then waits until takes bring it back below the bound.
    while (queuedTo_ < entries_->size() && testsQueued_ - testsTaken_ < kAhead)
        queueEntry(queuedTo_++);
}

std::optional<qx::FileSystem::Entry> WalkLookAhead::answerFor(const QString& target)
{
    if (!tests_)
        return std::nullopt;
    // A found answer frees a slot in the window; a miss is counted as an unqueued test.
    std::optional<qx::FileSystem::Entry> answer = tests_->take(target);
    if (answer)
        ++testsTaken_;
    else
        ++unqueued_;
    walkAt(walkIndex_);
    return answer;
}

std::unique_ptr<qx::xml::Document> WalkLookAhead::preparedBook(const QString& hostPath)
{
    // The books are keyed by the walk's current index, so this must be called after walkAt for
    // that entry.
    const auto prepared = preparedBooks_.find(walkIndex_);
    if (prepared == preparedBooks_.end())
        return nullptr;
    std::unique_ptr<qx::xml::Document> document;
    // A book read from another file is dropped. The entry is erased either way, so the memory goes
    // and null comes back.
    if (prepared->second.hostPath == hostPath)
        document = std::move(prepared->second.document);
    preparedBooks_.erase(prepared);
    return document;
}

void WalkLookAhead::finish()
{
    tests_.reset();
    preparedBooks_.clear();
    entries_ = nullptr;
}

// Silent: an entry that cannot be queued is tested, read and reported on when the walk
// comes to it.
void WalkLookAhead::queueEntry(qsizetype index)
{
    const Node& entry = entries_->at(index);
    // An entry that is not an element, or has no book file, is left for the walk.
    const Node bookFile = entry.isElement() ? entry.childElement(fav::kBookFile) : Node();
    if (bookFile.isNull())
        return;
    qx::silenceErrors("WalkLookAhead::queueEntry", [&] {
        // A typed book file is a link: its target is tested, falling back to the raw text when
        // resolution gives nothing.
        if (const std::optional<QString> type = bookFile.attribute(fav::kType)) {
            const QString target = resolver_.target(*type, bookFile.text());
            queueTest(target.isEmpty() ? bookFile.text() : target);
            return;
        }
        const QString hostPath = resolver_.bookHostPath(bookFile.text());
        auto document = std::make_unique<qx::xml::Document>();
        // An unreadable book is not kept; the walk reads it and reports on it itself.
        if (!document->load(hostPath, limits_))
            return;
        const Node root = document->documentElement();
        const Node ownLink = root.childElement(fav::kBook).childElement(fav::kBookFile);
        if (const std::optional<QString> type = ownLink.isNull() ? std::nullopt : ownLink.attribute(fav::kType))
            queueTest(resolver_.target(*type, ownLink.text()));
        // Only a master book's headings are queued.
        if (root.nodeName() == fav::kBookMaster)
            queueHeadings(root.childElement(fav::kBookHeadings));
        // The book is kept only if nothing above threw. A failure inside queueHeadings is silenced
        // there and does not stop it being kept.
        preparedBooks_[index] = PreparedBook{hostPath, std::move(document)};
    });
}

void WalkLookAhead::queueHeadings(const Node& headings)
{
    if (!tests_)
        return;
    qx::silenceErrors("WalkLookAhead::queueHeadings", [&] {
        fav::visitHeadings(headings, true, [&](const Node& heading, bool) {
            const Node file = heading.childElement(fav::kHFile);
            if (file.isNull())
                throw qx::classicError(qx::err::ObjectVariableNotSet);
            queueTest(resolver_.target(needAttribute(heading, fav::kType), file.text()));
            return true;
        });
    });
}

void WalkLookAhead::queueTest(const QString& path)
{
    tests_->queue(path);
    ++testsQueued_;
}
