// The document's nodes: names, text, attributes, XPath selection and placing nodes in
// the tree.

#include "Xml_p.h"

#include <libxml/xpathInternals.h>

namespace qx::xml {

namespace detail {

namespace {

// An element or attribute in a prefixed namespace reads as prefix:local, for example prefix a and
// local item give a:item; a default namespace or any other node type gives the local name alone.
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
    // Compares the prefix bytes, then a colon right after them, then the local name: for a:item
    // the prefix has length 1, name[1] must be ':', and item is compared with node->name.
    if ((node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) && node->ns && node->ns->prefix) {
        const int prefix = xmlStrlen(node->ns->prefix);
        return xmlStrncmp(name, node->ns->prefix, prefix) == 0 && name[prefix] == ':'
            && xmlStrEqual(name + prefix + 1, node->name);
    }
    return xmlStrEqual(name, node->name);
}

// Links a node as the last child without merging adjacent text (which would free it).
void linkLastChild(xmlNodePtr parent, xmlNodePtr node)
{
    // The node must already be unlinked and in the parent's document; unlike xmlAddChild this
    // never merges it into a neighbouring text node.
    node->parent = parent;
    node->next = nullptr;
    node->prev = parent->last;
    if (parent->last)
        parent->last->next = node;
    else
        parent->children = node;
    parent->last = node;
}

// A node operation refused for what the nodes are.
Error refuse(const QString& why)
{
    // Returns the error rather than throwing it, so that each caller writes throw refuse(...).
    return errorBecause(err::InvalidProcedureCall, why);
}

}  // namespace

[[noreturn]] void raiseNull()
{
    throw classicError(err::ObjectVariableNotSet);
}

// Runs at most once per staleness: the flag is cleared first, then every element's content field,
// which libxml2's node comparison reads as an order number when set, is emptied so that the sort
// below falls back to walking the tree.
void clearStaleOrderNumbers(xmlDocPtr doc)
{
    DocumentState* state = DocumentState::of(doc);
    if (!state || !state->orderNumbersStale)
        return;
    state->orderNumbersStale = false;
    forEachNode(doc, [](xmlNodePtr node) {
        if (node->type == XML_ELEMENT_NODE)
            node->content = nullptr;
    });
}

// Installs this thread's message hooks and clears stale order numbers before evaluating, so that
// errors land in the local log and the sort is right. A failed parse is refused with the collected
// messages; a non-node result such as count(x) is refused; an empty set gives a null Node.
Node selectFrom(xmlDocPtr doc, xmlNodePtr context, const QString& xpath)
{
    initialiseLibraries();
    clearStaleOrderNumbers(doc);
    MessageLog messages;
    MessageScope scope(messages);
    XPathContextPtr ctx(xmlXPathNewContext(doc));
    if (!ctx)
        throw classicError(err::OutOfMemory);
    ctx->node = context;
    const QByteArray expr = xpath.toUtf8();
    XPathObjectPtr result(xmlXPathEvalExpression(X(expr), ctx.get()));
    if (!result)
        throw refuse(messages.isEmpty() ? QStringLiteral("invalid XPath expression ") + xpath : messages.text());
    if (result->type != XPATH_NODESET)
        throw refuse(QStringLiteral("the expression does not select nodes: ") + xpath);
    xmlNodeSetPtr nodes = result->nodesetval;
    if (!nodes || nodes->nodeNr == 0)
        return Node();
    // Sorting puts the set in document order, so the node returned is the first in the document,
    // not the first the evaluation produced.
    xmlXPathNodeSetSort(nodes);
    xmlNodePtr first = nodes->nodeTab[0];
    // Namespace nodes are copies owned by the result; they cannot be handed out.
    if (first->type == XML_NAMESPACE_DECL)
        throw refuse(QStringLiteral("namespace nodes cannot be selected: ") + xpath);
    return Node(first);
}

}  // namespace detail

using namespace detail;

// Tests the handle directly, so a null Node gives false here instead of going through nodeOf.
bool Node::isElement() const
{
    return node_ && node_->type == XML_ELEMENT_NODE;
}

QString Node::nodeName() const
{
    xmlNodePtr node = nodeOf(*this);
    // Node kinds not listed, such as attributes, entity references and processing instructions,
    // report their own name, prefixed where qualifiedName applies.
    switch (node->type) {
    case XML_TEXT_NODE: return QStringLiteral("#text");
    case XML_CDATA_SECTION_NODE: return QStringLiteral("#cdata-section");
    case XML_COMMENT_NODE: return QStringLiteral("#comment");
    case XML_DOCUMENT_NODE: return QStringLiteral("#document");
    case XML_DOCUMENT_FRAG_NODE: return QStringLiteral("#document-fragment");
    default: return qualifiedName(node);
    }
}

// Both paths trim the result; the full path concatenates the text of every descendant.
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
        // The value is set through the owning element under the same namespace and name, which
        // replaces the attribute's current value.
        auto* attr = reinterpret_cast<xmlAttrPtr>(node);
        if (!xmlSetNsProp(attr->parent, attr->ns, attr->name, utf8.x()))
            throw classicError(err::OutOfMemory);
        break;
    }
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: xmlNodeSetContentLen(node, utf8.x(), utf8.size()); break;
    // Document, fragment and entity reference nodes, among others, have no settable text.
    default: throw classicError(err::InvalidProcedureCall);
    }
}

Node Node::selectSingleNode(const QString& xpath) const
{
    xmlNodePtr node = nodeOf(*this);
    // The node itself is the context, so relative paths start here.
    return selectFrom(node->doc, node, xpath);
}

// Looks only at direct children and returns the first match; a node that cannot have element
// children gives a null Node rather than an error. An ASCII name is compared in place as bytes;
// any other name goes through the built qualified name.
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

// Every kind of child is listed, text and comments included, in tree order.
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

// Throws TypeMismatch for a null handle or a non-element, and otherwise hands back this same Node.
const Node& Node::asElement() const
{
    if (!nodeOf(*this) || !isElement())
        throw classicError(err::TypeMismatch);
    return *this;
}

// Gives nullopt for a non-element or an absent attribute. xmlHasProp can also find a default
// declared in the DTD, which is why the in-place read is limited to a real attribute node, and
// anything else falls back to the copied value.
std::optional<QString> Node::attribute(const QString& name) const
{
    xmlNodePtr node = nodeOf(*this);
    if (node->type != XML_ELEMENT_NODE)
        return std::nullopt;
    const Utf8 utf8(name);
    // xmlGetProp is xmlHasProp and a copy of the value; a value of one text node is read
    // in place.
    const xmlAttr* found = xmlHasProp(node, utf8.x());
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
    // An empty name, a name that is not an XML name, or a non-element owner is refused before
    // anything changes.
    if (node->type != XML_ELEMENT_NODE || name.isEmpty() || xmlValidateName(X(utf8Name), 0) != 0)
        throw refuse(QStringLiteral("cannot set the attribute \"%1\"").arg(name));
    const QByteArray utf8Value = value.toUtf8();
    // xmlSetProp replaces the value of an attribute of that name already present.
    if (!xmlSetProp(node, X(utf8Name), X(utf8Value)))
        throw classicError(err::OutOfMemory);
}

void detail::requireElementName(const QString& name, const Utf8& utf8)
{
    if (name.isEmpty() || xmlValidateName(utf8.x(), 0) != 0)
        throw refuse(QStringLiteral("invalid element name ") + name);
}

// Checks run before anything changes: the parent's kind, the child's kind, the same document, no
// cycle, and at most one document element. Only then is the node unlinked from wherever it was, so
// appending moves a node; appending a node to its own parent moves it to the end.
void Node::appendChild(const Node& child)
{
    xmlNodePtr parent = nodeOf(*this);
    xmlNodePtr node = nodeOf(child);
    if (parent->type != XML_ELEMENT_NODE && parent->type != XML_DOCUMENT_NODE)
        throw refuse(QStringLiteral("this node cannot have children"));
    if (node->type == XML_ATTRIBUTE_NODE || node->type == XML_DOCUMENT_NODE || node->type == XML_NAMESPACE_DECL)
        throw refuse(QStringLiteral("this node cannot be a child"));
    if (node->doc != parent->doc)
        throw refuse(QStringLiteral("the node belongs to another document"));
    // The walk starts at the parent itself, so appending a node to itself is refused as well as
    // appending it to any of its descendants.
    for (xmlNodePtr up = parent; up; up = up->parent) {
        if (up == node)
            throw refuse(QStringLiteral("a node cannot be placed inside itself"));
    }
    // Only a second element is refused at the document level; other nodes, such as comments, may
    // still be added there.
    if (parent->type == XML_DOCUMENT_NODE && node->type == XML_ELEMENT_NODE
        && xmlDocGetRootElement(parent->doc) != nullptr)
        throw refuse(QStringLiteral("the document already has a document element"));
    xmlUnlinkNode(node);
    if (DocumentState* state = DocumentState::of(node->doc))
        state->placed(node);
    linkLastChild(parent, node);
}

// Builds the element with a single text child before linking it, so a name that is not an XML name
// is refused and nothing is added. Only element parents are accepted, not the document node.
Node Node::appendTextElement(const QString& name, const QString& text)
{
    xmlNodePtr parent = nodeOf(*this);
    if (parent->type != XML_ELEMENT_NODE)
        throw refuse(QStringLiteral("this node cannot have children"));
    const Utf8 utf8Name(name);
    requireElementName(name, utf8Name);
    NodePtr element(xmlNewDocNode(parent->doc, nullptr, utf8Name.x(), nullptr));
    const Utf8 utf8Text(text);
    // If the element could not be made, no text node is attempted and the same OutOfMemory is
    // thrown; the NodePtr frees an element made before a failure.
    xmlNodePtr textNode = element ? xmlNewDocTextLen(parent->doc, utf8Text.x(), utf8Text.size()) : nullptr;
    if (!textNode)
        throw classicError(err::OutOfMemory);
    linkLastChild(element.get(), textNode);
    // Ownership passes to the tree only after every allocation has succeeded.
    xmlNodePtr added = element.release();
    linkLastChild(parent, added);
    return Node(added);
}

}  // namespace qx::xml
