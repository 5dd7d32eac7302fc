// Parsing untrusted bytes: every file and every byte array is parsed without network,
// DTD loading or external entities, within a memory budget, and refused for what it
// declares beyond short text entities.

#include "Xml_p.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parserInternals.h>
#include <libxml/valid.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qx::xml::detail {

namespace {

// The longest entity value accepted, in characters: room for any named character or a
// short phrase, too little to blow a document up.
constexpr qsizetype kEntityValueLimit = 256;
// What entity references may add to a document, beyond its own size, in bytes.
constexpr qint64 kEntityExpansionAllowance = 64 * 1024;

// Where libxml2 reads a document from: bytes in memory, read in place (libxml2's own
// memory input would copy them first). Every piece asked for is also where the parse's
// memory budget is looked at: a parse over budget ends there.
struct ParseInput {
    const char* bytes = nullptr;
    qint64 size = 0;  // the scale of the document's allowances
    qint64 offset = 0;
    const MemoryBudget* budget = nullptr;

    static int read(void* context, char* buffer, int length)
    {
        auto* in = static_cast<ParseInput*>(context);
        if (in->budget && in->budget->exceeded)
            return -1;
        const qint64 n = std::min<qint64>(length, in->size - in->offset);
        std::memcpy(buffer, in->bytes + in->offset, size_t(n));
        in->offset += n;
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
    QString refusal;       // the first reason; empty while the document is acceptable
    qint64 allowance = 0;  // bytes entity references may still add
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
void checkEntityDeclaration(void* ctx, const xmlChar* name, int type, const xmlChar* publicId, const xmlChar* systemId,
                            xmlChar* content)
{
    switch (type) {
    case XML_INTERNAL_GENERAL_ENTITY: break;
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
        refuse(ctx,
               entityRefusal(name, QStringLiteral("its value is longer than %1 characters").arg(kEntityValueLimit)));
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
void refuseAttributeDeclaration(void* ctx, const xmlChar* element, const xmlChar* attribute, int, int, const xmlChar*,
                                xmlEnumerationPtr values)
{
    xmlFreeEnumeration(values);
    refuse(ctx,
           QStringLiteral("declaration not allowed: <!ATTLIST %1 %2 ...>; a document may declare only short "
                          "text entities")
               .arg(Q(element), Q(attribute)));
}

void refuseElementDeclaration(void* ctx, const xmlChar* name, int, xmlElementContentPtr)
{
    refuse(ctx,
           QStringLiteral("declaration not allowed: <!ELEMENT %1 ...>; a document may declare only short "
                          "text entities")
               .arg(Q(name)));
}

void refuseNotationDeclaration(void* ctx, const xmlChar* name, const xmlChar*, const xmlChar*)
{
    refuse(ctx,
           QStringLiteral("declaration not allowed: <!NOTATION %1 ...>; a document may declare only short "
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
            refuse(ctx,
                   entityRefusal(name, QStringLiteral("its references expand to more text than the document holds")));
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

// becomes one text, normalised as an attribute value is (a blank for every white-space
// character of an entity's value). Only documents that declare entities have any.
void expandAttributeReferences(xmlDocPtr doc)
{
    if (!doc->intSubset || !doc->intSubset->entities)
        return;
    forEachNode(doc, [doc](xmlNodePtr node) {
        if (node->type != XML_ELEMENT_NODE)
            return;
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
                    QByteArray text = entity && entity->content
                        ? QByteArray(reinterpret_cast<const char*>(entity->content))
                        : QByteArray();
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
    });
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
DocPtr parseUntrusted(ParseInput& input, const QByteArray& url, QString& refusal, xmlDictPtr dict = nullptr,
                      const char* encoding = nullptr)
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
        const ThreadLocalScope parsing(tParse, &state);
        // An encoding of our choosing is the one read, whatever the declaration names.
        doc.reset(xmlCtxtReadIO(parser.get(), &ParseInput::read, nullptr, &input,
                                url.isEmpty() ? nullptr : url.constData(), encoding,
                                XML_PARSE_NONET | (encoding ? XML_PARSE_IGNORE_ENC : 0)));
    }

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
    if (element->ns && xmlStrEqual(element->ns->href, kXsltNamespace) && xmlStrEqual(element->name, literal("text")))
        return true;
    if (!element->properties)
        return false;
    XmlCharPtr space(xmlGetNsProp(element, literal("space"), XML_XML_NAMESPACE));
    return space && xmlStrEqual(space.get(), literal("preserve"));
}

}  // namespace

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

xmlParserInputPtr denyExternalEntity(const char* url, const char*, xmlParserCtxtPtr)
{
    appendMessage(QStringLiteral("external resource refused: %1").arg(QString::fromUtf8(url ? url : "")));
    return nullptr;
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
// The whole of a regular file, never more than `limit` bytes of it. A read that fails
// leaves `readFailed` set: the file is there, but cannot be read now.
struct FileBytes {
    bool opened = false;
    bool tooLarge = false;
    bool readFailed = false;
    QByteArray bytes;
};

FileBytes readRegularFile(const QString& path, qint64 limit)
{
    FileBytes file;
    // O_NONBLOCK: a pipe or device in place of the file must not hang the open; a regular
    // file reads as without it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return file;
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return file;
    file.opened = true;
    if (st.st_size > limit) {
        file.tooLarge = true;
        return file;
    }
    // A byte past the size it has, so that its end comes with the first read; a file that
    // grew meanwhile is read on, up to its limit.
    file.bytes.resize(qsizetype(st.st_size) + 1);
    qint64 used = 0;
    for (;;) {
        if (used == file.bytes.size()) {
            if (used > limit) {
                file.tooLarge = true;
                return file;
            }
            file.bytes.resize(qsizetype(std::min(std::max<qint64>(used * 2, 4096), limit + 1)));
        }
        const ssize_t n = ::read(fd, file.bytes.data() + used, size_t(file.bytes.size() - used));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            file.readFailed = true;
            return file;
        }
        if (n == 0)
            break;
        used += n;
    }
    file.bytes.truncate(qsizetype(used));
    return file;
}

DocPtr parseFile(const QString& path, qint64 limit, QString& refusal, bool* opened, xmlDictPtr dict, FileForm* form)
{
    FileBytes file = readRegularFile(path, limit);
    // A read that failed halfway is the file's, not its text's: whatever was read of it is
    // no document.
    *opened = file.opened && !file.readFailed;
    if (!*opened)
        return nullptr;
    if (file.tooLarge) {
        refusal = tooLargeRefusal(limit);
        return nullptr;
    }
    const FileForm read = FileForm::of(file.bytes);
    if (form)
        *form = read;
    ParseInput input;
    input.bytes = file.bytes.constData();
    input.size = file.bytes.size();
    DocPtr doc = parseUntrusted(input, QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded(), refusal,
                                dict, read.readAs());
    if (!doc && form && refusal.isEmpty() && read.label.isEmpty() && read.byteOrderMark.isEmpty() && read.unit == 1) {
        // Bytes that are no UTF-8 become U+FFFD and do not come back.
        form->undeclaredNotUtf8 = QString::fromUtf8(file.bytes).toUtf8() != file.bytes;
    }
    return doc;
}

DocPtr parseBytes(const QByteArray& xml, QString& refusal)
{
    ParseInput input;
    input.bytes = xml.constData();
    input.size = xml.size();
    return parseUntrusted(input, QByteArray(), refusal);
}

}  // namespace qx::xml::detail
