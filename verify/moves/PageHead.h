#pragma once

#include <QString>

namespace qx::moves {

// What the first bytes of a page say about it: its title (the <title>, else its first
// heading) and whether an anchor is there. A moved page is recognised from its head
// alone, so that weighing candidates costs one short read each, whatever their size.
class PageHead {
public:
    static constexpr qint64 kHeadBytes = 8192;

    // Reads the head of the file at the host path; an unreadable file has an empty head.
    explicit PageHead(const QString& hostPath);
    // For a head already in memory (tests, callers that read it themselves).
    static PageHead fromText(const QString& head);

    // The title folded for comparison (case, blanks, the common entities); empty when the
    // head has none.
    const QString& title() const { return title_; }
    // Whether an element of the head carries the fragment as its id or name.
    bool hasAnchor(const QString& fragment) const;

    // A page or favourite name as titles are compared: entities decoded, blanks collapsed,
    // letter case folded.
    static QString comparable(QString text);

private:
    PageHead() = default;
    void parse();

    QString head_;
    QString title_;
};

}  // namespace qx::moves
