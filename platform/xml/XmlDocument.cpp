// The document: loading, its state, and what is reached from its root.

#include "Xml_p.h"

#include "platform/StringTable.h"

#include <QFileInfo>

#include <libxml/valid.h>

namespace qx::xml {

using namespace detail;

namespace {

// What a file in a Windows code page without an encoding declaration is to be given.
constexpr int kUndeclaredEncoding = 3010;

}  // namespace

// Starts with an empty document so that a Document can be read and built on before anything is
// loaded.
Document::Impl::Impl()
{
    fresh();
}

Document::Impl::~Impl()
{
    release();
}

// Frees the nodes the document state holds before the tree itself, and unhooks the state from the
// tree so that nothing still holding the tree finds it.
void Document::Impl::release()
{
    state.freeAll();
    if (doc)
        doc->_private = nullptr;
    doc.reset();
}

// Replaces whatever is held with an empty version 1.0 document; adopt throws OutOfMemory if
// libxml2 could not make one.
void Document::Impl::fresh()
{
    release();
    adopt(DocPtr(xmlNewDoc(literal("1.0"))));
}

// Runs one parse with this thread's library messages collected into a local log, and adopts the
// result only on success, so a failed parse leaves the current document in place.
template <class ParseStep>
bool Document::Impl::parse(ParseStep step)
{
    DocPtr parsed;
    MessageLog log;
    {
        MessageScope scope(log);
        parsed = step(refusal);
    }
    if (!parsed) {
        // The refusal the step itself set is preferred, then the parser's collected messages, then
        // a fixed text.
        error = !refusal.isEmpty() ? refusal
            : !log.isEmpty()       ? log.text()
                                   : QStringLiteral("the document could not be parsed");
        return false;
    }
    dropWhitespaceText(reinterpret_cast<xmlNodePtr>(parsed.get()));
    adopt(std::move(parsed));
    return true;
}

void Document::Impl::adopt(DocPtr d)
{
    release();
    doc = std::move(d);
    if (!doc)
        throw classicError(err::OutOfMemory);
    // The tree points back at the state so that DocumentState::of finds it from any of its nodes.
    doc->_private = &state;
}

Document::Document() : d_(std::make_unique<Impl>())
{
    initialiseLibraries();
}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

bool Document::load(const QString& path, const ReadLimits& limits)
{
    d_->error.clear();
    d_->refusal.clear();
    d_->readFailed = false;
    d_->path.clear();
    // Everything is reset before parsing, so a failed load leaves an empty document, no source
    // path and a default file form.
    d_->fresh();
    d_->form = {};
    bool opened = false;
    FileForm form;
    const bool parsed =
        d_->parse([&](QString& refusal) { return parseFile(path, limits.fileSize, refusal, &opened, nullptr, &form); });
    if (!opened) {
        // Said of the file, which whoever shows the message names.
        const QFileInfo info(path);
        d_->error = !info.exists() ? QStringLiteral("file not found")
            : !info.isReadable()   ? QStringLiteral("permission denied")
                                   : QStringLiteral("the file cannot be read");
        // True only for a regular, readable file that still could not be opened for parsing,
        // unlike a missing file or one without read permission.
        d_->readFailed = info.isFile() && info.isReadable();
        return false;
    }
    if (!parsed) {
        // The parser says where the first byte it cannot read lies; what to do about it
        // comes first.
        if (form.undeclaredNotUtf8)
            d_->error = LoadResString(kUndeclaredEncoding) + QLatin1Char('\n') + d_->error;
        return false;
    }
    // The path and form are recorded only once the parse succeeded.
    d_->path = QFileInfo(path).absoluteFilePath();
    d_->form = form;
    return true;
}

bool Document::loadXml(const QByteArray& xml)
{
    d_->error.clear();
    d_->refusal.clear();
    d_->path.clear();
    d_->form = {};
    d_->fresh();
    return d_->parse([&](QString& refusal) { return parseBytes(xml, refusal); });
}

QString Document::parseError() const
{
    return d_->error;
}

QString Document::refusal() const
{
    return d_->refusal;
}

bool Document::readFailed() const
{
    return d_->readFailed;
}

bool Document::isEmpty() const
{
    return xmlDocGetRootElement(d_->doc.get()) == nullptr;
}

Node Document::documentElement() const
{
    xmlNodePtr root = xmlDocGetRootElement(d_->doc.get());
    return root ? Node(root) : Node();
}

Node Document::selectSingleNode(const QString& xpath) const
{
    // The document node itself is the context, so the expression is evaluated from the top of the
    // tree.
    return selectFrom(d_->doc.get(), reinterpret_cast<xmlNodePtr>(d_->doc.get()), xpath);
}

// The new element is linked nowhere; it is kept in the document state's node list until
// appendChild places it and reports it to the state.
Node Document::createElement(const QString& name)
{
    const Utf8 utf8(name);
    requireElementName(name, utf8);
    NodePtr node(xmlNewDocNode(d_->doc.get(), nullptr, utf8.x(), nullptr));
    if (!node)
        throw classicError(err::OutOfMemory);
    xmlNodePtr created = node.get();
    d_->state.nodes.push_back(std::move(node));
    return Node(created);
}

QString Document::sourcePath() const
{
    return d_->path;
}

}  // namespace qx::xml
