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
    // unknown acronym raises 5.
    void AddBookFileToFav(QString& bookAcronym, QString& relativePath, QString& displayName,
                          qint32& kind) override;

private:
    IniConfig config_;
};

}  // namespace qx::suite
