#pragma once

#include <QString>

// The names of the favourites' elements and attributes. The suite's other programs read
// and write these files too, so the names are a contract with them; the store, which
// writes the files, and the engine, which walks them, take them from here.
//
//   QX_TOC.xml                          a book file (<acronym>.xml beside it)
//   QX_Master                           Book_Master
//     QX_Books                            Book
//       Book (one per entry)                Book_Name, Book_File type=...
//         Book_Name                       Book_Headings
//         Book_Acro                         Heading level=H1 type=...
//         Book_File [type=...]                HName, HFile
//                                             Heading level=H2 ... (and H3 below it)
//
// An entry whose Book_File has a type is a link to the file it names; one without names
// the book file that holds a book's own link and its headings.
namespace qx::favorites {

inline const QString kFavoritesFile = QStringLiteral("QX_TOC.xml");

inline const QString kMaster = QStringLiteral("QX_Master");
inline const QString kBooks = QStringLiteral("QX_Books");
inline const QString kBook = QStringLiteral("Book");
inline const QString kBookName = QStringLiteral("Book_Name");
inline const QString kBookAcro = QStringLiteral("Book_Acro");
inline const QString kBookFile = QStringLiteral("Book_File");
// Book_File's and Heading's attribute: the link's type ("htm", "xml", "FullLink", ...).
inline const QString kType = QStringLiteral("type");

inline const QString kBookMaster = QStringLiteral("Book_Master");
inline const QString kBookHeadings = QStringLiteral("Book_Headings");
inline const QString kHeading = QStringLiteral("Heading");
inline const QString kLevel = QStringLiteral("level");
inline const QString kHName = QStringLiteral("HName");
inline const QString kHFile = QStringLiteral("HFile");

// The heading levels, outermost first; a heading holds those of the next level.
inline const QString kLevels[] = {QStringLiteral("H1"), QStringLiteral("H2"), QStringLiteral("H3")};

// Link types with a meaning of their own: a reference into the current server's
// documents, a book file of the store's layout, a page.
inline const QString kFullLinkType = QStringLiteral("FullLink");
inline const QString kXmlType = QStringLiteral("xml");
inline const QString kHtmType = QStringLiteral("htm");

}  // namespace qx::favorites
