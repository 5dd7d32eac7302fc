// A favourites file comes from Windows as often as not: labelled ISO-8859-1 while it holds
// windows-1252 text, written with CR LF, in UTF-16 with a byte order mark. It is read as
// browsers read it, and a document saved back keeps the form of its file: the declaration
// as written, the encoding it names, the byte order mark and the line ends, and every
// character it held.
#include "platform/xml/Xml.h"

#include "support/TempDir.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <gtest/gtest.h>

namespace qx::xml {
namespace {

// A document as libxml2 lays it out, so that one saved unchanged gives the same bytes;
// "\n" stands for the file's line end, the text is turned into the file's encoding.
QByteArray layout(const QString& declaration, const QString& bookName, const QString& file)
{
    return (declaration + QStringLiteral("\n<QX_Master>\n  <QX_Books>\n    <Book>\n      <Book_Name>") + bookName
            + QStringLiteral("</Book_Name>\n      <Book_File type=\"htm\">") + file
            + QStringLiteral("</Book_File>\n    </Book>\n  </QX_Books>\n</QX_Master>\n"))
        .toUtf8();
}

QByteArray crlf(QByteArray text)
{
    return text.replace("\n", "\r\n");
}

QByteArray encoded(const QByteArray& utf8, QStringConverter::Encoding encoding, bool withMark = false)
{
    QStringEncoder encoder(encoding, withMark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder.encode(QString::fromUtf8(utf8));
}

const QString kEnDash = QStringLiteral("\u2013");
const QString kName = QStringLiteral("Guide \u2013 Part 1");
const QString kFile = QStringLiteral("Docs\\Guide \u2013 Part 1.htm");

struct FormCase {
    const char* what;
    QByteArray bytes;
};

// windows-1252 bytes for the case's text: the en dash is 0x96.
QByteArray windows1252(const QString& declaration, const QString& name = kName, const QString& file = kFile)
{
    QByteArray bytes = layout(declaration, name, file).replace("\xE2\x80\x93", "\x96");
    // The bytes windows-1252 leaves undefined stand for the C1 controls of their number.
    for (const char* undefined : {"\x81", "\x8D", "\x8F", "\x90", "\x9D"})
        bytes.replace(QByteArray("\xC2") + undefined, undefined);
    return bytes;
}

TEST(XmlFileForm, WindowsTextIsReadAsBrowsersReadItAndEveryFormComesBackByteForByte)
{
    const FormCase cases[] = {
        {"ISO-8859-1 holding an en dash, CR LF",
         crlf(windows1252(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>")))},
        {"iso-8859-1 in single quotes, LF",
         windows1252(QStringLiteral("<?xml version='1.0' encoding='iso-8859-1' standalone='yes'?>"))},
        {"windows-1252, CR LF", crlf(windows1252(QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?>")))},
        {"US-ASCII holding windows-1252 text",
         windows1252(QStringLiteral("<?xml version=\"1.0\" encoding=\"US-ASCII\"?>"))},
        {"UTF-8 with a byte order mark, CR LF",
         "\xEF\xBB\xBF" + crlf(layout(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"), kName, kFile))},
        {"UTF-16 with a byte order mark, CR LF",
         encoded(crlf(layout(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"), kName, kFile)),
                 QStringConverter::Utf16LE, true)},
        {"UTF-16 big-endian",
         encoded(layout(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"), kName, kFile),
                 QStringConverter::Utf16BE, true)},
        {"ISO-8859-15, CR LF",
         crlf(layout(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>"), QStringLiteral("Caf\xE9"),
                     QStringLiteral("a.htm"))
                  .replace("\xC3\xA9", "\xE9"))},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const QString path = dir.write(QStringLiteral("QX_TOC.xml"), c.bytes);
        Document doc;
        ASSERT_TRUE(doc.load(path, qx::ReadLimits{})) << doc.parseError().toStdString();
        const Node book = doc.selectSingleNode(QStringLiteral("/QX_Master/QX_Books/Book"));
        if (!QByteArray(c.what).contains("8859-15")) {
            EXPECT_EQ(book.childElement(QStringLiteral("Book_Name")).text(), kName);
            EXPECT_EQ(book.childElement(QStringLiteral("Book_File")).text(), kFile);
        }
        EXPECT_EQ(doc.toXml(), c.bytes);
        doc.save(path);
        EXPECT_EQ(test::TempDir::read(path), c.bytes);
    }
}

// What a rewrite adds takes the file's form too: a character the file's encoding has is
// written as that encoding writes it, one it lacks as a character reference, which
// reads back as the same character. Bytes that windows-1252 leaves undefined keep their
// characters (the C1 controls of the same number) and come back as they were.
TEST(XmlFileForm, WhatARewriteAddsTakesTheFilesFormAndLosesNoCharacter)
{
    const QByteArray original = crlf(windows1252(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"),
                                                 QStringLiteral("Guide \u2013 \u0081\u008d\u008f\u0090\u009d"), kFile));
    test::TempDir dir;
    const QString path = dir.write(QStringLiteral("QX_TOC.xml"), original);
    Document doc;
    ASSERT_TRUE(doc.load(path, qx::ReadLimits{})) << doc.parseError().toStdString();
    Node book = doc.selectSingleNode(QStringLiteral("/QX_Master/QX_Books/Book"));
    const QString added = QStringLiteral("\u20ac 5 \u2013 \u03c0 \u00e9");
    book.appendTextElement(QStringLiteral("Book_Acro"), added);
    book.setAttribute(QStringLiteral("note"), added);
    doc.save(path);

    const QByteArray saved = test::TempDir::read(path);
    EXPECT_TRUE(saved.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<QX_Master>\r\n"))
        << saved.toStdString();
    EXPECT_FALSE(saved.contains("\n\n"));
    EXPECT_EQ(saved.count("\n"), saved.count("\r\n"));
    EXPECT_TRUE(saved.contains("<Book_Acro>\x80 5 \x96 &#960; \xE9</Book_Acro>")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("Guide \x96 \x81\x8D\x8F\x90\x9D</Book_Name>")) << saved.toStdString();

    Document again;
    ASSERT_TRUE(again.load(path, qx::ReadLimits{})) << again.parseError().toStdString();
    const Node reread = again.selectSingleNode(QStringLiteral("/QX_Master/QX_Books/Book"));
    EXPECT_EQ(reread.childElement(QStringLiteral("Book_Acro")).text(), added);
    EXPECT_EQ(reread.attribute(QStringLiteral("note")), added);
    EXPECT_EQ(reread.childElement(QStringLiteral("Book_Name")).text(),
              QStringLiteral("Guide \u2013 \u0081\u008d\u008f\u0090\u009d"));
}

// A plain UTF-8 file is written as before: UTF-8, LF, libxml2's own declaration.
TEST(XmlFileForm, PlainFilesAreWrittenAsBefore)
{
    test::TempDir dir;
    const QString path = dir.write(QStringLiteral("a.xml"), "<?xml version=\"1.0\"?>\n<a>\xE2\x80\x93</a>\n");
    Document plain;
    ASSERT_TRUE(plain.load(path, qx::ReadLimits{}));
    plain.save(path);
    EXPECT_EQ(test::TempDir::read(path),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\xE2\x80\x93</a>\n"));
}

}  // namespace
}  // namespace qx::xml
