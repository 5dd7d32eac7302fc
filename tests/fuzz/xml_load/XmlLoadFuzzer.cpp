// XML loading: any bytes given to the document wrapper as a file's content. A document
// that loads can be read through the DOM calls the engine and the store make, and saves
// to text that loads again into the same document: a favourites file the program saved
// must never be one that no later run can read.
#include "../FuzzCheck.h"
#include "platform/Error.h"
#include "platform/xml/Xml.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

using qx::xml::Node;

// Reads everything the engine reads of an entry, at every level.
void walk(const Node& node)
{
    const QString name = node.nodeName();
    const QString text = node.text();
    if (node.isElement()) {
        for (const char* attribute : {"type", "level", "xml:space"})
            (void)node.attribute(QLatin1String(attribute));
        for (const char* child : {"Book", "Book_File", "Book_Name", "Book_Acro", "HName", "HFile"})
            (void)node.childElement(QLatin1String(child));
    }
    for (const Node& child : node.childNodes())
        walk(child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy, as a file read gives it (a QByteArray that owns its bytes).
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    qx::xml::Document doc;
    if (!doc.loadXml(bytes)) {
        QX_FUZZ_CHECK(doc.isEmpty());
        QX_FUZZ_CHECK(!doc.parseError().isEmpty());
        return 0;
    }
    if (doc.isEmpty())
        return 0;
    walk(doc.documentElement());

    // The selections the engine and the store make on a favourites file.
    for (const char* xpath :
         {"QX_Master/QX_Books", "QX_Master/QX_Books/Book[Book_Name='Verifying User Favorites Link']/Book_Name",
          "QX_VerifyReport/QX_ReportLinks", "//Book_Acro"}) {
        try {
            (void)doc.selectSingleNode(QLatin1String(xpath));
        } catch (const qx::Error&) {
            QX_FUZZ_CHECK(false);  // fixed, valid expressions never raise
        }
    }

    const QByteArray saved = doc.toXml();
    qx::xml::Document again;
    QX_FUZZ_CHECK(again.loadXml(saved));
    QX_FUZZ_CHECK(again.toXml() == saved);
    return 0;
}
