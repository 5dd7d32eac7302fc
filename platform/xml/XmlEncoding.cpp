// What a document's file is written in, beyond its markup: the encoding its declaration
// names, its byte order mark and its line ends, read when it is loaded and kept when it is
// saved back. And the one encoding we decode ourselves: windows-1252, as browsers read
// every file labelled ISO-8859-1 or ASCII.

#include "Xml_p.h"

#include <libxml/encoding.h>

#include <QRegularExpression>

#include <array>
#include <cstring>
#include <initializer_list>

namespace qx::xml::detail {

namespace {

// windows-1252's characters for the bytes 0x80-0x9F; the five bytes it leaves undefined
// stand for the C1 controls of the same number, as browsers decode them, so that every
// byte has a character and every such character its byte again.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t fromWindows1252(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? char32_t(kHighControls[byte - 0x80]) : char32_t(byte);
}

// The byte for a character; -1 when windows-1252 has none.
int toWindows1252(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c < 0x100))
        return int(c);
    for (size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c)
            return int(0x80 + i);
    }
    return -1;
}

// libxml2's input side: windows-1252 bytes to UTF-8, as many as fit.
int decodeWindows1252(unsigned char* out, int* outLength, const unsigned char* in, int* inLength)
{
    int o = 0;
    int i = 0;
    for (; i < *inLength; ++i) {
        const char32_t c = fromWindows1252(in[i]);
        const int n = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (o + n > *outLength)
            break;
        if (n == 1) {
            out[o++] = static_cast<unsigned char>(c);
        } else if (n == 2) {
            out[o++] = static_cast<unsigned char>(0xC0 | (c >> 6));
            out[o++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else {
            out[o++] = static_cast<unsigned char>(0xE0 | (c >> 12));
            out[o++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            out[o++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
    }
    *outLength = o;
    *inLength = i;
    return o;
}

// libxml2's output side: UTF-8 to windows-1252. A character it has no byte for ends the
// call with -2, everything before it consumed; libxml2 then writes it as a character
// reference. A sequence cut at the end of the input waits for the rest.
int encodeWindows1252(unsigned char* out, int* outLength, const unsigned char* in, int* inLength)
{
    if (!in) {
        *outLength = 0;
        *inLength = 0;
        return 0;
    }
    int o = 0;
    int i = 0;
    while (i < *inLength && o < *outLength) {
        const unsigned char lead = in[i];
        const int n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
        if (i + n > *inLength)
            break;
        char32_t c = n == 1 ? lead : n == 2 ? (lead & 0x1F) : n == 3 ? (lead & 0x0F) : (lead & 0x07);
        for (int k = 1; k < n; ++k)
            c = (c << 6) | (in[i + k] & 0x3F);
        const int byte = toWindows1252(c);
        if (byte < 0) {
            *outLength = o;
            *inLength = i;
            return -2;
        }
        out[o++] = static_cast<unsigned char>(byte);
        i += n;
    }
    *outLength = o;
    *inLength = i;
    return o;
}

// The labels browsers read as windows-1252 (the WHATWG Encoding Standard's list).
bool isWindows1252Label(const QString& label)
{
    static const QStringList labels = {
        QStringLiteral("ansi_x3.4-1968"),
        QStringLiteral("ascii"),
        QStringLiteral("cp1252"),
        QStringLiteral("cp819"),
        QStringLiteral("csisolatin1"),
        QStringLiteral("ibm819"),
        QStringLiteral("iso-8859-1"),
        QStringLiteral("iso-ir-100"),
        QStringLiteral("iso8859-1"),
        QStringLiteral("iso88591"),
        QStringLiteral("iso_8859-1"),
        QStringLiteral("iso_8859-1:1987"),
        QStringLiteral("l1"),
        QStringLiteral("latin1"),
        QStringLiteral("us-ascii"),
        QStringLiteral("windows-1252"),
        QStringLiteral("x-cp1252"),
    };
    return labels.contains(label.trimmed().toLower());
}

bool isUtf8Label(const QString& label)
{
    const QString l = label.trimmed().toLower();
    return l == QLatin1String("utf-8") || l == QLatin1String("utf8");
}

// The ASCII text at the start of the file, one character a code unit, up to the first unit
// that is not ASCII.
QString asciiHead(const QByteArray& bytes, qsizetype from, int unit, bool bigEndian)
{
    constexpr qsizetype kHead = 512;
    QString head;
    for (qsizetype at = from; at + unit <= bytes.size() && head.size() < kHead; at += unit) {
        unsigned value = 0;
        for (int k = 0; k < unit; ++k) {
            const auto byte = static_cast<unsigned char>(bytes.at(at + (bigEndian ? k : unit - 1 - k)));
            value = (value << 8) | byte;
        }
        if (value == 0 || value >= 0x80)
            break;
        head.append(QChar(char16_t(value)));
    }
    return head;
}

// Text in the file's code units: ASCII alone, as a declaration and a line end are.
QByteArray inUnits(const QString& ascii, int unit, bool bigEndian)
{
    if (unit == 1)
        return ascii.toLatin1();
    QByteArray out;
    out.reserve(ascii.size() * unit);
    for (const QChar c : ascii) {
        for (int k = 0; k < unit; ++k) {
            const int shift = 8 * (bigEndian ? unit - 1 - k : k);
            out.append(char((c.unicode() >> shift) & 0xFF));
        }
    }
    return out;
}

// Whether the first line end of the file is a CR LF.
bool firstLineEndIsCrLf(const QByteArray& bytes, int unit, bool bigEndian)
{
    if (unit == 1) {
        const auto* lf = static_cast<const char*>(std::memchr(bytes.constData(), '\n', size_t(bytes.size())));
        return lf && lf > bytes.constData() && lf[-1] == '\r';
    }
    const QByteArray lf = inUnits(QStringLiteral("\n"), unit, bigEndian);
    const QByteArray cr = inUnits(QStringLiteral("\r"), unit, bigEndian);
    for (qsizetype at = 0; at + unit <= bytes.size(); at += unit) {
        if (std::memcmp(bytes.constData() + at, lf.constData(), size_t(unit)) == 0)
            return at >= unit && std::memcmp(bytes.constData() + at - unit, cr.constData(), size_t(unit)) == 0;
    }
    return false;
}

}  // namespace

const char kWindows1252[] = "x-qx-windows-1252";

void registerEncodings()
{
    // libxml2 keeps the handler for the life of the process.
    xmlNewCharEncodingHandler(kWindows1252, decodeWindows1252, encodeWindows1252);
}

FileForm FileForm::of(const QByteArray& bytes)
{
    FileForm form;
    qsizetype bom = 0;
    const auto starts = [&](std::initializer_list<unsigned char> mark) {
        if (bytes.size() < qsizetype(mark.size()))
            return false;
        qsizetype at = 0;
        for (const unsigned char byte : mark) {
            if (static_cast<unsigned char>(bytes.at(at++)) != byte)
                return false;
        }
        return true;
    };
    // The byte order marks, and the start of a declaration without one ("<?").
    if (starts({0xEF, 0xBB, 0xBF})) {
        bom = 3;
    } else if (starts({0xFF, 0xFE, 0, 0}) || starts({0, 0, 0xFE, 0xFF})) {
        return form;  // UTF-32: written back as libxml2 does, in UTF-8
    } else if (starts({0xFF, 0xFE}) || starts({0x3C, 0, 0x3F, 0})) {
        form.unit = 2;
        bom = starts({0xFF, 0xFE}) ? 2 : 0;
    } else if (starts({0xFE, 0xFF}) || starts({0, 0x3C, 0, 0x3F})) {
        form.unit = 2;
        form.bigEndian = true;
        bom = starts({0xFE, 0xFF}) ? 2 : 0;
    }
    form.byteOrderMark = bytes.left(bom);

    const QString head = asciiHead(bytes, bom, form.unit, form.bigEndian);
    static const QRegularExpression declaration(QStringLiteral(R"(^<\?xml\s[^?]*\?>)"),
                                                QRegularExpression::DontCaptureOption);
    static const QRegularExpression encoding(QStringLiteral(R"(\sencoding\s*=\s*(["'])([^"']*)\1)"));
    if (const QRegularExpressionMatch d = declaration.match(head); d.hasMatch()) {
        form.declaration = d.captured(0);
        if (const QRegularExpressionMatch e = encoding.match(form.declaration); e.hasMatch())
            form.label = e.captured(2);
    }
    form.crlf = firstLineEndIsCrLf(bytes, form.unit, form.bigEndian);

    if (form.unit == 2) {
        form.output = form.bigEndian ? "UTF-16BE" : "UTF-16LE";
    } else if (form.label.isEmpty() || isUtf8Label(form.label) || bom != 0) {
        // A byte order mark says UTF-8 whatever the label, as browsers read it.
        form.output = "UTF-8";
        form.markOverLabel = bom != 0 && !form.label.isEmpty() && !isUtf8Label(form.label);
    } else if (isWindows1252Label(form.label)) {
        form.output = kWindows1252;
    } else {
        form.output = form.label.toLatin1();
    }
    return form;
}

const char* FileForm::readAs() const
{
    if (output == kWindows1252)
        return kWindows1252;
    return markOverLabel ? "UTF-8" : nullptr;
}

bool FileForm::isPlain() const
{
    return unit == 1 && byteOrderMark.isEmpty() && !crlf && output == "UTF-8";
}

QByteArray FileForm::opening() const
{
    QString text = declaration;
    if (text.isEmpty()) {
        text = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>")
                   .arg(unit == 2 ? QStringLiteral("UTF-16") : QStringLiteral("UTF-8"));
    }
    return byteOrderMark + inUnits(text + QLatin1Char('\n'), unit, bigEndian);
}

void LineEnds::append(QByteArray& out, const char* data, qsizetype length)
{
    if (!crlf_) {
        out.append(data, length);
        return;
    }
    if (unit_ == 1) {
        const char* at = data;
        const char* const end = data + length;
        while (at < end) {
            const char* lf = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
            const char* stop = lf ? lf : end;
            out.append(at, stop - at);
            if (!lf)
                break;
            out.append("\r\n", 2);
            at = lf + 1;
        }
        return;
    }
    carry_.append(data, length);
    const qsizetype whole = carry_.size() - carry_.size() % unit_;
    for (qsizetype at = 0; at < whole; at += unit_) {
        if (std::memcmp(carry_.constData() + at, lf_.constData(), size_t(unit_)) == 0)
            out.append(cr_);
        out.append(carry_.constData() + at, unit_);
    }
    carry_.remove(0, whole);
}

LineEnds::LineEnds(const FileForm& form)
    : crlf_(form.crlf),
      unit_(form.unit),
      lf_(inUnits(QStringLiteral("\n"), form.unit, form.bigEndian)),
      cr_(inUnits(QStringLiteral("\r"), form.unit, form.bigEndian))
{
}

}  // namespace qx::xml::detail
