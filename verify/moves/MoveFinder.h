#pragma once

#include "platform/files/FileSystem.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qx::moves {

class ServerIndex;

enum class Confidence { High, Low };

// The likely new home of a page a favourite no longer finds.
struct Move {
    QString hostPath;
    Confidence confidence = Confidence::Low;
};

// "high" or "low", as the report and the JSON summary write it.
QString confidenceName(Confidence confidence);

// Finds where the pages of bad links into a server went when the server was reorganised.
// The walk tells it every target it tested; after the walk, find() lists the server once
// (from the run's folder listings) and weighs the evidence for each bad link: the same
// name elsewhere, the same stem with another extension, the same title under another
// name, its folder renamed or moved as a whole, a move into a subfolder, its bookmark
// present in the candidate. Only the head of a candidate page is read.
//
// "high" is given only where the evidence leaves one candidate; "low" for a guess worth
// showing; nothing where no candidate is reasonable. A front page is never offered for a
// page of another name, and a page of a common name (faq.htm, index.htm...) that is gone
// is never given a high move to another book's page of that name.
class MoveFinder {
public:
    MoveFinder(FileSystem fs, const QString& serverHostFolder);
    ~MoveFinder();
    MoveFinder(const MoveFinder&) = delete;
    MoveFinder& operator=(const MoveFinder&) = delete;

    // A target the walk found (a host path): its folder is one the favourites still reach.
    void found(const QString& hostPath);
    // A target the walk did not find (a host path), with the favourite's name and the
    // bookmark of its reference ("#" left off). Its number among the bad links into the
    // server, which find() answers in order; nothing for a target outside the server.
    std::optional<qsizetype> missing(const QString& hostPath, const QString& name, const QString& fragment);
    qsizetype missingCount() const { return static_cast<qsizetype>(bad_.size()); }

    // A move, or none, for each bad link into the server.
    std::vector<std::optional<Move>> find();

    // Names that many books have a page of, which say nothing of where one book's went.
    static bool isCommonName(const QString& stem);
    // Names of a folder's front page, never offered for a page of another name.
    static bool isFrontPage(const QString& stem);

private:
    struct Bad {
        QString folder;  // relative to the server, case folded
        QString name;    // as the favourite writes it
        QString title;   // the favourite's name, comparable
        QString fragment;
    };
    struct Candidate {
        int file = -1;
        Confidence confidence = Confidence::Low;
    };
    struct Mapping {
        int folder = -1;
        bool sure = false;
    };

    // The server-relative path (folded) of a host path; nothing outside the server.
    std::optional<QString> relative(const QString& hostPath) const;
    Mapping mapFolder(const std::vector<qsizetype>& group);
    std::optional<Candidate> within(const Bad& bad, int folder, bool sure);
    std::optional<Candidate> elsewhere(const Bad& bad);
    // Among several candidates, the one the favourite's title and bookmark single out.
    std::optional<int> singledOut(const Bad& bad, const std::vector<int>& files);
    const QString& titleOf(int file);
    bool anchorIn(int file, const QString& fragment);
    bool claimed(int folder) const;

    FileSystem fs_;
    QString root_;
    QString rootFolded_;
    std::vector<Bad> bad_;
    QSet<QString> claimedFolders_;  // relative, folded
    std::unique_ptr<ServerIndex> index_;
    QHash<int, QString> titles_;
    std::vector<int> votes_;     // by folder, while a group is weighed
    std::vector<int> votedFor_;  // the last name a folder voted for
};

}  // namespace qx::moves
