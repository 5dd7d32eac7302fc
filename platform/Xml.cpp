#include "Xml.h"

#include "Error.h"
#include "SaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>

#include <libexslt/exslt.h>
#include <libxml/parser.h>
#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/uri.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlmemory.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxslt/documents.h>
#include <libxslt/imports.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include <malloc.h>

namespace qx::xml {

namespace {

// ---- Ownership of libxml2/libxslt handles ---------------------------------------

struct DocDeleter { void operator()(xmlDoc* p) const { xmlFreeDoc(p); } };
struct XPathContextDeleter { void operator()(xmlXPathContext* p) const { xmlXPathFreeContext(p); } };
struct XPathObjectDeleter { void operator()(xmlXPathObject* p) const { xmlXPathFreeObject(p); } };
struct StylesheetDeleter { void operator()(xsltStylesheet* p) const { xsltFreeStylesheet(p); } };
struct TransformContextDeleter { void operator()(xsltTransformContext* p) const { xsltFreeTransformContext(p); } };
struct SecurityPrefsDeleter { void operator()(xsltSecurityPrefs* p) const { xsltFreeSecurityPrefs(p); } };
struct XmlCharDeleter { void operator()(xmlChar* p) const { xmlFree(p); } };
struct ParserContextDeleter { void operator()(xmlParserCtxt* p) const { xmlFreeParserCtxt(p); } };

using DocPtr = std::unique_ptr<xmlDoc, DocDeleter>;
using XPathContextPtr = std::unique_ptr<xmlXPathContext, XPathContextDeleter>;
using XPathObjectPtr = std::unique_ptr<xmlXPathObject, XPathObjectDeleter>;
using StylesheetPtr = std::unique_ptr<xsltStylesheet, StylesheetDeleter>;
using TransformContextPtr = std::unique_ptr<xsltTransformContext, TransformContextDeleter>;
using SecurityPrefsPtr = std::unique_ptr<xsltSecurityPrefs, SecurityPrefsDeleter>;
using XmlCharPtr = std::unique_ptr<xmlChar, XmlCharDeleter>;
using ParserContextPtr = std::unique_ptr<xmlParserCtxt, ParserContextDeleter>;

const xmlChar* X(const QByteArray& utf8) { return reinterpret_cast<const xmlChar*>(utf8.constData()); }
QString Q(const xmlChar* s) { return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString(); }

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

// ---- Messages: libxml2 and libxslt report through hooks; we collect, never print --

// The messages of one operation as a readable description: the first few distinct lines
// and the last one are kept, those between only counted, so a sheet that emits a
// million messages costs a million counts and still gives a box of a few lines, ending
// with what made it stop. libxslt's template and variable stack dumps and its advice on
// limits are left out.
class MessageLog {
public:
    static constexpr qsizetype kKeptLines = 8;
    static constexpr qsizetype kLineLength = 200;

    void add(const QString& message)
    {
        QString line = message.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line == QLatin1String("Templates:")
            || line == QLatin1String("Variables:") || line.startsWith(QLatin1String("You can adjust")))
            return;
        if (line.size() > kLineLength)
            line = line.left(kLineLength) + QStringLiteral("...");
        if (kept_.contains(line) || line == last_)
            return;
        if (kept_.size() < kKeptLines) {
            kept_.append(line);
            return;
        }
        if (!last_.isEmpty())
            ++between_;
        last_ = line;
    }
    bool isEmpty() const { return kept_.isEmpty(); }
    QString text() const
    {
        QString text = kept_.join(QLatin1Char('\n'));
        if (between_ == 1)
            text += QStringLiteral("\n(1 more message)");
        else if (between_ > 1)
            text += QStringLiteral("\n(%1 more messages)").arg(between_);
        if (!last_.isEmpty())
            text += QLatin1Char('\n') + last_;
        return text;
    }

private:
    QStringList kept_;
    QString last_;
    qint64 between_ = 0;
};

// The collector of the operation running on this thread (nullptr: messages dropped).
thread_local MessageLog* tMessages = nullptr;
// A generic message that has not reached its line end yet (bounded: a message that never
// ends a line is cut rather than grown without end).
thread_local QString tPending;
constexpr qsizetype kPendingLimit = 4096;

void appendMessage(const QString& message)
{
    if (tMessages)
        tMessages->add(message);
}

void genericMessage(void*, const char* format, ...)
{
    if (!tMessages)
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // Generic messages arrive in pieces; keep them together until the line ends.
    if (tPending.size() < kPendingLimit)
        tPending += QString::fromUtf8(buffer);
    if (tPending.endsWith(QLatin1Char('\n')) || std::strchr(buffer, '\n')) {
        appendMessage(tPending);
        tPending.clear();
    }
}

void structuredMessage(void*, xmlErrorPtr error)
{
    if (!error || !error->message || !tMessages)
        return;
    QString text = QString::fromUtf8(error->message).trimmed();
    if (error->line > 0)
        text = QStringLiteral("line %1: %2").arg(error->line).arg(text);
    appendMessage(text);
}

void transformMessage(void* ctx, const char* format, ...)
{
    auto* sink = static_cast<MessageLog*>(ctx);
    if (!sink)
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    sink->add(QString::fromUtf8(buffer));
}

// Collects messages for the lifetime of one operation.
class MessageScope {
public:
    explicit MessageScope(MessageLog& sink) : previous_(tMessages) { tMessages = &sink; }
    ~MessageScope()
    {
        appendMessage(tPending);
        tPending.clear();
        tMessages = previous_;
    }
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;

private:
    MessageLog* previous_;
};

// ---- Memory: what one parse or transformation may take -----------------------------

// libxml2 and libxslt allocate through the functions below, so that the memory a parse
// or a transformation takes can be held to a budget: a few lines of style sheet can
// build a page of gigabytes within any instruction count, a file of empty elements
// takes fifty times its size as a tree; both are stopped when they have taken their
// share, not when the machine runs out. Outside a budget the functions are the C
// library's own, plus one test.
struct MemoryBudget {
    qint64 used = 0;
    qint64 limit = 0;
    bool exceeded = false;
    xsltTransformContextPtr transform = nullptr;

    void take(qint64 bytes)
    {
        used += bytes;
        if (exceeded || used <= limit)
            return;
        exceeded = true;
        if (transform) {
            // libxslt looks at its state between instructions, XPath at its operation
            // limit between steps: both end at their next check.
            transform->state = XSLT_STATE_STOPPED;
            if (transform->xpathCtxt)
                transform->xpathCtxt->opLimit = 1;
        }
    }
};

thread_local MemoryBudget* tBudget = nullptr;

void* countedMalloc(size_t size)
{
    void* p = std::malloc(size);
    if (p && tBudget)
        tBudget->take(qint64(malloc_usable_size(p)));
    return p;
}

void* countedRealloc(void* old, size_t size)
{
    const qint64 before = old && tBudget ? qint64(malloc_usable_size(old)) : 0;
    void* p = std::realloc(old, size);
    if (p && tBudget)
        tBudget->take(qint64(malloc_usable_size(p)) - before);
    return p;
}

void countedFree(void* p)
{
    if (p && tBudget)
        tBudget->used -= qint64(malloc_usable_size(p));
    std::free(p);
}

char* countedStrdup(const char* text)
{
    const size_t size = std::strlen(text) + 1;
    auto* p = static_cast<char*>(countedMalloc(size));
    if (p)
        std::memcpy(p, text, size);
    return p;
}

// Puts a budget in force on this thread for a scope. What is still held at its end
// counts against the budget in force before (a file a style sheet reads stays in memory
// for the rest of the transformation).
class BudgetScope {
public:
    explicit BudgetScope(MemoryBudget& budget) : budget_(budget), previous_(tBudget) { tBudget = &budget; }
    ~BudgetScope()
    {
        tBudget = previous_;
        if (previous_)
            previous_->take(budget_.used);
    }
    BudgetScope(const BudgetScope&) = delete;
    BudgetScope& operator=(const BudgetScope&) = delete;

private:
    MemoryBudget& budget_;
    MemoryBudget* previous_;
};

// ---- Reading files: only inside the folder tree the running style sheet came from --

thread_local std::filesystem::path tReadableRoot;  // empty: no file may be read

class ReadableRootScope {
public:
    explicit ReadableRootScope(std::filesystem::path root) : previous_(std::move(tReadableRoot))
    {
        tReadableRoot = std::move(root);
    }
    ~ReadableRootScope() { tReadableRoot = std::move(previous_); }
    ReadableRootScope(const ReadableRootScope&) = delete;
    ReadableRootScope& operator=(const ReadableRootScope&) = delete;

private:
    std::filesystem::path previous_;
};

// A file reference as libxslt hands it over (a plain path or a file: URI) as a host path;
// empty for anything else.
QString localPathOf(const QByteArray& reference)
{
    if (reference.startsWith("file:")) {
        const QUrl url = QUrl::fromEncoded(reference);
        if (!url.isLocalFile() || (!url.host().isEmpty() && url.host() != QLatin1String("localhost")))
            return {};
        return url.toLocalFile();
    }
    if (reference.contains("://"))
        return {};
    return QString::fromUtf8(reference);
}

bool insideReadableRoot(const QString& hostPath)
{
    if (tReadableRoot.empty() || hostPath.isEmpty())
        return false;
    std::error_code ec;
    const auto target = std::filesystem::weakly_canonical(std::filesystem::path(hostPath.toStdString()), ec);
    if (ec)
        return false;
    const auto relative = target.lexically_relative(tReadableRoot);
    if (relative.empty())
        return false;
    const auto first = *relative.begin();
    return first != "..";
}

int allowReadInsideRoot(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* value)
{
    return value && insideReadableRoot(localPathOf(QByteArray(value))) ? 1 : 0;
}

// ---- Parsing untrusted bytes ------------------------------------------------------

// The longest entity value accepted, in characters: room for any named character or a
// short phrase, too little to blow a document up.
constexpr qsizetype kEntityValueLimit = 256;
// What entity references may add to a document, beyond its own size, in bytes.
constexpr qint64 kEntityExpansionAllowance = 64 * 1024;

// A size for a message: whole megabytes (a tenth below ten), kilobytes below one.
QString sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(qRound64(double(bytes) / 1024.0));
    const double value = double(bytes) / (1024.0 * 1024.0);
    return (value < 9.95 && bytes % (1024 * 1024) != 0 ? QString::number(value, 'f', 1)
                                                       : QString::number(qRound64(value)))
           + QStringLiteral(" MB");
}

QString tooLargeRefusal(qint64 limit)
{
    return QStringLiteral("the file is larger than %1, the most that is read").arg(sizeText(limit));
}

// Where libxml2 reads a document from: an open file, in pieces, or bytes already in
// memory (read in place; libxml2's own memory input would copy them first). A file is
// never read past its limit, whatever size it claimed when opened. Every piece asked for
// is also where the parse's memory budget is looked at: a parse over budget ends there.
struct ParseInput {
    QIODevice* device = nullptr;
    const char* bytes = nullptr;
    qint64 size = 0;   // what the document claims to be: the scale of its allowances
    qint64 limit = 0;  // 0: none (bytes in memory)
    qint64 offset = 0;
    bool tooLarge = false;
    const MemoryBudget* budget = nullptr;

    static int read(void* context, char* buffer, int length)
    {
        auto* in = static_cast<ParseInput*>(context);
        if (in->budget && in->budget->exceeded)
            return -1;
        if (!in->device) {
            const qint64 n = std::min<qint64>(length, in->size - in->offset);
            std::memcpy(buffer, in->bytes + in->offset, size_t(n));
            in->offset += n;
            return int(n);
        }
        const qint64 n = in->device->read(buffer, length);
        if (n < 0)
            return -1;
        in->offset += n;
        if (in->limit > 0 && in->offset > in->limit) {
            in->tooLarge = true;
            return -1;
        }
        return int(n);
    }
};

// A document's tree may take this many times its size, plus a floor: real favourites,
// book files, reports and style sheets take four to twelve times; a file made of empty
// elements, comments or references alone, thirty to fifty.
constexpr qint64 kParseMemoryFactor = 24;
constexpr qint64 kParseMemoryFloor = qint64(16) * 1024 * 1024;

// What one parse has seen that makes its document unacceptable.
struct ParseState {
    QString refusal;         // the first reason; empty while the document is acceptable
    qint64 allowance = 0;    // bytes entity references may still add
};

thread_local ParseState* tParse = nullptr;

// Refuses the document being parsed and ends the parse at once.
void refuse(void* ctx, const QString& why)
{
    if (tParse && tParse->refusal.isEmpty())
        tParse->refusal = why;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

QString entityRefusal(const xmlChar* name, const QString& why)
{
    return QStringLiteral("entity \"%1\" not allowed: %2").arg(Q(name), why);
}

// The internal subset may declare general entities whose value is short literal text
// (characters and character references): the commonest idiom of hand-written style
// sheets, `<!ENTITY nbsp "&#160;">`. Anything an entity could pull in from elsewhere or
// multiply is refused: external and unparsed entities, parameter entities, values that
// refer to other entities or hold markup, long values.
void checkEntityDeclaration(void* ctx, const xmlChar* name, int type, const xmlChar* publicId,
                            const xmlChar* systemId, xmlChar* content)
{
    switch (type) {
    case XML_INTERNAL_GENERAL_ENTITY:
        break;
    case XML_INTERNAL_PARAMETER_ENTITY:
    case XML_EXTERNAL_PARAMETER_ENTITY:
        refuse(ctx, entityRefusal(name, QStringLiteral("parameter entities are not accepted")));
        return;
    default:
        refuse(ctx, entityRefusal(name, QStringLiteral("it refers to a file or address outside the document")));
        return;
    }
    // The value as declared, its character references already resolved: a "&" left is
    // a reference to another entity (or one resolved to "&", which would be one once
    // substituted), a "<" is markup.
    const QString value = Q(content);
    if (value.contains(QLatin1Char('&'))) {
        refuse(ctx, entityRefusal(name, QStringLiteral("its value refers to another entity")));
        return;
    }
    if (value.contains(QLatin1Char('<'))) {
        refuse(ctx, entityRefusal(name, QStringLiteral("its value holds markup")));
        return;
    }
    if (value.size() > kEntityValueLimit) {
        refuse(ctx, entityRefusal(name, QStringLiteral("its value is longer than %1 characters").arg(kEntityValueLimit)));
        return;
    }
    xmlSAX2EntityDecl(ctx, name, type, publicId, systemId, content);
}

void refuseUnparsedEntity(void* ctx, const xmlChar* name, const xmlChar*, const xmlChar*, const xmlChar*)
{
    refuse(ctx, entityRefusal(name, QStringLiteral("it refers to a file or address outside the document")));
}

// Declarations other than entities shape the tree beyond what the file holds: an
// attribute default is copied onto every element it names (a namespace default of a few
// kilobytes on a hundred thousand elements is gigabytes).
void refuseAttributeDeclaration(void* ctx, const xmlChar* element, const xmlChar* attribute, int, int,
                                const xmlChar*, xmlEnumerationPtr values)
{
    xmlFreeEnumeration(values);
    refuse(ctx, QStringLiteral("declaration not allowed: <!ATTLIST %1 %2 ...>; a document may declare only short "
                               "text entities")
                    .arg(Q(element), Q(attribute)));
}

void refuseElementDeclaration(void* ctx, const xmlChar* name, int, xmlElementContentPtr)
{
    refuse(ctx, QStringLiteral("declaration not allowed: <!ELEMENT %1 ...>; a document may declare only short "
                               "text entities")
                    .arg(Q(name)));
}

void refuseNotationDeclaration(void* ctx, const xmlChar* name, const xmlChar*, const xmlChar*)
{
    refuse(ctx, QStringLiteral("declaration not allowed: <!NOTATION %1 ...>; a document may declare only short "
                               "text entities")
                    .arg(Q(name)));
}

// An external DTD is never read (no DTD loading is asked for; this makes sure of it).
void ignoreExternalSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}

// Every reference to a declared entity: what its expansion adds is counted against the
// document's allowance, so that a short value referenced millions of times cannot make
// the tree many times larger than the file.
xmlEntityPtr expandEntity(void* ctx, const xmlChar* name)
{
    xmlEntityPtr entity = xmlSAX2GetEntity(ctx, name);
    auto* parser = static_cast<xmlParserCtxtPtr>(ctx);
    if (entity && tParse && parser->inSubset == 0 && entity->etype == XML_INTERNAL_GENERAL_ENTITY) {
        tParse->allowance -= xmlStrlen(entity->content);
        if (tParse->allowance < 0) {
            refuse(ctx, entityRefusal(name, QStringLiteral("its references expand to more text than the document holds")));
            return nullptr;
        }
    }
    return entity;
}

// A reference in text, once its entity has been found and counted: its value joins the
// text around it as characters would (libxml2's own substitution appends each one to
// the text with a scan of all that text, quadratic in a paragraph of `&nbsp;`s). Any
// other reference is to an entity the document does not declare (one an external DTD
// might have declared): refused rather than left out of the text without a word.
void expandReference(void* ctx, const xmlChar* name)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(ctx);
    xmlEntityPtr entity = xmlGetDocEntity(parser->myDoc, name);
    if (!entity || entity->etype != XML_INTERNAL_GENERAL_ENTITY) {
        refuse(ctx, entityRefusal(name, QStringLiteral("the document does not declare it")));
        return;
    }
    if (entity->content)
        xmlSAX2Characters(ctx, entity->content, xmlStrlen(entity->content));
}

xmlParserInputPtr denyExternalEntity(const char* url, const char*, xmlParserCtxtPtr)
{
    appendMessage(QStringLiteral("external resource refused: %1").arg(QString::fromUtf8(url ? url : "")));
    return nullptr;
}

void initialiseLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The counting functions are the C library's underneath: memory allocated before
        // this (a first empty document) is freed by them all the same.
        xmlMemSetup(countedFree, countedMalloc, countedRealloc, countedStrdup);
        xmlInitParser();
        xmlSetExternalEntityLoader(denyExternalEntity);
        exsltRegisterAll();
    });
    // Error hooks are per thread in libxml2.
    thread_local bool hooked = false;
    if (!hooked) {
        xmlSetGenericErrorFunc(nullptr, genericMessage);
        xmlSetStructuredErrorFunc(nullptr, structuredMessage);
        xsltSetGenericErrorFunc(nullptr, genericMessage);
        hooked = true;
    }
}

// Attribute values that refer to entities hold them as reference nodes; each value
// becomes one text, normalised as an attribute value is (a blank for every white-space
// character of an entity's value). Only documents that declare entities have any.
void expandAttributeReferences(xmlDocPtr doc)
{
    if (!doc->intSubset || !doc->intSubset->entities)
        return;
    xmlNodePtr node = doc->children;
    while (node) {
        if (node->type == XML_ELEMENT_NODE) {
            for (xmlAttrPtr attr = node->properties; attr; attr = attr->next) {
                bool refers = false;
                for (xmlNodePtr part = attr->children; part && !refers; part = part->next)
                    refers = part->type == XML_ENTITY_REF_NODE;
                if (!refers)
                    continue;
                QByteArray value;
                for (xmlNodePtr part = attr->children; part; part = part->next) {
                    if (part->type == XML_TEXT_NODE && part->content) {
                        value += reinterpret_cast<const char*>(part->content);
                    } else if (part->type == XML_ENTITY_REF_NODE) {
                        xmlEntityPtr entity = xmlGetDocEntity(doc, part->name);
                        QByteArray text = entity && entity->content ? QByteArray(reinterpret_cast<const char*>(entity->content)) : QByteArray();
                        for (char& c : text) {
                            if (c == '\t' || c == '\n' || c == '\r')
                                c = ' ';
                        }
                        value += text;
                    }
                }
                xmlNodePtr text = xmlNewDocTextLen(doc, X(value), int(value.size()));
                if (!text)
                    throw classicError(err::OutOfMemory);
                xmlFreeNodeList(attr->children);
                text->parent = reinterpret_cast<xmlNodePtr>(attr);
                attr->children = text;
                attr->last = text;
            }
            if (node->children) {
                node = node->children;
                continue;
            }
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

// libxml2 writes a namespace name back between quotes as it stands: a "<" in it (read as
// "&lt;") makes the saved file malformed, a tab or line break comes back as a blank. No
// URI holds them; a document that does is refused, so that every document we load is one
// that its own saved copy can replace.
bool namespaceNamesSaveBack(xmlNodePtr node)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next) {
            if (ns->href && std::strpbrk(reinterpret_cast<const char*>(ns->href), "<\t\n\r"))
                return false;
        }
        // Nesting is bounded by the parser's depth limit.
        if (!namespaceNamesSaveBack(node->children))
            return false;
    }
    return true;
}

// Parses without network, DTD loading or external entities. Entities the internal subset
// declares are checked as they are declared (every declaration comes before the first
// reference, and the first one refused ends the parse) and expanded as they are
// referenced: in text by the hooks above, in attribute values once the parse is done;
// any other declaration refuses the document. The reason for a refusal is left in
// `refusal`.
DocPtr parseUntrusted(ParseInput& input, const QByteArray& url, QString& refusal, xmlDictPtr dict = nullptr)
{
    initialiseLibraries();
    ParserContextPtr parser(xmlNewParserCtxt());
    if (!parser)
        return nullptr;
    if (dict) {
        xmlDictFree(parser->dict);
        parser->dict = dict;
        xmlDictReference(dict);
    }
    xmlSAXHandlerPtr sax = parser->sax;
    sax->entityDecl = checkEntityDeclaration;
    sax->unparsedEntityDecl = refuseUnparsedEntity;
    sax->attributeDecl = refuseAttributeDeclaration;
    sax->elementDecl = refuseElementDeclaration;
    sax->notationDecl = refuseNotationDeclaration;
    sax->externalSubset = ignoreExternalSubset;
    sax->getEntity = expandEntity;
    sax->reference = expandReference;

    ParseState state;
    const qint64 size = std::max<qint64>(input.size, 0);
    state.allowance = size + kEntityExpansionAllowance;
    MemoryBudget budget;
    budget.limit = kParseMemoryFactor * size + kParseMemoryFloor;
    input.budget = &budget;
    DocPtr doc;
    {
        BudgetScope inForce(budget);
        ParseState* previous = tParse;
        tParse = &state;
        doc.reset(xmlCtxtReadIO(parser.get(), &ParseInput::read, nullptr, &input,
                                url.isEmpty() ? nullptr : url.constData(), nullptr, XML_PARSE_NONET));
        tParse = previous;
    }

    if (input.tooLarge)
        state.refusal = tooLargeRefusal(input.limit);
    if (state.refusal.isEmpty() && budget.exceeded) {
        state.refusal = QStringLiteral("the document needs more than %1 of memory, more than %2 times its size")
                            .arg(sizeText(budget.limit))
                            .arg(kParseMemoryFactor);
    }
    if (state.refusal.isEmpty() && parser->hasPErefs)
        state.refusal = QStringLiteral("parameter entity references are not accepted");
    if (state.refusal.isEmpty() && doc && doc->intSubset && doc->intSubset->pentities)
        state.refusal = QStringLiteral("parameter entities are not accepted");
    if (!state.refusal.isEmpty()) {
        refusal = state.refusal;
        return nullptr;
    }
    if (!doc || !parser->wellFormed)
        return nullptr;
    expandAttributeReferences(doc.get());
    if (!namespaceNamesSaveBack(doc->children)) {
        refusal = QStringLiteral("a namespace name holds \"<\", a tab or a line break, which a saved copy cannot keep");
        return nullptr;
    }
    return doc;
}

const xmlChar kXsltNamespace[] = "http://www.w3.org/1999/XSL/Transform";

// Asked only of elements whose ancestors keep nothing (the walk below stops at the first
// that does): none of them says xml:space="preserve", so the element's own attribute
// decides alone (no DTD can give it a default: attribute declarations are refused). That
// spares a search up the tree for every element.
bool keepsWhitespace(xmlNodePtr element)
{
    if (element->ns && xmlStrEqual(element->ns->href, kXsltNamespace)
        && xmlStrEqual(element->name, BAD_CAST "text"))
        return true;
    if (!element->properties)
        return false;
    XmlCharPtr space(xmlGetNsProp(element, BAD_CAST "space", XML_XML_NAMESPACE));
    return space && xmlStrEqual(space.get(), BAD_CAST "preserve");
}

// White space is not preserved: text nodes of white space alone between elements go,
// comments and everything else stay. Starts at the document node.
void dropWhitespaceText(xmlNodePtr parent)
{
    if (parent->type == XML_ELEMENT_NODE && keepsWhitespace(parent))
        return;
    xmlNodePtr child = parent->children;
    while (child) {
        xmlNodePtr next = child->next;
        if (child->type == XML_TEXT_NODE && xmlIsBlankNode(child)) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        } else if (child->type == XML_ELEMENT_NODE) {
            dropWhitespaceText(child);
        }
        child = next;
    }
}

// Parses a file by streaming it, refused from its size alone when it is larger than the
// limit. False when the file cannot be opened; `refusal` says why a readable file was
// not accepted.
DocPtr parseFile(const QString& path, qint64 limit, QString& refusal, bool* opened, xmlDictPtr dict = nullptr)
{
    QFile file(path);
    *opened = QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
    if (!*opened)
        return nullptr;
    const qint64 size = file.size();
    if (size > limit) {
        refusal = tooLargeRefusal(limit);
        return nullptr;
    }
    ParseInput input;
    input.device = &file;
    input.size = size;
    input.limit = limit;
    return parseUntrusted(input, QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded(), refusal, dict);
}

// The most a file read by a running style sheet may hold (the transformation's limit).
thread_local qint64 tSheetFileLimit = ReadLimits::kDefaultFileSize;

// Files that a style sheet reads (xsl:import, xsl:include, document()) are read by us and
// parsed the same untrusted way; the security preferences have already allowed the path.
xmlDocPtr loadForStylesheet(const xmlChar* uri, xmlDictPtr dict, int, void*, xsltLoadType)
{
    const QString path = localPathOf(QByteArray(reinterpret_cast<const char*>(uri)));
    if (!insideReadableRoot(path)) {
        appendMessage(QStringLiteral("reading %1 refused").arg(Q(uri)));
        return nullptr;
    }
    QString refusal;
    bool opened = false;
    DocPtr doc = parseFile(path, tSheetFileLimit, refusal, &opened, dict);
    if (!opened)
        appendMessage(QStringLiteral("cannot read %1").arg(path));
    else if (!refusal.isEmpty())
        appendMessage(QStringLiteral("%1: %2").arg(path, refusal));
    return doc.release();
}

xsltSecurityPrefs* transformSecurityPrefs()
{
    static SecurityPrefsPtr prefs;
    static std::once_flag once;
    std::call_once(once, [] {
        initialiseLibraries();
        prefs.reset(xsltNewSecurityPrefs());
        if (!prefs)
            return;
        xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_READ_FILE, allowReadInsideRoot);
        xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        // Imports and includes are checked against the default preferences.
        xsltSetDefaultSecurityPrefs(prefs.get());
        xsltSetLoaderFunc(loadForStylesheet);
    });
    return prefs.get();
}

// Operation budget of one transformation (instructions, and XPath steps); far above what
// a report sheet needs, low enough that a runaway sheet ends within seconds. libxslt's
// own limits on template depth and variables stay as they are.
constexpr unsigned long kTransformOperationLimit = 50'000'000UL;

[[noreturn]] void raiseNull() { throw classicError(err::ObjectVariableNotSet); }

xmlNodePtr nodeOf(const Node& n)
{
    if (n.isNull())
        raiseNull();
    return static_cast<xmlNodePtr>(n.raw());
}

QString qualifiedName(xmlNodePtr node)
{
    const QString local = Q(node->name);
    if ((node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) && node->ns && node->ns->prefix)
        return Q(node->ns->prefix) + QLatin1Char(':') + local;
    return local;
}

// qualifiedName(node) == name, for a name in UTF-8, without building the string.
bool hasQualifiedName(xmlNodePtr node, const xmlChar* name)
{
    if ((node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) && node->ns && node->ns->prefix) {
        const int prefix = xmlStrlen(node->ns->prefix);
        return xmlStrncmp(name, node->ns->prefix, prefix) == 0 && name[prefix] == ':'
               && xmlStrEqual(name + prefix + 1, node->name);
    }
    return xmlStrEqual(name, node->name);
}

Node selectFrom(xmlDocPtr doc, xmlNodePtr context, const QString& xpath)
{
    initialiseLibraries();
    MessageLog messages;
    MessageScope scope(messages);
    XPathContextPtr ctx(xmlXPathNewContext(doc));
    if (!ctx)
        throw classicError(err::OutOfMemory);
    ctx->node = context;
    const QByteArray expr = xpath.toUtf8();
    XPathObjectPtr result(xmlXPathEvalExpression(X(expr), ctx.get()));
    if (!result) {
        throw Error(err::InvalidProcedureCall,
                    classicDescription(err::InvalidProcedureCall) + QStringLiteral(": ")
                        + (messages.isEmpty() ? QStringLiteral("invalid XPath expression ") + xpath : messages.text()));
    }
    if (result->type != XPATH_NODESET) {
        throw Error(err::InvalidProcedureCall,
                    classicDescription(err::InvalidProcedureCall)
                        + QStringLiteral(": the expression does not select nodes: ") + xpath);
    }
    xmlNodeSetPtr nodes = result->nodesetval;
    if (!nodes || nodes->nodeNr == 0)
        return Node();
    xmlXPathNodeSetSort(nodes);
    xmlNodePtr first = nodes->nodeTab[0];
    // Namespace nodes are copies owned by the result; they cannot be handed out.
    if (first->type == XML_NAMESPACE_DECL) {
        throw Error(err::InvalidProcedureCall,
                    classicDescription(err::InvalidProcedureCall)
                        + QStringLiteral(": namespace nodes cannot be selected: ") + xpath);
    }
    return Node(first);
}

QByteArray serialise(xmlDocPtr doc)
{
    xmlChar* raw = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc, &raw, &size, "UTF-8", 1);
    XmlCharPtr buffer(raw);
    if (!buffer)
        throw classicError(err::OutOfMemory);
    return QByteArray(reinterpret_cast<const char*>(buffer.get()), size);
}

int writeToFile(void* file, const char* buffer, int length)
{
    return static_cast<SaveFile*>(file)->write(buffer, length) ? length : -1;
}

// The same bytes as serialise(), written to an open file; false when a write failed.
bool serialiseTo(xmlDocPtr doc, SaveFile& file)
{
    xmlSaveCtxtPtr save = xmlSaveToIO(writeToFile, nullptr, &file, "UTF-8", XML_SAVE_FORMAT);
    if (!save)
        throw classicError(err::OutOfMemory);
    const long written = xmlSaveDoc(save, doc);
    const int closed = xmlSaveClose(save);
    return written >= 0 && closed >= 0;
}

// Elements made by createElement and not yet placed in a tree; the document frees them
// with itself. Reached from a node through its document's _private pointer.
struct UnplacedNodes {
    std::vector<xmlNodePtr> nodes;

    static UnplacedNodes* of(xmlDocPtr doc) { return doc ? static_cast<UnplacedNodes*>(doc->_private) : nullptr; }
    void placed(xmlNodePtr node) { nodes.erase(std::remove(nodes.begin(), nodes.end(), node), nodes.end()); }
    void freeAll()
    {
        for (xmlNodePtr node : nodes)
            xmlFreeNode(node);
        nodes.clear();
    }
};

// Links a node as the last child without merging adjacent text (which would free it).
void linkLastChild(xmlNodePtr parent, xmlNodePtr node)
{
    node->parent = parent;
    node->next = nullptr;
    node->prev = parent->last;
    if (parent->last)
        parent->last->next = node;
    else
        parent->children = node;
    parent->last = node;
}

// The page a transformation writes, up to its limit: a write past it fails, which ends
// the serialisation.
struct PageSink {
    QByteArray bytes;
    qint64 limit = 0;
    bool tooLarge = false;

    static int append(void* context, const char* buffer, int length)
    {
        auto* sink = static_cast<PageSink*>(context);
        if (sink->bytes.size() + qint64(length) > sink->limit) {
            sink->tooLarge = true;
            return -1;
        }
        sink->bytes.append(buffer, length);
        return length;
    }
};

// The transformation's output as xsltSaveResultToString gives it (the sheet's xsl:output,
// its encoding, nothing for a result without content), written straight into the array:
// libxslt's own way holds a growing buffer and a copy of it besides ours, three copies of
// a page that can be tens of megabytes. A page over `limit` bytes stops there, with
// `tooLarge` set.
PageSink serialiseResult(xmlDocPtr result, xsltStylesheetPtr style, qint64 limit)
{
    PageSink page;
    page.limit = limit;
    if (!result->children || (result->children->type == XML_DTD_NODE && !result->children->next))
        return page;
    const xmlChar* encoding = nullptr;
    XSLT_GET_IMPORT_PTR(encoding, style, encoding)
    xmlCharEncodingHandlerPtr encoder = nullptr;
    if (encoding) {
        encoder = xmlFindCharEncodingHandler(reinterpret_cast<const char*>(encoding));
        if (encoder && xmlStrEqual(reinterpret_cast<const xmlChar*>(encoder->name), BAD_CAST "UTF-8"))
            encoder = nullptr;
    }
    xmlOutputBufferPtr out = xmlOutputBufferCreateIO(&PageSink::append, nullptr, &page, encoder);
    if (!out)
        throw classicError(err::OutOfMemory);
    xsltSaveResultTo(out, result, style);
    xmlOutputBufferClose(out);  // flushes what is left
    return page;
}

// Whether the compiled sheet or one it imports strips white space from its source.
bool stripsSpace(xsltStylesheetPtr style)
{
    for (xsltStylesheetPtr s = style; s; s = xsltNextImport(s)) {
        if (s->stripSpaces || s->stripAll)
            return true;
    }
    return false;
}

// libxslt numbers the elements of its source for fast sorting (a negative number in the
// otherwise unused content field of each element). Once the document changes, the
// numbers would be stale and order later selections wrongly: they go when the
// transformation ends, failed or not.
class OrderCacheCleaner {
public:
    explicit OrderCacheCleaner(xmlDocPtr doc) : doc_(doc) {}
    ~OrderCacheCleaner()
    {
        if (!doc_)
            return;
        xmlNodePtr node = doc_->children;
        while (node) {
            if (node->type == XML_ELEMENT_NODE) {
                node->content = nullptr;
                if (node->children) {
                    node = node->children;
                    continue;
                }
            }
            while (node && !node->next) {
                node = node->parent;
                if (node == reinterpret_cast<xmlNodePtr>(doc_))
                    return;
            }
            if (node)
                node = node->next;
        }
    }
    OrderCacheCleaner(const OrderCacheCleaner&) = delete;
    OrderCacheCleaner& operator=(const OrderCacheCleaner&) = delete;

private:
    xmlDocPtr doc_;
};

// About how many bytes the document would take as text: the scale against which the
// memory of a transformation is measured. One walk, no allocation.
qint64 textSize(xmlDocPtr doc)
{
    qint64 size = 0;
    xmlNodePtr node = doc ? doc->children : nullptr;
    while (node) {
        switch (node->type) {
        case XML_ELEMENT_NODE:
            size += 2 * qint64(xmlStrlen(node->name)) + 5;
            for (xmlAttrPtr attr = node->properties; attr; attr = attr->next) {
                size += qint64(xmlStrlen(attr->name)) + 4;
                for (xmlNodePtr value = attr->children; value; value = value->next)
                    size += xmlStrlen(value->content);
            }
            break;
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
            size += xmlStrlen(node->content);
            break;
        default:
            break;
        }
        if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            continue;
        }
        while (node && !node->next) {
            node = node->parent;
            if (node == reinterpret_cast<xmlNodePtr>(doc))
                return size;
        }
        if (node)
            node = node->next;
    }
    return size;
}

// A transformation may take this many times the size of its source and sheet as text,
// plus a floor: the sample report sheet takes ten times (a copy of the report, the
// result tree and its text); a runaway one is stopped long before it threatens the
// machine.
constexpr qint64 kTransformMemoryFactor = 24;
constexpr qint64 kTransformMemoryFloor = qint64(64) * 1024 * 1024;

}  // namespace

// ---- Document -----------------------------------------------------------------------

struct Document::Impl {
    DocPtr doc;
    QString error;
    QString refusal;
    QString path;
    UnplacedNodes unplaced;

    Impl() { fresh(); }
    ~Impl() { release(); }

    void release()
    {
        unplaced.freeAll();
        if (doc)
            doc->_private = nullptr;
        doc.reset();
    }
    void fresh()
    {
        release();
        adopt(DocPtr(xmlNewDoc(BAD_CAST "1.0")));
    }
    // Parses a file or bytes into this document; false (an empty document, and the
    // message or the reason for a refusal kept) when they do not parse or are refused.
    template <class ParseStep>
    bool parse(ParseStep step)
    {
        DocPtr parsed;
        MessageLog log;
        {
            MessageScope scope(log);
            parsed = step(refusal);
        }
        if (!parsed) {
            error = !refusal.isEmpty() ? refusal
                    : !log.isEmpty()   ? log.text()
                                       : QStringLiteral("the document could not be parsed");
            return false;
        }
        dropWhitespaceText(reinterpret_cast<xmlNodePtr>(parsed.get()));
        adopt(std::move(parsed));
        return true;
    }
    void adopt(DocPtr d)
    {
        release();
        doc = std::move(d);
        if (!doc)
            throw classicError(err::OutOfMemory);
        doc->_private = &unplaced;
    }
};

Document::Document() : d_(std::make_unique<Impl>()) { initialiseLibraries(); }
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

bool Document::load(const QString& path, const ReadLimits& limits)
{
    d_->error.clear();
    d_->refusal.clear();
    d_->path.clear();
    d_->fresh();
    bool opened = false;
    const bool parsed = d_->parse([&](QString& refusal) { return parseFile(path, limits.fileSize, refusal, &opened); });
    if (!opened) {
        d_->error = QFileInfo(path).exists() ? QStringLiteral("cannot read %1").arg(path)
                                             : QStringLiteral("file not found: %1").arg(path);
        return false;
    }
    if (!parsed)
        return false;
    d_->path = QFileInfo(path).absoluteFilePath();
    return true;
}

bool Document::loadXml(const QByteArray& xml)
{
    d_->error.clear();
    d_->refusal.clear();
    d_->path.clear();
    d_->fresh();
    return d_->parse([&](QString& refusal) {
        ParseInput input;
        input.bytes = xml.constData();
        input.size = xml.size();
        return parseUntrusted(input, QByteArray(), refusal);
    });
}

QString Document::parseError() const { return d_->error; }

QString Document::refusal() const { return d_->refusal; }

bool Document::isEmpty() const { return xmlDocGetRootElement(d_->doc.get()) == nullptr; }

QByteArray Document::toXml() const { return serialise(d_->doc.get()); }

void Document::save(const QString& path) const
{
    SaveFile file(path);
    file.open();
    // Streamed into the file as toXml() would give it: a large report is never held
    // twice in memory. A failed write leaves the old file as it was; commit() tells why.
    if (!serialiseTo(d_->doc.get(), file) && !file.writeFailed()) {
        file.cancel();
        throw classicError(err::PathFileAccessError);
    }
    file.commit();
}

Node Document::documentElement() const
{
    xmlNodePtr root = xmlDocGetRootElement(d_->doc.get());
    return root ? Node(root) : Node();
}

Node Document::selectSingleNode(const QString& xpath) const
{
    return selectFrom(d_->doc.get(), reinterpret_cast<xmlNodePtr>(d_->doc.get()), xpath);
}

Node Document::createElement(const QString& name)
{
    const Utf8 utf8(name);
    if (name.isEmpty() || xmlValidateName(utf8.x(), 0) != 0)
        throw Error(err::InvalidProcedureCall,
                    classicDescription(err::InvalidProcedureCall) + QStringLiteral(": invalid element name ") + name);
    xmlNodePtr node = xmlNewDocNode(d_->doc.get(), nullptr, utf8.x(), nullptr);
    if (!node)
        throw classicError(err::OutOfMemory);
    d_->unplaced.nodes.push_back(node);
    return Node(node);
}

QString Document::sourcePath() const { return d_->path; }

QByteArray Document::transformNode(const Document& stylesheet, const ReadLimits& limits) const
{
    QByteArray html;
    transformNode(stylesheet, limits, [&html](QByteArray page) { html = std::move(page); });
    return html;
}

void Document::transformNode(const Document& stylesheet, const ReadLimits& limits,
                             const std::function<void(QByteArray)>& deliver) const
{
    MessageLog messages;
    auto fail = [&messages](const QString& reason) {
        QString description = classicDescription(err::InvalidProcedureCall);
        QString text = reason;
        if (!messages.isEmpty())
            text = text.isEmpty() ? messages.text() : text + QLatin1Char('\n') + messages.text();
        if (!text.isEmpty())
            description += QStringLiteral(": ") + text;
        return Error(err::InvalidProcedureCall, description);
    };
    if (stylesheet.isEmpty())
        throw fail(QStringLiteral("the style sheet document is empty"));
    if (isEmpty())
        throw fail(QStringLiteral("the document is empty"));

    xsltSecurityPrefs* prefs = transformSecurityPrefs();
    if (!prefs)
        throw classicError(err::OutOfMemory);

    std::filesystem::path root;
    if (!stylesheet.d_->path.isEmpty()) {
        std::error_code ec;
        root = std::filesystem::weakly_canonical(
            std::filesystem::path(QFileInfo(stylesheet.d_->path).absolutePath().toStdString()), ec);
        if (ec)
            root.clear();
    }
    ReadableRootScope readable(root);
    const qint64 previousFileLimit = tSheetFileLimit;
    tSheetFileLimit = limits.fileSize;
    const auto restoreFileLimit = qScopeGuard([previousFileLimit] { tSheetFileLimit = previousFileLimit; });

    MessageScope scope(messages);
    MemoryBudget budget;
    budget.limit = kTransformMemoryFactor * (textSize(d_->doc.get()) + textSize(stylesheet.d_->doc.get()))
                   + kTransformMemoryFloor;
    const QString overBudget =
        QStringLiteral("the transformation needs more than %1 of memory").arg(sizeText(budget.limit));
    PageSink page;
    {
        BudgetScope inForce(budget);

        // The style sheet takes its document over; it gets a copy, so the caller's stays.
        DocPtr sheetCopy(xmlCopyDoc(stylesheet.d_->doc.get(), 1));
        if (!sheetCopy)
            throw classicError(err::OutOfMemory);
        sheetCopy->_private = nullptr;
        StylesheetPtr style(xsltParseStylesheetDoc(sheetCopy.get()));
        if (!style)
            throw fail(messages.isEmpty() ? QStringLiteral("the style sheet could not be compiled") : QString());
        (void)sheetCopy.release();  // owned by the style sheet now
        if (style->errors != 0)
            throw fail(messages.isEmpty() ? QStringLiteral("the style sheet has errors") : QString());

        // xsl:strip-space makes libxslt unlink and free text nodes of its source, which
        // would leave the caller's handles dangling: such a sheet works on a copy. Any
        // other sheet reads this document in place (copying a large report costs as much
        // as the walk that built it); the element order libxslt caches in the nodes is
        // cleared afterwards.
        DocPtr copy;
        xmlDocPtr source = d_->doc.get();
        if (stripsSpace(style.get())) {
            copy.reset(xmlCopyDoc(d_->doc.get(), 1));
            if (!copy)
                throw classicError(err::OutOfMemory);
            copy->_private = nullptr;
            source = copy.get();
        }
        const OrderCacheCleaner cleaner(copy ? nullptr : source);

        TransformContextPtr ctxt(xsltNewTransformContext(style.get(), source));
        if (!ctxt)
            throw classicError(err::OutOfMemory);
        if (xsltSetCtxtSecurityPrefs(prefs, ctxt.get()) != 0)
            throw fail(QStringLiteral("security preferences could not be set"));
        xsltSetTransformErrorFunc(ctxt.get(), &messages, transformMessage);
        // Instructions are counted on the transform context, XPath steps on its XPath
        // context; both budgets run for the whole transformation.
        ctxt->opLimit = kTransformOperationLimit;
        if (ctxt->xpathCtxt) {
            ctxt->xpathCtxt->opLimit = kTransformOperationLimit;
            ctxt->xpathCtxt->opCount = 0;
        }

        budget.transform = ctxt.get();
        DocPtr result(xsltApplyStylesheetUser(style.get(), source, nullptr, nullptr, nullptr, ctxt.get()));
        budget.transform = nullptr;
        if (budget.exceeded)
            throw fail(overBudget);
        if (!result || ctxt->state != XSLT_STATE_OK)
            throw fail(messages.isEmpty() ? QStringLiteral("the transformation failed") : QString());

        page = serialiseResult(result.get(), style.get(), limits.fileSize);
        if (budget.exceeded)
            throw fail(overBudget);
        if (page.tooLarge)
            throw fail(QStringLiteral("the page would be larger than %1, the most that is written")
                           .arg(sizeText(limits.fileSize)));
        deliver(std::move(page.bytes));
    }  // the result, the context and the compiled sheet are freed here
}

// ---- Node ---------------------------------------------------------------------------

bool Node::isElement() const
{
    return node_ && static_cast<xmlNodePtr>(node_)->type == XML_ELEMENT_NODE;
}

QString Node::nodeName() const
{
    xmlNodePtr node = nodeOf(*this);
    switch (node->type) {
    case XML_TEXT_NODE: return QStringLiteral("#text");
    case XML_CDATA_SECTION_NODE: return QStringLiteral("#cdata-section");
    case XML_COMMENT_NODE: return QStringLiteral("#comment");
    case XML_DOCUMENT_NODE: return QStringLiteral("#document");
    case XML_DOCUMENT_FRAG_NODE: return QStringLiteral("#document-fragment");
    default: return qualifiedName(node);
    }
}

QString Node::text() const
{
    xmlNodePtr node = nodeOf(*this);
    // An element holding one text node, the usual case, is read without the copy that
    // xmlNodeGetContent makes.
    if (node->type == XML_ELEMENT_NODE && node->children && !node->children->next
        && node->children->type == XML_TEXT_NODE && node->children->content)
        return Q(node->children->content).trimmed();
    XmlCharPtr content(xmlNodeGetContent(node));
    return Q(content.get()).trimmed();
}

void Node::setText(const QString& text)
{
    xmlNodePtr node = nodeOf(*this);
    const Utf8 utf8(text);
    switch (node->type) {
    case XML_ELEMENT_NODE: {
        // The text is taken literally (no entity references), replacing all children.
        xmlNodePtr child = node->children;
        while (child) {
            xmlNodePtr next = child->next;
            xmlUnlinkNode(child);
            xmlFreeNode(child);
            child = next;
        }
        xmlNodePtr textNode = xmlNewDocTextLen(node->doc, utf8.x(), utf8.size());
        if (!textNode)
            throw classicError(err::OutOfMemory);
        xmlAddChild(node, textNode);
        break;
    }
    case XML_ATTRIBUTE_NODE: {
        auto* attr = reinterpret_cast<xmlAttrPtr>(node);
        if (!xmlSetNsProp(attr->parent, attr->ns, attr->name, utf8.x()))
            throw classicError(err::OutOfMemory);
        break;
    }
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        xmlNodeSetContentLen(node, utf8.x(), utf8.size());
        break;
    default:
        throw classicError(err::InvalidProcedureCall);
    }
}

Node Node::selectSingleNode(const QString& xpath) const
{
    xmlNodePtr node = nodeOf(*this);
    return selectFrom(node->doc, node, xpath);
}

Node Node::childElement(const QString& name) const
{
    xmlNodePtr node = nodeOf(*this);
    if (node->type != XML_ELEMENT_NODE && node->type != XML_DOCUMENT_NODE)
        return Node();
    const Utf8 wanted(name);
    for (xmlNodePtr child = node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE
            && (wanted.ascii() ? hasQualifiedName(child, wanted.x()) : qualifiedName(child) == name))
            return Node(child);
    }
    return Node();
}

QList<Node> Node::childNodes() const
{
    xmlNodePtr node = nodeOf(*this);
    QList<Node> children;
    if (node->type == XML_ENTITY_REF_NODE)
        return children;  // references are replaced by their text on load; nothing to walk
    for (xmlNodePtr child = node->children; child; child = child->next)
        children.append(Node(child));
    return children;
}

const Node& Node::asElement() const
{
    if (!nodeOf(*this) || !isElement())
        throw classicError(err::TypeMismatch);
    return *this;
}

std::optional<QString> Node::attribute(const QString& name) const
{
    xmlNodePtr node = nodeOf(*this);
    if (node->type != XML_ELEMENT_NODE)
        return std::nullopt;
    const Utf8 utf8(name);
    // xmlGetProp is xmlHasProp and a copy of the value; a value of one text node is read
    // in place.
    const xmlAttrPtr found = xmlHasProp(node, utf8.x());
    if (!found)
        return std::nullopt;
    if (found->type == XML_ATTRIBUTE_NODE && found->children && !found->children->next
        && found->children->type == XML_TEXT_NODE && found->children->content)
        return Q(found->children->content);
    XmlCharPtr value(xmlGetProp(node, utf8.x()));
    if (!value)
        return std::nullopt;
    return Q(value.get());
}

void Node::setAttribute(const QString& name, const QString& value)
{
    xmlNodePtr node = nodeOf(*this);
    const QByteArray utf8Name = name.toUtf8();
    if (node->type != XML_ELEMENT_NODE || name.isEmpty() || xmlValidateName(X(utf8Name), 0) != 0)
        throw Error(err::InvalidProcedureCall, classicDescription(err::InvalidProcedureCall) +
                                                   QStringLiteral(": cannot set the attribute \"%1\"").arg(name));
    const QByteArray utf8Value = value.toUtf8();
    if (!xmlSetProp(node, X(utf8Name), X(utf8Value)))
        throw classicError(err::OutOfMemory);
}

void Node::appendChild(const Node& child)
{
    xmlNodePtr parent = nodeOf(*this);
    xmlNodePtr node = nodeOf(child);
    auto refuse = [](const QString& why) {
        return Error(err::InvalidProcedureCall,
                     classicDescription(err::InvalidProcedureCall) + QStringLiteral(": ") + why);
    };
    if (parent->type != XML_ELEMENT_NODE && parent->type != XML_DOCUMENT_NODE)
        throw refuse(QStringLiteral("this node cannot have children"));
    if (node->type == XML_ATTRIBUTE_NODE || node->type == XML_DOCUMENT_NODE || node->type == XML_NAMESPACE_DECL)
        throw refuse(QStringLiteral("this node cannot be a child"));
    if (node->doc != parent->doc)
        throw refuse(QStringLiteral("the node belongs to another document"));
    for (xmlNodePtr up = parent; up; up = up->parent) {
        if (up == node)
            throw refuse(QStringLiteral("a node cannot be placed inside itself"));
    }
    if (parent->type == XML_DOCUMENT_NODE && node->type == XML_ELEMENT_NODE
        && xmlDocGetRootElement(parent->doc) != nullptr)
        throw refuse(QStringLiteral("the document already has a document element"));
    xmlUnlinkNode(node);
    if (UnplacedNodes* unplaced = UnplacedNodes::of(node->doc))
        unplaced->placed(node);
    linkLastChild(parent, node);
}

}  // namespace qx::xml
