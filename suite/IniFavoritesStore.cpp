#include "IniFavoritesStore.h"

#include "FavoritesLock.h"
#include "FavoritesPaths.h"
#include "FavoritesVocabulary.h"
#include "IniServerSettings.h"
#include "SuiteFactory.h"
#include "platform/Error.h"
#include "platform/files/FileSystem.h"
#include "platform/files/TrailingSeparator.h"
#include "platform/xml/Xml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace qx::suite {

namespace fav = favorites;

namespace {

const QString kFieldSeparator = QStringLiteral("@qx@");
const QString kAcronymPrefix = QStringLiteral("QXUB");
constexpr int kLinkFields = 4;
constexpr int kMaxAcronyms = 100000;
constexpr qint32 kPageKind = 1;

void loadOrRaise(xml::Document& doc, const QString& path)
{
    if (doc.load(path, readLimits()))
        return;
    const QFileInfo info(path);
    if (!info.exists())
        throw fileError(err::FileNotFound, path);
    if (!info.isReadable())
        throw fileError(err::PermissionDenied, path);
    throw Error(err::InvalidProcedureCall,
                QStringLiteral("The favourites file \"%1\" cannot be read: %2").arg(path, doc.parseError()));
}

xml::Node rootNamed(const xml::Document& doc, const QString& name, const QString& path)
{
    const xml::Node root = doc.documentElement();
    if (root.isNull() || root.nodeName() != name)
        throw Error(err::InvalidProcedureCall,
                    QStringLiteral("The favourites file \"%1\" has no %2 element at its root.").arg(path, name));
    return root;
}

void appendTextElement(xml::Document& doc, xml::Node parent, const QString& name, const QString& text)
{
    xml::Node child = doc.createElement(name);
    child.setText(text);
    parent.appendChild(child);
}

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// A new book favourites file. The book's own link names the book file itself, a target
// that exists as long as the book does, so the book does not show up as a bad link.
QByteArray newBookFile(const QString& bookName, const QString& bookFile)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<Book_Master>\n"
               "  <Book>\n"
               "    <Book_Name>%1</Book_Name>\n"
               "    <Book_File type=\"xml\">%2</Book_File>\n"
               "  </Book>\n"
               "  <Book_Headings/>\n"
               "</Book_Master>\n")
        .arg(escaped(bookName), escaped(bookFile))
        .toUtf8();
}

// The acronyms and book files the favourites use already, in lower case: a new one
// must differ from each without regard to case.
struct NamesInUse {
    QSet<QString> acronyms;
    QSet<QString> files;

    explicit NamesInUse(const xml::Node& books)
    {
        for (const xml::Node& entry : books.childNodes()) {
            if (!entry.isElement())
                continue;
            if (const xml::Node acro = entry.childElement(fav::kBookAcro))
                acronyms.insert(acro.text().toLower());
            if (const xml::Node file = entry.childElement(fav::kBookFile))
                files.insert(file.text().toLower());
        }
    }

    // The first free "QXUB<n>" (with its book file "QXUB<n>.xml" free too when a file is
    // wanted), also on disk, since a file nobody names may still be someone's.
    QString freshAcronym(const FavoritesPaths& folder, bool withFile) const
    {
        for (int n = 1; n <= kMaxAcronyms; ++n) {
            const QString acronym = kAcronymPrefix + QString::number(n);
            if (acronyms.contains(acronym.toLower()))
                continue;
            const QString file = acronym + QStringLiteral(".xml");
            if (withFile && (files.contains(file.toLower()) || occupied(folder.file(file))))
                continue;
            return acronym;
        }
        throw Error(err::Overflow, QStringLiteral("No free acronym is left for a new favourites book."));
    }

    static bool occupied(const QString& path) { return !nothingAt(path) || QFileInfo(path).isSymLink(); }
};

// The book entry of the favourites that carries the acronym (exact comparison).
xml::Node bookWithAcronym(const xml::Node& books, const QString& acronym)
{
    for (const xml::Node& entry : books.childNodes()) {
        if (!entry.isElement())
            continue;
        const xml::Node acro = entry.childElement(fav::kBookAcro);
        if (!acro.isNull() && acro.text() == acronym)
            return entry;
    }
    return xml::Node();
}

// A book file as the store writes it: its own link names the book file itself.
bool isStoreLayout(const xml::Node& bookElement, const QString& bookFile)
{
    if (bookElement.isNull())
        return false;
    const xml::Node ownLink = bookElement.childElement(fav::kBookFile);
    return !ownLink.isNull() && ownLink.attribute(fav::kType) == fav::kXmlType && ownLink.text() == bookFile;
}

// The one book (an entry whose Book_File has no type) that lacks an acronym and whose
// book file the store may take over: its own, or none that can be read. Null when there
// is none or more than one, since then nobody can say which book was meant.
xml::Node onlyBookWithoutAcronym(const xml::Node& books, const FavoritesPaths& folder)
{
    xml::Node found;
    for (const xml::Node& entry : books.childNodes()) {
        if (!entry.isElement())
            continue;
        const xml::Node acro = entry.childElement(fav::kBookAcro);
        const xml::Node file = entry.childElement(fav::kBookFile);
        if ((!acro.isNull() && !acro.text().isEmpty()) || file.isNull() || file.attribute(fav::kType))
            continue;
        if (!file.text().isEmpty()) {
            if (!folder.contains(file.text()))
                continue;
            xml::Document book;
            if (folder.holds(folder.file(file.text())) && book.load(folder.file(file.text()), readLimits())
                && book.documentElement().nodeName() == fav::kBookMaster
                && !isStoreLayout(book.documentElement().childElement(fav::kBook), file.text()))
                continue;
        }
        if (!found.isNull())
            return xml::Node();
        found = entry;
    }
    return found;
}

// The child element of that name, made (and appended) when missing.
xml::Node ensureChild(xml::Document& doc, xml::Node parent, const QString& name)
{
    xml::Node child = parent.childElement(name);
    if (child.isNull()) {
        child = doc.createElement(name);
        parent.appendChild(child);
    }
    return child;
}

// A favourites entry of that name, with an acronym, whose book file the store wrote under
// that name and nobody has renamed.
bool isUnfinishedStoreBook(const xml::Node& entry, const QString& bookName, const FavoritesPaths& folder)
{
    const xml::Node name = entry.childElement(fav::kBookName);
    const xml::Node acro = entry.childElement(fav::kBookAcro);
    const xml::Node file = entry.childElement(fav::kBookFile);
    if (name.isNull() || name.text() != bookName.trimmed() || acro.isNull() || acro.text().isEmpty() || file.isNull()
        || file.attribute(fav::kType) || !folder.contains(file.text()))
        return false;
    const QString path = folder.file(file.text());
    xml::Document book;
    if (!folder.holds(path) || !book.load(path, readLimits()))
        return false;
    const xml::Node bookElement = book.documentElement().childElement(fav::kBook);
    return book.documentElement().nodeName() == fav::kBookMaster && isStoreLayout(bookElement, file.text())
        && bookElement.childElement(fav::kBookName).text() == bookName.trimmed();
}

// A free name beside the file, for keeping a copy of it that is never deleted.
QString keptName(const QString& path)
{
    QString candidate = path + QStringLiteral(".unreadable");
    for (int n = 2; NamesInUse::occupied(candidate); ++n)
        candidate = path + QStringLiteral(".unreadable-") + QString::number(n);
    return candidate;
}

// Files a page as a level-1 heading of the book; false when the book holds it already
// under that name. A page filed again (a second run within the same minute gives the
// same report name) keeps its one entry, under the latest display name. Everything else
// stays as it stands, attributes and comments included.
bool fileHeading(xml::Document& book, const xml::Node& bookRoot, const QString& relativePath,
                 const QString& displayName)
{
    if (const xml::Node headings = bookRoot.childElement(fav::kBookHeadings)) {
        const QList<xml::Node> children = headings.childNodes();
        for (const xml::Node& heading : children) {
            if (!heading.isElement() || heading.attribute(fav::kLevel) != fav::kLevels[0])
                continue;
            const xml::Node file = heading.childElement(fav::kHFile);
            if (file.isNull() || file.text() != relativePath.trimmed())
                continue;
            xml::Node name = heading.childElement(fav::kHName);
            if (name.isNull() || name.text() == displayName.trimmed())
                return false;
            name.setText(displayName);
            return true;
        }
    }
    xml::Node headings = ensureChild(book, bookRoot, fav::kBookHeadings);
    xml::Node heading = book.createElement(fav::kHeading);
    heading.setAttribute(fav::kLevel, fav::kLevels[0]);
    heading.setAttribute(fav::kType, fav::kHtmType);
    appendTextElement(book, heading, fav::kHName, displayName);
    appendTextElement(book, heading, fav::kHFile, relativePath);
    headings.appendChild(heading);
    return true;
}

// The book a page is filed in, as the favourites file gives it.
struct BookToFileIn {
    QString acronym;
    QString file;  // the book file, relative to the favourites folder
    QString name;
};

// The favourites' entry of the book with the acronym, repaired as far as filing needs it
// and no further: an acronym it lacks (asked for as the empty acronym, which is what its
// missing Book_Acro reads as), a book file it does not name. Everything else stays as it
// is; `changed` is set when the entry was repaired.
BookToFileIn bookToFileIn(xml::Document& favorites, const xml::Node& books, const QString& acronym,
                          const FavoritesPaths& folder, bool& changed)
{
    const QString unknownBook = QStringLiteral("No favourites book has the acronym \"%1\".").arg(acronym);
    if (books.isNull())
        throw Error(err::InvalidProcedureCall, unknownBook);
    BookToFileIn found{acronym, {}, {}};
    xml::Node entry;
    if (!acronym.isEmpty())
        entry = bookWithAcronym(books, acronym);
    else if ((entry = onlyBookWithoutAcronym(books, folder))) {
        found.acronym = NamesInUse(books).freshAcronym(folder, false);
        ensureChild(favorites, entry, fav::kBookAcro).setText(found.acronym);
        changed = true;
    }
    if (entry.isNull())
        throw Error(err::InvalidProcedureCall, unknownBook);
    xml::Node fileNode = entry.childElement(fav::kBookFile);
    if (!fileNode.isNull() && fileNode.attribute(fav::kType))
        throw Error(err::InvalidProcedureCall,
                    QStringLiteral("The favourite \"%1\" is a link, not a book: nothing can be filed in it.")
                        .arg(found.acronym));
    if (fileNode.isNull() || fileNode.text().isEmpty()) {
        const QString name = NamesInUse(books).freshAcronym(folder, true) + QStringLiteral(".xml");
        fileNode = ensureChild(favorites, entry, fav::kBookFile);
        fileNode.setText(name);
        changed = true;
    }
    found.file = fileNode.text();
    const xml::Node nameNode = entry.childElement(fav::kBookName);
    found.name = nameNode.isNull() ? QString() : nameNode.text();
    return found;
}

// What reading a book file found.
struct BookFileRead {
    bool fresh = false;  // a new book file was made
    QString keptPath;    // where the file it replaces is to be kept; empty: nothing to keep
};

// Reads the book file into `book`, or makes a new one where there is none or it cannot be
// read as a book. A file there that cannot be read, and a link leading out of the
// favourites (which is not read), are kept aside under a free name when the book is saved.
BookFileRead readBookFile(xml::Document& book, const QString& bookPath, const BookToFileIn& target,
                          const FavoritesPaths& folder)
{
    BookFileRead read;
    if (!NamesInUse::occupied(bookPath)) {
        read.fresh = true;
    } else if (!folder.holds(bookPath) || !book.load(bookPath, readLimits())
               || book.documentElement().nodeName() != fav::kBookMaster) {
        // A book file the disk or share failed to give is not a broken one: made anew, its
        // headings would be out of sight until someone found the copy kept aside.
        if (book.readFailed())
            throw fileError(err::DeviceIOError, bookPath);
        // Nor is one larger than the configured limit, which is not read at all: its
        // headings stay where they are, and the filing fails saying why.
        if (QFileInfo(bookPath).size() > readLimits().fileSize)
            throw Error(err::InvalidProcedureCall,
                        QStringLiteral("The book file \"%1\" cannot be read: %2").arg(bookPath, book.refusal()));
        read.keptPath = keptName(bookPath);
        read.fresh = true;
    }
    if (read.fresh && !book.loadXml(newBookFile(target.name, target.file)))
        throw Error(err::InvalidProcedureCall,
                    QStringLiteral("The book name \"%1\" cannot be stored: %2").arg(target.name, book.parseError()));
    return read;
}

// The book file keeps the name that the favourites file gives the book: a book the store
// made and its owner renamed there (the reports book is made under one name and then
// renamed) is read under its new name by whoever opens the book file. Whether it changed.
bool keepBookName(const xml::Node& bookRoot, const BookToFileIn& target)
{
    const xml::Node bookElement = bookRoot.childElement(fav::kBook);
    if (bookElement.isNull() || target.name.isEmpty() || !isStoreLayout(bookElement, target.file))
        return false;
    xml::Node storedName = bookElement.childElement(fav::kBookName);
    if (storedName.isNull() || storedName.text() == target.name)
        return false;
    storedName.setText(target.name);
    return true;
}

// Saves the book file. A file it replaces that could not be read is first kept aside
// under `keptPath`, and put back when the save fails.
void saveBookFile(xml::Document& book, const QString& bookPath, const QString& keptPath)
{
    if (!keptPath.isEmpty() && !QFile::rename(bookPath, keptPath))
        throw Error(err::PathFileAccessError,
                    QStringLiteral("The unreadable book file \"%1\" cannot be kept aside.").arg(bookPath));
    try {
        book.save(bookPath);
    } catch (...) {
        if (!keptPath.isEmpty())
            QFile::rename(keptPath, bookPath);
        throw;
    }
}

}  // namespace

QString IniFavoritesStore::GetCompleteFilePath(QString& fileReference)
{
    const QString server = IniServerSettings::serverInUse(config_);
    if (server.isEmpty())
        return fileReference;
    return withTrailingSeparator(server, QLatin1Char('\\')) + fileReference;
}

void IniFavoritesStore::AddNodeToFav(const QString& linkString)
{
    const QStringList fields = linkString.split(kFieldSeparator);
    if (fields.size() != kLinkFields || fields.last().trimmed().isEmpty())
        throw Error(err::InvalidProcedureCall,
                    QStringLiteral("The favourites link \"%1\" does not have four fields.").arg(linkString));
    const QString& bookName = fields.last();

    const FavoritesPaths folder(config_.favoritesLocation(), config_.driveTable());
    const QString favoritesPath = folder.file(fav::kFavoritesFile);
    QDir().mkpath(folder.host());  // a failure shows up when locking
    const FavoritesLock lock(folder.host(), config_.favoritesLockWait());
    xml::Document favorites;
    if (!nothingAt(favoritesPath))
        loadOrRaise(favorites, favoritesPath);
    else
        favorites.loadXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?><QX_Master><QX_Books/></QX_Master>");
    xml::Node root = rootNamed(favorites, fav::kMaster, favoritesPath);
    xml::Node books = root.childElement(fav::kBooks);
    if (books.isNull()) {
        books = favorites.createElement(fav::kBooks);
        root.appendChild(books);
    }

    // A book this store made under the same name and nobody renamed since is one whose
    // making was cut short (its owner renames it right after): it is that book again,
    // not a second one.
    for (const xml::Node& existing : books.childNodes()) {
        if (existing.isElement() && isUnfinishedStoreBook(existing, bookName, folder))
            return;
    }

    const QString acronym = NamesInUse(books).freshAcronym(folder, true);
    const QString bookFile = acronym + QStringLiteral(".xml");

    xml::Document book;
    if (!book.loadXml(newBookFile(bookName, bookFile)))
        throw Error(err::InvalidProcedureCall,
                    QStringLiteral("The book name \"%1\" cannot be stored: %2").arg(bookName, book.parseError()));
    const QString bookPath = folder.file(bookFile);
    folder.requireWritable(bookPath);
    folder.requireWritable(favoritesPath);
    book.save(bookPath);

    xml::Node entry = favorites.createElement(fav::kBook);
    appendTextElement(favorites, entry, fav::kBookName, bookName);
    appendTextElement(favorites, entry, fav::kBookAcro, acronym);
    appendTextElement(favorites, entry, fav::kBookFile, bookFile);
    books.appendChild(entry);
    try {
        favorites.save(favoritesPath);
    } catch (...) {
        // Without its entry the new book file would only be litter.
        QFile::remove(bookPath);
        throw;
    }
}

void IniFavoritesStore::AddBookFileToFav(QString& bookAcronym, QString& relativePath, QString& displayName,
                                         qint32& kind)
{
    if (kind != kPageKind)
        throw Error(err::InvalidProcedureCall,
                    QStringLiteral("Entries of kind %1 cannot be filed in a favourites book.").arg(kind));

    const FavoritesPaths folder(config_.favoritesLocation(), config_.driveTable());
    const QString favoritesPath = folder.file(fav::kFavoritesFile);
    if (!QFileInfo(folder.host()).isDir())
        throw fileError(err::FileNotFound, favoritesPath);
    const FavoritesLock lock(folder.host(), config_.favoritesLockWait());
    xml::Document favorites;
    loadOrRaise(favorites, favoritesPath);
    const xml::Node root = rootNamed(favorites, fav::kMaster, favoritesPath);
    bool favoritesChanged = false;
    const BookToFileIn target =
        bookToFileIn(favorites, root.childElement(fav::kBooks), bookAcronym, folder, favoritesChanged);

    const QString bookPath = folder.file(target.file);
    xml::Document book;
    const BookFileRead read = readBookFile(book, bookPath, target, folder);
    bool bookChanged = read.fresh;
    const xml::Node bookRoot = book.documentElement();
    if (keepBookName(bookRoot, target))
        bookChanged = true;
    if (fileHeading(book, bookRoot, relativePath, displayName))
        bookChanged = true;

    folder.requireWritable(bookPath);
    if (favoritesChanged) {
        folder.requireWritable(favoritesPath);
        favorites.save(favoritesPath);
    }
    if (bookChanged)
        saveBookFile(book, bookPath, read.keptPath);
    bookAcronym = target.acronym;
}

}  // namespace qx::suite
