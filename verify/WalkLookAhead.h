#pragma once

#include "platform/files/FileSystem.h"
#include "platform/files/ReadLimits.h"
#include "platform/xml/Xml.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace qx {
class FileLookAhead;
}

// The tests of a walk over the favourites made ahead of it, where the files lie on a
// share: it runs through the entries after the one walked, reading the books among them
// and queueing their targets, so that the walk never waits for a test that was not under
// way. The walk asks it for each target's answer and for the book of the entry it has
// come to, read already.
//
// It takes the favourites apart as the walk does (the same names, the same heading
// visit): a target the walk tests that was not queued is tested by the walk itself, at a
// round trip's cost, and counted (unqueuedTests()).
class WalkLookAhead {
public:
    // How the walk finds what it tests: the target of a link of a type (raising what the
    // walk's own resolution raises), and the file on this machine of a book file named
    // by an entry.
    struct Resolver {
        std::function<QString(const QString& type, const QString& reference)> target;
        std::function<QString(const QString& reference)> bookHostPath;
    };

    // inFlight tests at most at once over `files`, each given up after `timeout` (the
    // answer then says ETIMEDOUT); the entries are the favourites' books, in the walk's
    // order, and must outlive finish().
    WalkLookAhead(const qx::FileSystem& files, int inFlight, const QList<qx::xml::Node>& entries, Resolver resolver,
                  const qx::ReadLimits& limits, std::chrono::milliseconds timeout);
    ~WalkLookAhead();
    WalkLookAhead(const WalkLookAhead&) = delete;
    WalkLookAhead& operator=(const WalkLookAhead&) = delete;

    // The walk has come to the entry at index: the tests of the entries after it are
    // kept in flight.
    void walkAt(qsizetype index);
    // What a test of the target would answer now, waited for; nothing when the target
    // was not queued (the walk then tests it itself).
    std::optional<qx::FileSystem::Entry> answerFor(const QString& target);
    // The book of the entry the walk is at, read ahead from hostPath, its headings queued
    // already; null when it was not read ahead (or from another file).
    std::unique_ptr<qx::xml::Document> preparedBook(const QString& hostPath);
    // Queues the headings of a book the walk read itself. Silent: the queue ends where the
    // walk will stop and say why.
    void queueHeadings(const qx::xml::Node& headings);
    // Drops what is queued and read ahead and waits for the tests under way; the count
    // below stays.
    void finish();

    // The targets the walk tested that had not been queued: none, while the two take the
    // favourites apart alike.
    qsizetype unqueuedTests() const { return unqueued_; }

private:
    void queueEntry(qsizetype index);
    void queueTest(const QString& path);

    std::unique_ptr<qx::FileLookAhead> tests_;
    const QList<qx::xml::Node>* entries_;
    Resolver resolver_;
    qx::ReadLimits limits_;
    struct PreparedBook {
        QString hostPath;
        std::unique_ptr<qx::xml::Document> document;
    };
    std::map<qsizetype, PreparedBook> preparedBooks_;  // by entry
    qsizetype walkIndex_ = 0;
    qsizetype queuedTo_ = 0;  // the first entry not queued yet
    qsizetype testsQueued_ = 0;
    qsizetype testsTaken_ = 0;
    qsizetype unqueued_ = 0;
};
