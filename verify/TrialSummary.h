#pragma once

#include <QString>
#include <QStringList>

class LinkFindings;

// What a server tried before it is chosen does to the favourites, as a user reads it:
// one line of figures and, apart, the list of the links it leaves broken.
class TrialSummary {
public:
    // "On this server: 812 of 840 favourites found, 28 broken"
    static QString figures(const LinkFindings& findings);
    // One line per broken link: "<location>: <path> (missing)", or "(not checked: <reason>)".
    static QStringList brokenLinks(const LinkFindings& findings);
    // The figures, then the broken links indented, one a line.
    static QString text(const LinkFindings& findings);
};
