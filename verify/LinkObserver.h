#pragma once

#include <QString>

// One target the walk tested, as it hands it on.
struct TestedLink {
    QString location;    // where it stands among the favourites ("Book-->Heading")
    QString name;        // the entry's or the heading's name
    QString target;      // the path tested, as the favourites give it, bookmark dropped
    QString shownPath;   // where it lies on this machine (the report's Link_Path)
    bool found = false;  // a file is there (the report's OK; else Bad)
};

// Whatever wants the walk's results as they come: the walk hands each tested link to
// the observers of its run, in its own order, on its own thread, right after the link's
// entry is written into the report. A capability that works on the walk's results (a
// link's likely new home, verdicts and their history, a second server tried, the
// fleet's figures) is such an observer, a unit of its own beside the engine, instead of
// more members of CVerifyUserFav. What an observer raises ends the walk as a failed
// test of that link would: it is reported there.
class LinkObserver {
public:
    virtual ~LinkObserver() = default;
    virtual void linkTested(const TestedLink& link) = 0;

protected:
    LinkObserver() = default;
    LinkObserver(const LinkObserver&) = default;
    LinkObserver& operator=(const LinkObserver&) = default;
};
