#pragma once

#include "IniConfig.h"
#include "SuiteComponents.h"

namespace qx::suite {

// Edits the user's favourites in the favourites folder: the favourites file "QX_TOC.xml"
// and the book favourites files it names. Each file is replaced atomically; a file that
// cannot be read as favourites raises an error and is left as it is.
class IniFavoritesStore : public FavoritesStore {
public:
    explicit IniFavoritesStore(QString configPath) : config_(std::move(configPath)) {}

    // A "FullLink" reference below the current server folder; the reference unchanged
    // when no server is stored.
    QString GetCompleteFilePath(QString& fileReference) override;
    // Adds a book named after the last of the four "@qx@" fields, with a fresh acronym
    // and a new, empty book favourites file; creates the favourites file when missing.
    void AddNodeToFav(const QString& linkString) override;
    // Files a page (kind 1) as a level-1 heading of the book with that acronym. An
    // unknown acronym raises 5. The empty acronym names the one book that lacks an
    // acronym (and is the store's own or has no readable book file): it gets a fresh one,
    // handed back through bookAcronym. A missing or unreadable book file is made anew;
    // an unreadable one is first kept beside it as "<file>.unreadable". A book file the
    // store made takes the book's name from the favourites file.
    void AddBookFileToFav(QString& bookAcronym, QString& relativePath, QString& displayName, qint32& kind) override;

private:
    IniConfig config_;
};

}  // namespace qx::suite
