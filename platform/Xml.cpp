#include "Xml.h"

#include "Error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <libexslt/exslt.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/uri.h>
#include <libxml/xmlerror.h>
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
#include <climits>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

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

// The collector of the operation running on this thread (nullptr: messages dropped).
thread_local QString* tMessages = nullptr;
// A generic message that has not reached its line end yet.
thread_local QString tPending;

void appendMessage(const QString& message)
{
    if (!tMessages)
        return;
    const QString line = message.trimmed();
    if (line.isEmpty())
        return;
    if (!tMessages->isEmpty())
        tMessages->append(QLatin1Char('\n'));
    tMessages->append(line);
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
    tPending += QString::fromUtf8(buffer);
    if (tPending.endsWith(QLatin1Char('\n'))) {
        appendMessage(tPending);
        tPending.clear();
    }
}

void structuredMessage(void*, xmlErrorPtr error)
{
    if (!error || !error->message)
        return;
    QString text = QString::fromUtf8(error->message).trimmed();
    if (error->line > 0)
        text = QStringLiteral("line %1: %2").arg(error->line).arg(text);
    appendMessage(text);
}

void transformMessage(void* ctx, const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    auto* sink = static_cast<QString*>(ctx);
    QString* previous = tMessages;
    tMessages = sink;
    appendMessage(QString::fromUtf8(buffer));
    tMessages = previous;
}

// Collects messages for the lifetime of one operation.
class MessageScope {
public:
    explicit MessageScope(QString& sink) : previous_(tMessages) { tMessages = &sink; }
    ~MessageScope()
    {
        appendMessage(tPending);
        tPending.clear();
        tMessages = previous_;
    }
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;

private:
    QString* previous_;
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

struct ParseGuard {
    bool entityDeclared = false;
};

void refuseEntityDeclaration(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(ctx);
    if (auto* guard = static_cast<ParseGuard*>(parser->_private))
        guard->entityDeclared = true;
    xmlStopParser(parser);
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

// Parses from memory without network, DTD loading or entity substitution, and refuses a
// document that declares entities at all (entity expansion has no limit to rely on).
DocPtr parseUntrusted(const QByteArray& bytes, const QByteArray& url, xmlDictPtr dict = nullptr)
{
    initialiseLibraries();
    if (bytes.size() > INT_MAX)
        return nullptr;
    ParserContextPtr parser(xmlNewParserCtxt());
    if (!parser)
        return nullptr;
    if (dict) {
        xmlDictFree(parser->dict);
        parser->dict = dict;
        xmlDictReference(dict);
    }
    ParseGuard guard;
    parser->_private = &guard;
    parser->sax->entityDecl = refuseEntityDeclaration;
    DocPtr doc(xmlCtxtReadMemory(parser.get(), bytes.constData(), int(bytes.size()),
                                 url.isEmpty() ? nullptr : url.constData(), nullptr, XML_PARSE_NONET));
    if (guard.entityDeclared) {
        appendMessage(QStringLiteral("documents that declare entities are not accepted"));
        return nullptr;
    }
    if (!doc || !parser->wellFormed)
        return nullptr;
    if (doc->intSubset && (doc->intSubset->entities || doc->intSubset->pentities)) {
        appendMessage(QStringLiteral("documents that declare entities are not accepted"));
        return nullptr;
    }
    if (!namespaceNamesSaveBack(doc->children)) {
        appendMessage(QStringLiteral("a namespace name holds \"<\", a tab or a line break, which a saved copy cannot keep"));
        return nullptr;
    }
    return doc;
}

const xmlChar kXsltNamespace[] = "http://www.w3.org/1999/XSL/Transform";

// Asked only of elements whose ancestors keep nothing (the walk below stops at the first
// that does): none of them says xml:space="preserve", so the element's own attribute, or
// its DTD default, decides alone. That spares a search up the tree for every element.
bool keepsWhitespace(xmlNodePtr element)
{
    if (element->ns && xmlStrEqual(element->ns->href, kXsltNamespace)
        && xmlStrEqual(element->name, BAD_CAST "text"))
        return true;
    if (!element->properties && !(element->doc && (element->doc->intSubset || element->doc->extSubset)))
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

QByteArray readFileBytes(const QString& path, bool* ok)
{
    QFile file(path);
    *ok = false;
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    *ok = file.error() == QFileDevice::NoError;
    return bytes;
}

// Files that a style sheet reads (xsl:import, xsl:include, document()) are read by us and
// parsed the same untrusted way; the security preferences have already allowed the path.
xmlDocPtr loadForStylesheet(const xmlChar* uri, xmlDictPtr dict, int, void*, xsltLoadType)
{
    const QString path = localPathOf(QByteArray(reinterpret_cast<const char*>(uri)));
    if (!insideReadableRoot(path)) {
        appendMessage(QStringLiteral("reading %1 refused").arg(Q(uri)));
        return nullptr;
    }
    bool ok = false;
    const QByteArray bytes = readFileBytes(path, &ok);
    if (!ok) {
        appendMessage(QStringLiteral("cannot read %1").arg(path));
        return nullptr;
    }
    return parseUntrusted(bytes, QUrl::fromLocalFile(path).toEncoded(), dict).release();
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
    QString messages;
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
                        + (messages.isEmpty() ? QStringLiteral("invalid XPath expression ") + xpath : messages));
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

int writeToDevice(void* device, const char* buffer, int length)
{
    return static_cast<QIODevice*>(device)->write(buffer, length) == length ? length : -1;
}

// The same bytes as serialise(), written to an open device; false when a write failed.
bool serialiseTo(xmlDocPtr doc, QIODevice& device)
{
    xmlSaveCtxtPtr save = xmlSaveToIO(writeToDevice, nullptr, &device, "UTF-8", XML_SAVE_FORMAT);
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

int appendToByteArray(void* bytes, const char* buffer, int length)
{
    static_cast<QByteArray*>(bytes)->append(buffer, length);
    return length;
}

// The transformation's output as xsltSaveResultToString gives it (the sheet's xsl:output,
// its encoding, nothing for a result without content), written straight into the array:
// libxslt's own way holds a growing buffer and a copy of it besides ours, three copies of
// a page that can be tens of megabytes.
QByteArray serialiseResult(xmlDocPtr result, xsltStylesheetPtr style)
{
    QByteArray bytes;
    if (!result->children || (result->children->type == XML_DTD_NODE && !result->children->next))
        return bytes;
    const xmlChar* encoding = nullptr;
    XSLT_GET_IMPORT_PTR(encoding, style, encoding)
    xmlCharEncodingHandlerPtr encoder = nullptr;
    if (encoding) {
        encoder = xmlFindCharEncodingHandler(reinterpret_cast<const char*>(encoding));
        if (encoder && xmlStrEqual(reinterpret_cast<const xmlChar*>(encoder->name), BAD_CAST "UTF-8"))
            encoder = nullptr;
    }
    xmlOutputBufferPtr out = xmlOutputBufferCreateIO(appendToByteArray, nullptr, &bytes, encoder);
    if (!out)
        throw classicError(err::OutOfMemory);
    xsltSaveResultTo(out, result, style);
    xmlOutputBufferClose(out);  // flushes what is left
    return bytes;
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

// libxslt's messages as one readable description: repeated context lines and its
// template/variable stack dumps left out, the length bounded.
QString condenseMessages(const QString& messages)
{
    QStringList kept;
    for (const QString& raw : messages.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line == QLatin1String("Templates:")
            || line == QLatin1String("Variables:") || line.startsWith(QLatin1String("You can adjust"))
            || kept.contains(line))
            continue;
        kept.append(line);
    }
    QString text = kept.join(QLatin1Char('\n'));
    constexpr qsizetype kMax = 1000;
    if (text.size() > kMax)
        text = text.left(kMax) + QStringLiteral("...");
    return text;
}

}  // namespace

// ---- Document -----------------------------------------------------------------------

struct Document::Impl {
    DocPtr doc;
    QString error;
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
    // Parses untrusted bytes into this document; false (an empty document and the
    // message kept) when they do not parse.
    bool parse(const QByteArray& bytes, const QByteArray& baseUrl)
    {
        DocPtr parsed;
        {
            MessageScope scope(error);
            parsed = parseUntrusted(bytes, baseUrl);
        }
        if (!parsed) {
            if (error.isEmpty())
                error = QStringLiteral("the document could not be parsed");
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

bool Document::load(const QString& path)
{
    d_->error.clear();
    d_->path.clear();
    d_->fresh();
    bool ok = false;
    const QByteArray bytes = readFileBytes(path, &ok);
    if (!ok) {
        d_->error = QFileInfo(path).exists() ? QStringLiteral("cannot read %1").arg(path)
                                             : QStringLiteral("file not found: %1").arg(path);
        return false;
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!d_->parse(bytes, QUrl::fromLocalFile(absolute).toEncoded()))
        return false;
    d_->path = absolute;
    return true;
}

bool Document::loadXml(const QByteArray& xml)
{
    d_->error.clear();
    d_->path.clear();
    d_->fresh();
    return d_->parse(xml, QByteArray());
}

QString Document::parseError() const { return d_->error; }

bool Document::isEmpty() const { return xmlDocGetRootElement(d_->doc.get()) == nullptr; }

QByteArray Document::toXml() const { return serialise(d_->doc.get()); }

void Document::save(const QString& path) const
{
    const QFileInfo info(path);
    const QFileInfo folder(info.absolutePath());
    if (path.isEmpty() || !folder.isDir())
        throw classicError(err::PathNotFound);
    if (info.isDir())
        throw classicError(err::PathFileAccessError);
    if (info.exists() && !info.isWritable())
        throw classicError(err::PermissionDenied);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw classicError(folder.isWritable() ? err::PathFileAccessError : err::PermissionDenied);
    // Streamed into the file as toXml() would give it: a large report is never held
    // twice in memory.
    if (!serialiseTo(d_->doc.get(), file)) {
        file.cancelWriting();
        throw classicError(err::PathFileAccessError);
    }
    if (!file.commit())
        throw classicError(err::PathFileAccessError);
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

QByteArray Document::transformNode(const Document& stylesheet) const
{
    auto fail = [](const QString& message) {
        QString description = classicDescription(err::InvalidProcedureCall);
        const QString condensed = condenseMessages(message);
        if (!condensed.isEmpty())
            description += QStringLiteral(": ") + condensed;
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

    QString messages;
    MessageScope scope(messages);

    // The style sheet takes its document over; it gets a copy, so the caller's stays.
    DocPtr sheetCopy(xmlCopyDoc(stylesheet.d_->doc.get(), 1));
    if (!sheetCopy)
        throw classicError(err::OutOfMemory);
    sheetCopy->_private = nullptr;
    StylesheetPtr style(xsltParseStylesheetDoc(sheetCopy.get()));
    if (!style)
        throw fail(messages.isEmpty() ? QStringLiteral("the style sheet could not be compiled") : messages);
    (void)sheetCopy.release();  // owned by the style sheet now
    if (style->errors != 0)
        throw fail(messages.isEmpty() ? QStringLiteral("the style sheet has errors") : messages);

    // xsl:strip-space makes libxslt unlink and free text nodes of its source, which would
    // leave the caller's handles dangling: such a sheet works on a copy. Any other sheet
    // reads this document in place (copying a large report costs as much as the walk
    // that built it); the element order libxslt caches in the nodes is cleared afterwards.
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

    DocPtr result(xsltApplyStylesheetUser(style.get(), source, nullptr, nullptr, nullptr, ctxt.get()));
    if (!result || ctxt->state != XSLT_STATE_OK)
        throw fail(messages.isEmpty() ? QStringLiteral("the transformation failed") : messages);

    return serialiseResult(result.get(), style.get());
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
        return children;  // entity declarations are refused on load; nothing to walk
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
