#pragma once

// What the parts of the XML layer share: owning handles on libxml2/libxslt objects, the
// conversions between their strings and Qt's, the message and memory scopes every
// operation runs in, and the document's private state. Only the Xml*.cpp files include
// it; Xml.h is the layer's interface.

#include "Xml.h"

#include "platform/Error.h"
#include "platform/ThreadLocalScope.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlmemory.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>

#include <algorithm>
#include <memory>
#include <stop_token>
#include <vector>

namespace qx::xml::detail {

// ---- Ownership of libxml2/libxslt handles (XmlDocument.cpp and the others) ---------

// A table, one handle type a line (the formatter would give each struct three lines).
// clang-format off
struct DocDeleter { void operator()(xmlDoc* p) const { xmlFreeDoc(p); } };
struct XPathContextDeleter { void operator()(xmlXPathContext* p) const { xmlXPathFreeContext(p); } };
struct XPathObjectDeleter { void operator()(xmlXPathObject* p) const { xmlXPathFreeObject(p); } };
struct StylesheetDeleter { void operator()(xsltStylesheet* p) const { xsltFreeStylesheet(p); } };
struct TransformContextDeleter { void operator()(xsltTransformContext* p) const { xsltFreeTransformContext(p); } };
struct SecurityPrefsDeleter { void operator()(xsltSecurityPrefs* p) const { xsltFreeSecurityPrefs(p); } };
struct NodeDeleter { void operator()(xmlNode* p) const { xmlFreeNode(p); } };
struct XmlCharDeleter { void operator()(xmlChar* p) const { xmlFree(p); } };
struct ParserContextDeleter { void operator()(xmlParserCtxt* p) const { xmlFreeParserCtxt(p); } };
struct SaveContextDeleter { void operator()(xmlSaveCtxt* p) const { xmlSaveClose(p); } };
struct OutputBufferDeleter { void operator()(xmlOutputBuffer* p) const { xmlOutputBufferClose(p); } };
// clang-format on

using DocPtr = std::unique_ptr<xmlDoc, DocDeleter>;
using XPathContextPtr = std::unique_ptr<xmlXPathContext, XPathContextDeleter>;
using XPathObjectPtr = std::unique_ptr<xmlXPathObject, XPathObjectDeleter>;
using StylesheetPtr = std::unique_ptr<xsltStylesheet, StylesheetDeleter>;
using TransformContextPtr = std::unique_ptr<xsltTransformContext, TransformContextDeleter>;
using SecurityPrefsPtr = std::unique_ptr<xsltSecurityPrefs, SecurityPrefsDeleter>;
using NodePtr = std::unique_ptr<xmlNode, NodeDeleter>;
using XmlCharPtr = std::unique_ptr<xmlChar, XmlCharDeleter>;
using ParserContextPtr = std::unique_ptr<xmlParserCtxt, ParserContextDeleter>;
using SaveContextPtr = std::unique_ptr<xmlSaveCtxt, SaveContextDeleter>;
using OutputBufferPtr = std::unique_ptr<xmlOutputBuffer, OutputBufferDeleter>;

// ---- Strings ------------------------------------------------------------------------

inline const xmlChar* X(const QByteArray& utf8)
{
    return reinterpret_cast<const xmlChar*>(utf8.constData());
}
// A literal as libxml2 takes it (its own BAD_CAST is a C-style cast).
inline const xmlChar* literal(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}
inline QString Q(const xmlChar* s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

// A string as libxml2 takes it. Names and texts of the DOM calls made for every entry of
// a large document are short and plain ASCII: those are copied to the stack instead of
// allocating; anything else (a NUL included) goes through QString::toUtf8, bytes
// unchanged either way.
class Utf8 {
public:
    explicit Utf8(const QString& text)
    {
        const qsizetype n = text.size();
        if (n < qsizetype(sizeof stack_)) {
            const QChar* chars = text.constData();
            qsizetype i = 0;
            for (; i < n && chars[i].unicode() < 0x80 && chars[i].unicode() != 0; ++i)
                stack_[i] = char(chars[i].unicode());
            if (i == n) {
                stack_[n] = '\0';
                data_ = stack_;
                size_ = n;
                ascii_ = true;
                return;
            }
        }
        heap_ = text.toUtf8();
        data_ = heap_.constData();
        size_ = heap_.size();
    }
    Utf8(const Utf8&) = delete;
    Utf8& operator=(const Utf8&) = delete;

    const xmlChar* x() const { return reinterpret_cast<const xmlChar*>(data_); }
    int size() const { return int(size_); }
    bool ascii() const { return ascii_; }

private:
    char stack_[256];
    QByteArray heap_;
    const char* data_ = nullptr;
    qsizetype size_ = 0;
    bool ascii_ = false;
};

// A size for a message: whole megabytes (a tenth below ten), kilobytes below one.
QString sizeText(qint64 bytes);

// ---- Walking a tree ------------------------------------------------------------------

// Visits every node of a document in document order, going down into elements only (an
// element's attributes are the visitor's to look at). A loop, not recursion: a deep
// document cannot exhaust the stack. The visitor may change a node's content and
// attributes, not which nodes there are.
template <class Visit>
void forEachNode(xmlDocPtr doc, Visit visit)
{
    xmlNodePtr node = doc ? doc->children : nullptr;
    while (node) {
        visit(node);
        if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            continue;
        }
        while (node && !node->next) {
            node = node->parent;
            if (node == reinterpret_cast<xmlNodePtr>(doc))
                return;
        }
        if (node)
            node = node->next;
    }
}

// ---- Messages (XmlMessages.cpp): libxml2 and libxslt report through hooks; we collect,
// never print.

// The messages of one operation as a readable description: the first few distinct lines
// and the last one are kept, those between only counted, so a sheet that emits a
// million messages costs a million counts and still gives a box of a few lines, ending
// with what made it stop. libxslt's template and variable stack dumps and its advice on
// limits are left out.
class MessageLog {
public:
    static constexpr qsizetype kKeptLines = 8;
    static constexpr qsizetype kLineLength = 200;

    void add(const QString& message);
    bool isEmpty() const { return kept_.isEmpty(); }
    QString text() const;

private:
    QStringList kept_;
    QString last_;
    qint64 between_ = 0;
};

// Collects the messages of this thread for the lifetime of one operation.
class MessageScope {
public:
    explicit MessageScope(MessageLog& sink);
    ~MessageScope();
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;

private:
    ThreadLocalScope<MessageLog*> inForce_;
};

// Adds to the collector of the operation running on this thread, if any.
void appendMessage(const QString& message);
// The hooks: libxml2's and libxslt's generic and structured messages go to the running
// operation's collector; a transformation's own go to the MessageLog given as context.
void genericMessage(void* ctx, const char* format, ...);
void structuredMessage(void* ctx, xmlErrorPtr error);
void transformMessage(void* ctx, const char* format, ...);

// ---- Memory (XmlMemory.cpp): what one parse or transformation may take ---------------

// libxml2 and libxslt allocate through the counting functions, so that the memory a parse
// or a transformation takes can be held to a budget: a few lines of style sheet can
// build a page of gigabytes within any instruction count, a file of empty elements
// takes fifty times its size as a tree; both are stopped when they have taken their
// share, not when the machine runs out. Outside a budget the functions are the C
// library's own, plus one test.
//
// The same hook stops a transformation whose caller asked it to stop from another
// thread: libxslt's state may be changed on its own thread alone, and a running sheet
// allocates all the time (the nodes it builds, the node sets it selects).
struct MemoryBudget {
    qint64 used = 0;
    qint64 limit = 0;
    bool exceeded = false;
    bool stopped = false;  // at the request of `stop`
    xsltTransformContextPtr transform = nullptr;
    std::stop_token stop;

    void take(qint64 bytes)
    {
        used += bytes;
        if (exceeded || stopped)
            return;
        if (used > limit)
            exceeded = true;
        else if (stop.stop_requested())
            stopped = true;
        else
            return;
        if (transform) {
            // libxslt looks at its state between instructions, XPath at its operation
            // limit between steps: both end at their next check.
            transform->state = XSLT_STATE_STOPPED;
            if (transform->xpathCtxt)
                transform->xpathCtxt->opLimit = 1;
        }
    }
};

// Puts a budget in force on this thread for a scope. What is still held at its end
// counts against the budget in force before (a file a style sheet reads stays in memory
// for the rest of the transformation).
class BudgetScope {
public:
    explicit BudgetScope(MemoryBudget& budget);
    ~BudgetScope();
    BudgetScope(const BudgetScope&) = delete;
    BudgetScope& operator=(const BudgetScope&) = delete;

private:
    MemoryBudget& budget_;
    ThreadLocalScope<MemoryBudget*> inForce_;
};

void* countedMalloc(size_t size);
void* countedRealloc(void* old, size_t size);
void countedFree(void* p);
char* countedStrdup(const char* text);

// ---- The libraries (XmlLibrary.cpp) ---------------------------------------------------

// Sets libxml2 and libxslt up once (allocation, no external entities, EXSLT) and hooks
// their messages on this thread.
void initialiseLibraries();

// ---- What a file is written in (XmlEncoding.cpp) --------------------------------------

// libxml2's name for windows-1252 as browsers decode it (every byte a character), which
// they also read for the labels ISO-8859-1 and US-ASCII: Windows programs write their
// text so labelled, and the byte 0x96 is an en dash there, not a control character.
extern const char kWindows1252[];
// Registers that encoding with libxml2 (once, with the libraries).
void registerEncodings();

// The form of a document's file besides its markup, taken from its bytes: a document
// saved back keeps the byte order mark, the declaration as written (so the encoding it
// names) and the line ends of the file it was read from.
struct FileForm {
    QByteArray byteOrderMark;
    QString declaration;  // "<?xml ... ?>" as written; empty when there is none
    QString label;        // the encoding the declaration names; empty when none
    int unit = 1;         // bytes a code unit: 2 for UTF-16
    bool bigEndian = false;
    bool crlf = false;
    bool markOverLabel = false;  // a UTF-8 byte order mark before another encoding's label
    // Set by a parse that failed: the file declares no encoding and is not UTF-8 either,
    // as a file saved in a Windows code page ("ANSI") is.
    bool undeclaredNotUtf8 = false;
    QByteArray output = "UTF-8";  // libxml2's encoding for writing it

    static FileForm of(const QByteArray& bytes);
    // The encoding the parser is to read the bytes in, whatever the declaration says;
    // null: as libxml2 finds it.
    const char* readAs() const;
    // UTF-8 with LF line ends and no byte order mark: written as libxml2 writes a
    // document, its declaration included.
    bool isPlain() const;
    // What comes before the document element: the byte order mark and the declaration,
    // with a line end.
    QByteArray opening() const;
};

// Turns the LF line ends libxml2 writes into the file's own, a code unit at a time.
class LineEnds {
public:
    explicit LineEnds(const FileForm& form);
    void append(QByteArray& out, const char* data, qsizetype length);

private:
    bool crlf_;
    int unit_;
    QByteArray lf_;
    QByteArray cr_;
    QByteArray carry_;  // a code unit cut between two pieces
};

// ---- Parsing untrusted bytes (XmlParse.cpp) ------------------------------------------

// Parses a file by streaming it, refused from its size alone when it is larger than the
// limit. `opened` false when the file cannot be opened or a read of it fails; `refusal` says why a readable file was
// not accepted. A style sheet's files are parsed into its dictionary.
// `form` receives the form of the file's bytes (FileForm).
DocPtr parseFile(const QString& path, qint64 limit, QString& refusal, bool* opened, xmlDictPtr dict = nullptr,
                 FileForm* form = nullptr);
// Parses bytes in memory, read in place; `refusal` as above.
DocPtr parseBytes(const QByteArray& xml, QString& refusal);
// The reason given for a file larger than `limit`.
QString tooLargeRefusal(qint64 limit);
// White space is not preserved: text nodes of white space alone between elements go,
// comments and everything else stay. Starts at the document node.
void dropWhitespaceText(xmlNodePtr parent);
// The external entity loader: refuses everything.
xmlParserInputPtr denyExternalEntity(const char* url, const char* id, xmlParserCtxtPtr context);

// ---- Nodes (XmlNode.cpp) ----------------------------------------------------------------

[[noreturn]] void raiseNull();

inline xmlNodePtr nodeOf(const Node& n)
{
    if (n.isNull())
        raiseNull();
    return n.raw();
}

// The first node the XPath expression selects from `context`; null Node when none.
Node selectFrom(xmlDocPtr doc, xmlNodePtr context, const QString& xpath);

// libxslt numbers the elements of its source for fast sorting (a negative number in the
// otherwise unused content field of each element). Once the document changes, the numbers
// would be stale and order later selections wrongly, so a transformation marks its source
// and the next selection clears them first (one walk of the tree, left out altogether
// when the document is freed before that).
void clearStaleOrderNumbers(xmlDocPtr doc);

// Raises 5 unless `name` (and its UTF-8 form) is a valid element name.
void requireElementName(const QString& name, const Utf8& utf8);

// What a document of ours keeps beside libxml2's tree, reached from a node through its
// document's _private pointer: the elements made by createElement and not yet placed in
// a tree (the document frees them with itself), and whether the element numbers a
// transformation left in the tree are still to be cleared.
struct DocumentState {
    std::vector<NodePtr> nodes;
    bool orderNumbersStale = false;

    static DocumentState* of(xmlDocPtr doc) { return doc ? static_cast<DocumentState*>(doc->_private) : nullptr; }
    // The node is in a tree now, which owns it.
    void placed(xmlNodePtr node)
    {
        const auto found =
            std::find_if(nodes.begin(), nodes.end(), [node](const NodePtr& n) { return n.get() == node; });
        if (found == nodes.end())
            return;
        (void)found->release();
        nodes.erase(found);
    }
    void freeAll() { nodes.clear(); }
};

}  // namespace qx::xml::detail

namespace qx::xml {

// ---- The document's state (XmlDocument.cpp) ---------------------------------------------

struct Document::Impl {
    detail::DocPtr doc;
    QString error;
    QString refusal;
    bool readFailed = false;
    QString path;
    detail::FileForm form;  // of the file loaded; plain for a document made in memory
    detail::DocumentState state;

    Impl();
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void release();
    void fresh();
    // Parses a file or bytes into this document; false (an empty document, and the
    // message or the reason for a refusal kept) when they do not parse or are refused.
    template <class ParseStep>
    bool parse(ParseStep step);
    void adopt(detail::DocPtr d);
};

}  // namespace qx::xml
