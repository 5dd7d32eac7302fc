/*
 * Builds an indented XML text in out_ from paired start and end calls. open_ is the stack of
 * element names still open, and its size gives the indentation depth. startTagOpen_ holds back the
 * '>' so that an element ended straight after its start is written as "<Name/>". hasText_ and
 * hasChild_ describe the innermost open element and decide whether its end tag goes on a new line.
 * startDocument resets all of it, and every startElement must be matched by an endElement with the
 * same name.
 */
#include "ReportXmlWriter.h"

namespace {

const QString kIndent = QStringLiteral("  ");
const QString kLineEnd = QStringLiteral("\r\n");

bool isXmlChar(char32_t c)
{
    // The XML 1.0 Char ranges: C0 controls other than tab, LF and CR, the block D800–DFFF, and
    // FFFE/FFFF fall outside them.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

QString ReportXmlWriter::escape(const QString& text, bool inAttribute)
{
    QString out;
    out.reserve(text.size() + 8);
    // toUcs4 turns a surrogate pair into one code point, so it is checked and copied as a whole.
    for (char32_t c : text.toUcs4()) {
        switch (c) {
        case U'&': out += QLatin1String("&amp;"); break;
        case U'<': out += QLatin1String("&lt;"); break;
        case U'>': out += QLatin1String("&gt;"); break;
        // Attribute values are delimited by double quotes, so a quote needs escaping only there.
        case U'"': out += inAttribute ? QLatin1String("&quot;") : QLatin1String("\""); break;
        case U'\r': out += QLatin1String("&#13;"); break;  // a parser would fold a raw CR away
        default:
            if (isXmlChar(c))
                out += QString::fromUcs4(&c, 1);
            else
                out += QChar(0xFFFD);
        }
    }
    return out;
}

void ReportXmlWriter::startDocument()
{
    out_.clear();
    open_.clear();
    startTagOpen_ = hasText_ = hasChild_ = false;
}

void ReportXmlWriter::closeStartTag()
{
    if (startTagOpen_) {
        out_ += QLatin1Char('>');
        startTagOpen_ = false;
    }
}

void ReportXmlWriter::startElement(const QString& qualifiedName, const QList<QPair<QString, QString>>& attributes)
{
    closeStartTag();
    // A line break goes before every element but the first one in the document.
    if (!open_.isEmpty() || !out_.isEmpty())
        out_ += kLineEnd;
    // Two spaces per open ancestor: a child of the root gets two, a grandchild four.
    out_ += kIndent.repeated(open_.size());
    out_ += QLatin1Char('<') + qualifiedName;
    for (const auto& [name, value] : attributes)
        out_ += QLatin1Char(' ') + name + QLatin1String("=\"") + escape(value, true) + QLatin1Char('"');
    open_.append(qualifiedName);
    startTagOpen_ = true;
    hasText_ = hasChild_ = false;
}

void ReportXmlWriter::characters(const QString& text)
{
    // Empty text leaves the start tag open, so the element can still close in its short form.
    if (text.isEmpty())
        return;
    closeStartTag();
    out_ += escape(text);
    hasText_ = true;
}

void ReportXmlWriter::endElement(const QString& qualifiedName)
{
    if (startTagOpen_) {
        out_ += QLatin1String("/>");
        startTagOpen_ = false;
    } else {
        // The end tag goes on its own line, indented to the element's depth (open_.size() - 1,
        // since the element is still on the stack), only when the element held child elements and
        // no text. Text-only elements close on the same line, as in "<Link_Name>x</Link_Name>".
        if (hasChild_ && !hasText_)
            out_ += kLineEnd + kIndent.repeated(open_.size() - 1);
        out_ += QLatin1String("</") + qualifiedName + QLatin1Char('>');
    }
    // Guards against an end without a matching start.
    if (!open_.isEmpty())
        open_.removeLast();
    // The parent now holds a child element.
    hasChild_ = true;
    hasText_ = false;
}
