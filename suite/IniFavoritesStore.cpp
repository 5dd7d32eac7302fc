#include "IniFavoritesStore.h"

#include "FavoritesPaths.h"
#include "IniServerSettings.h"
#include "SuiteFactory.h"
#include "platform/Error.h"
#include "platform/Xml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace qx::suite {

namespace {

const QString kFavoritesFile = QStringLiteral("QX_TOC.xml");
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
        throw Error(err::FileNotFound, QStringLiteral("File not found: %1").arg(path));
    if (!info.isReadable())
        throw Error(err::PermissionDenied, QStringLiteral("Permission denied: %1").arg(path));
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

}  // namespace

QString IniFavoritesStore::GetCompleteFilePath(QString& fileReference)
{
    const QString server = IniServerSettings::serverInUse(config_);
    if (server.isEmpty())
        return fileReference;
    if (server.endsWith(QLatin1Char('\\')) || server.endsWith(QLatin1Char('/')))
        return server + fileReference;
    return server + QLatin1Char('\\') + fileReference;
}

void IniFavoritesStore::AddNodeToFav(const QString& linkString)
{
    const QStringList fields = linkString.split(kFieldSeparator);
    if (fields.size() != kLinkFields || fields.last().trimmed().isEmpty())
        throw Error(err::InvalidProcedureCall,
                    QStringLiteral("The favourites link \"%1\" does not have four fields.").arg(linkString));
    const QString bookName = fields.last();

    const FavoritesPaths folder(config_.favoritesLocation(), config_.driveTable());
    const QString favoritesPath = folder.file(kFavoritesFile);
    xml::Document favorites;
    if (QFileInfo::exists(favoritesPath)) {
        loadOrRaise(favorites, favoritesPath);
    } else {
        favorites.loadXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?><QX_Master><QX_Books/></QX_Master>");
        QDir().mkpath(folder.host());  // a failure shows up when saving
    }
    xml::Node root = rootNamed(favorites, QStringLiteral("QX_Master"), favoritesPath);
    xml::Node books = root.childElement(QStringLiteral("QX_Books"));
    if (books.isNull()) {
        books = favorites.createElement(QStringLiteral("QX_Books"));
        root.appendChild(books);
    }

    QSet<QString> acronymsInUse;
    QSet<QString> filesInUse;
    const QList<xml::Node> entries = books.childNodes();
    for (const xml::Node& entry : entries) {
        if (!entry.isElement())
            continue;
        if (const xml::Node acro = entry.childElement(QStringLiteral("Book_Acro")))
            acronymsInUse.insert(acro.text().toLower());
        if (const xml::Node file = entry.childElement(QStringLiteral("Book_File")))
            filesInUse.insert(file.text().toLower());
    }
    QString acronym;
    QString bookFile;
    for (int n = 1;; ++n) {
        if (n > kMaxAcronyms)
            throw Error(err::Overflow, QStringLiteral("No free acronym is left for a new favourites book."));
        acronym = kAcronymPrefix + QString::number(n);
        bookFile = acronym + QStringLiteral(".xml");
        if (!acronymsInUse.contains(acronym.toLower()) && !filesInUse.contains(bookFile.toLower())
            && !QFileInfo::exists(folder.file(bookFile)))
            break;
    }

    xml::Document book;
    if (!book.loadXml(newBookFile(bookName, bookFile)))
        throw Error(err::InvalidProcedureCall,
                    QStringLiteral("The book name \"%1\" cannot be stored: %2").arg(bookName, book.parseError()));
    const QString bookPath = folder.file(bookFile);
    book.save(bookPath);

    xml::Node entry = favorites.createElement(QStringLiteral("Book"));
    appendTextElement(favorites, entry, QStringLiteral("Book_Name"), bookName);
    appendTextElement(favorites, entry, QStringLiteral("Book_Acro"), acronym);
    appendTextElement(favorites, entry, QStringLiteral("Book_File"), bookFile);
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
    const QString unknownBook = QStringLiteral("No favourites book has the acronym \"%1\".").arg(bookAcronym);
    if (bookAcronym.isEmpty())
        throw Error(err::InvalidProcedureCall, unknownBook);

    const FavoritesPaths folder(config_.favoritesLocation(), config_.driveTable());
    const QString favoritesPath = folder.file(kFavoritesFile);
    xml::Document favorites;
    loadOrRaise(favorites, favoritesPath);
    const xml::Node root = rootNamed(favorites, QStringLiteral("QX_Master"), favoritesPath);
    const xml::Node books = root.childElement(QStringLiteral("QX_Books"));
    xml::Node bookFile;
    if (!books.isNull()) {
        const QList<xml::Node> entries = books.childNodes();
        for (const xml::Node& entry : entries) {
            if (!entry.isElement())
                continue;
            const xml::Node acro = entry.childElement(QStringLiteral("Book_Acro"));
            if (!acro.isNull() && acro.text() == bookAcronym) {
                bookFile = entry.childElement(QStringLiteral("Book_File"));
                break;
            }
        }
    }
    if (bookFile.isNull() || bookFile.text().isEmpty())
        throw Error(err::InvalidProcedureCall, unknownBook);

    const QString bookPath = folder.file(bookFile.text());
    xml::Document book;
    loadOrRaise(book, bookPath);
    const xml::Node bookRoot = rootNamed(book, QStringLiteral("Book_Master"), bookPath);

    // A page filed again (a second run within the same minute gives the same report
    // name) keeps its one entry, under the latest display name.
    if (const xml::Node headings = bookRoot.childElement(QStringLiteral("Book_Headings"))) {
        const QList<xml::Node> children = headings.childNodes();
        for (const xml::Node& heading : children) {
            if (!heading.isElement() || heading.attribute(QStringLiteral("level")) != QStringLiteral("H1"))
                continue;
            const xml::Node file = heading.childElement(QStringLiteral("HFile"));
            if (file.isNull() || file.text() != relativePath.trimmed())
                continue;
            xml::Node name = heading.childElement(QStringLiteral("HName"));
            if (name.isNull() || name.text() == displayName.trimmed())
                return;
            name.setText(displayName);
            book.save(bookPath);
            return;
        }
    }

    // One level-1 heading appended to the (first) heading list; everything else stays as
    // it stands, attributes and comments included.
    xml::Node headings = bookRoot.childElement(QStringLiteral("Book_Headings"));
    if (headings.isNull()) {
        headings = book.createElement(QStringLiteral("Book_Headings"));
        xml::Node(bookRoot).appendChild(headings);
    }
    xml::Node heading = book.createElement(QStringLiteral("Heading"));
    heading.setAttribute(QStringLiteral("level"), QStringLiteral("H1"));
    heading.setAttribute(QStringLiteral("type"), QStringLiteral("htm"));
    appendTextElement(book, heading, QStringLiteral("HName"), displayName);
    appendTextElement(book, heading, QStringLiteral("HFile"), relativePath);
    headings.appendChild(heading);
    book.save(bookPath);
}

}  // namespace qx::suite
