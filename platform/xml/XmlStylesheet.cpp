// Style sheets and their sandbox: a transformation reads files only inside its sheet's
// folder tree, writes none, reaches no network, and is held to an operation count, a
// memory budget and a page size.

#include "Xml_p.h"

#include <QFileInfo>
#include <QLocale>
#include <QUrl>

#include <libexslt/exslt.h>
#include <libxslt/documents.h>
#include <libxslt/extensions.h>
#include <libxslt/extra.h>
#include <libxslt/imports.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <mutex>

namespace qx::xml {

using namespace detail;

namespace {

// ---- Reading files: only inside the folder tree the running style sheet came from --

thread_local std::filesystem::path tReadableRoot;  // empty: no file may be read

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

// ---- Sheets written for Microsoft's parser ------------------------------------------

// The namespace of MSXML's extensions (prefix msxsl by convention).
constexpr const char* kMicrosoftXsltNamespace = "urn:schemas-microsoft-com:xslt";

// The first msxsl:script element met while a sheet is compiled on this thread, as the
// words that refuse the sheet; null outside a compilation.
thread_local QString* tScriptFound = nullptr;

// A top-level msxsl:script holds code (JScript, VBScript, C#) that MSXML would run with
// the user's rights. We run no code from a server, so such a sheet is refused whole,
// saying so, rather than failing later on a function the script would have defined.
void refuseScript(xsltStylesheetPtr style, xmlNodePtr element)
{
    if (style)
        style->errors++;
    if (!tScriptFound || !tScriptFound->isEmpty() || !element)
        return;
    // Where it is, so that the administrator finds it: the language it names (none
    // shown where it names none), its line and file (an included or imported sheet's own).
    QStringList where;
    const XmlCharPtr language(xmlGetProp(element, literal("language")));
    const QString name = Q(language.get()).simplified();
    if (!name.isEmpty())
        where << (name.size() > 40 ? name.left(40) + QStringLiteral("...") : name);
    const long line = xmlGetLineNo(element);
    const QString file = element->doc && element->doc->URL
        ? localPathOf(QByteArray(reinterpret_cast<const char*>(element->doc->URL)))
        : QString();
    if (line > 0 && !file.isEmpty())
        where << QStringLiteral("line %1 of %2").arg(line).arg(file);
    else if (line > 0)
        where << QStringLiteral("line %1").arg(line);
    const QString shown = where.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(where.join(QStringLiteral(", ")));
    *tScriptFound = QStringLiteral(
                        "the style sheet contains an msxsl:script element with code%1, which this program "
                        "does not run")
                        .arg(shown);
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
        // msxsl:node-set is how MSXML sheets turn a result tree fragment into nodes: it is
        // EXSLT's exsl:node-set, registered under the second name (libexslt's takes a
        // string too, libxslt's own only fragments and node sets).
        xmlXPathFunction nodeSet = xsltExtModuleFunctionLookup(literal("node-set"), EXSLT_COMMON_NAMESPACE);
        xsltRegisterExtModuleFunction(literal("node-set"), literal(kMicrosoftXsltNamespace),
                                      nodeSet ? nodeSet : xsltFunctionNodeSet);
        xsltRegisterExtModuleTopLevel(literal("script"), literal(kMicrosoftXsltNamespace), refuseScript);
    });
    return prefs.get();
}

// The page a transformation writes, up to its limit: a write past it fails, which ends
// the serialisation.
struct PageSink {
    QByteArray bytes;
    qint64 limit = 0;
    bool tooLarge = false;
    std::stop_token stop;
    bool stopped = false;

    static int append(void* context, const char* buffer, int length)
    {
        auto* sink = static_cast<PageSink*>(context);
        if (sink->stop.stop_requested()) {
            sink->stopped = true;
            return -1;
        }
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
// `tooLarge` set; a stop asked for on `stop` ends it too, with `stopped` set.
PageSink serialiseResult(xmlDocPtr result, xsltStylesheetPtr style, qint64 limit, std::stop_token stop)
{
    PageSink page;
    page.limit = limit;
    page.stop = std::move(stop);
    if (!result->children || (result->children->type == XML_DTD_NODE && !result->children->next))
        return page;
    const xmlChar* encoding = nullptr;
    XSLT_GET_IMPORT_PTR(encoding, style, encoding)
    xmlCharEncodingHandlerPtr encoder = nullptr;
    if (encoding) {
        encoder = xmlFindCharEncodingHandler(reinterpret_cast<const char*>(encoding));
        if (encoder && xmlStrEqual(reinterpret_cast<const xmlChar*>(encoder->name), literal("UTF-8")))
            encoder = nullptr;
    }
    {
        OutputBufferPtr out(xmlOutputBufferCreateIO(&PageSink::append, nullptr, &page, encoder));
        if (!out)
            throw classicError(err::OutOfMemory);
        xsltSaveResultTo(out.get(), result, style);
    }  // closing the buffer flushes what is left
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

// About how many bytes the document would take as text (the scale against which the
// memory of a transformation is measured), and how many nodes it has, attributes
// included (the scale of its operation budget). One walk, no allocation.
struct DocumentSize {
    qint64 bytes = 0;
    qint64 nodes = 0;
};

DocumentSize documentSize(xmlDocPtr doc)
{
    DocumentSize size;
    forEachNode(doc, [&size](xmlNodePtr node) {
        ++size.nodes;
        switch (node->type) {
        case XML_ELEMENT_NODE:
            size.bytes += 2 * qint64(xmlStrlen(node->name)) + 5;
            for (xmlAttrPtr attr = node->properties; attr; attr = attr->next) {
                ++size.nodes;
                size.bytes += qint64(xmlStrlen(attr->name)) + 4;
                for (xmlNodePtr value = attr->children; value; value = value->next)
                    size.bytes += xmlStrlen(value->content);
            }
            break;
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE: size.bytes += xmlStrlen(node->content); break;
        default: break;
        }
    });
    return size;
}

// What a sheet may run on a document of that many nodes (ReadLimits): XPath steps, and
// a tenth as many instructions. libxslt's own limits on template depth and variables
// stay as they are.
struct OperationLimits {
    unsigned long steps = 0;
    unsigned long instructions = 0;
};

OperationLimits operationLimits(const ReadLimits& limits, qint64 nodes)
{
    constexpr qint64 kMost = std::numeric_limits<qint64>::max();
    const qint64 base = std::max<qint64>(limits.sheetOperations, 1);
    const qint64 allowance =
        nodes > kMost / ReadLimits::kSheetOperationsPerNode ? kMost : nodes * ReadLimits::kSheetOperationsPerNode;
    const qint64 steps = allowance > kMost - base ? kMost : base + allowance;
    return {static_cast<unsigned long>(steps),
            static_cast<unsigned long>(std::max<qint64>(steps / ReadLimits::kSheetStepsPerInstruction, 1))};
}

// A count as the description shows it: whole millions as such, else in digits.
QString countText(qint64 count)
{
    const QLocale english(QLocale::English);
    if (count >= 1'000'000 && count % 1'000'000 == 0)
        return QStringLiteral("%1 million").arg(english.toString(count / 1'000'000));
    return english.toString(count);
}

// Why a sheet stopped at its operation limit: the limit, how it came about and which
// setting raises it, so that an administrator whose sheet is merely slow can let it run.
QString operationLimitReason(const ReadLimits& limits, qint64 nodes, bool instructions)
{
    const OperationLimits most = operationLimits(limits, nodes);
    const QString how =
        QStringLiteral("%1, and %2 for each of the document's %3 nodes")
            .arg(countText(limits.sheetOperations), countText(ReadLimits::kSheetOperationsPerNode), countText(nodes));
    static_assert(ReadLimits::kSheetStepsPerInstruction == 10, "the description says \"a tenth\"");
    const QString limit = instructions
        ? QStringLiteral("%1 instructions (a tenth of its %2 operations: %3)")
              .arg(countText(qint64(most.instructions)), countText(qint64(most.steps)), how)
        : QStringLiteral("%1 operations (%2)").arg(countText(qint64(most.steps)), how);
    return QStringLiteral(
               "the style sheet reached its limit of %1; [Limits] SheetOperations in the suite's "
               "configuration raises the %2")
        .arg(limit, countText(limits.sheetOperations));
}

// A transformation may take this many times the size of its source and sheet as text,
// plus a floor: the sample report sheet takes ten times (a copy of the report, the
// result tree and its text); a runaway one is stopped long before it threatens the
// machine.
constexpr qint64 kTransformMemoryFactor = 24;
constexpr qint64 kTransformMemoryFloor = qint64(64) * 1024 * 1024;

// The error of a failed transformation: the reason, then what libxml2 and libxslt said.
Error transformError(const MessageLog& messages, const QString& reason)
{
    QString description = classicDescription(err::InvalidProcedureCall);
    QString text = reason;
    if (!messages.isEmpty())
        text = text.isEmpty() ? messages.text() : text + QLatin1Char('\n') + messages.text();
    if (!text.isEmpty())
        description += QStringLiteral(": ") + text;
    return Error(err::InvalidProcedureCall, description);
}

// The folder tree a sheet loaded from `sheetPath` may read files from; empty (nothing
// may be read) for a sheet from memory or a folder that cannot be resolved.
std::filesystem::path readableRootOf(const QString& sheetPath)
{
    if (sheetPath.isEmpty())
        return {};
    std::error_code ec;
    std::filesystem::path root =
        std::filesystem::weakly_canonical(std::filesystem::path(QFileInfo(sheetPath).absolutePath().toStdString()), ec);
    return ec ? std::filesystem::path() : root;
}

// The sheet compiled from a copy of its document, since the compiled sheet takes the
// document over and the caller's stays; raises when it does not compile or holds code.
StylesheetPtr compileSheet(xmlDocPtr sheet, const MessageLog& messages)
{
    DocPtr sheetCopy(xmlCopyDoc(sheet, 1));
    if (!sheetCopy)
        throw classicError(err::OutOfMemory);
    sheetCopy->_private = nullptr;
    QString script;
    StylesheetPtr style;
    {
        // Collects the msxsl:script refusal of this compilation.
        const ThreadLocalScope scripts(tScriptFound, &script);
        style.reset(xsltParseStylesheetDoc(sheetCopy.get()));
    }
    if (style)
        (void)sheetCopy.release();  // owned by the style sheet now
    if (!script.isEmpty())
        throw transformError(messages, script);
    if (!style)
        throw transformError(messages,
                             messages.isEmpty() ? QStringLiteral("the style sheet could not be compiled") : QString());
    if (style->errors != 0)
        throw transformError(messages, messages.isEmpty() ? QStringLiteral("the style sheet has errors") : QString());
    return style;
}

// The document the sheet reads. xsl:strip-space makes libxslt unlink and free text nodes
// of its source, which would leave the caller's handles dangling: such a sheet works on a
// copy, kept in `copy`. Any other sheet reads the document in place (copying a large
// report costs as much as the walk that built it); libxslt numbers its elements as it
// starts, and the numbers go before the document's next selection.
xmlDocPtr sourceFor(xmlDocPtr doc, xsltStylesheetPtr style, DocPtr& copy)
{
    if (!stripsSpace(style)) {
        if (DocumentState* state = DocumentState::of(doc))
            state->orderNumbersStale = true;
        return doc;
    }
    copy.reset(xmlCopyDoc(doc, 1));
    if (!copy)
        throw classicError(err::OutOfMemory);
    copy->_private = nullptr;
    return copy.get();
}

// A transformation context under the sheet's security preferences, its messages going to
// `messages`, and its operation budgets: instructions counted on the transform context,
// XPath steps on its XPath context, both for the whole transformation.
TransformContextPtr newTransformContext(xsltStylesheetPtr style, xmlDocPtr source, xsltSecurityPrefs* prefs,
                                        MessageLog& messages, const OperationLimits& most)
{
    TransformContextPtr ctxt(xsltNewTransformContext(style, source));
    if (!ctxt)
        throw classicError(err::OutOfMemory);
    if (xsltSetCtxtSecurityPrefs(prefs, ctxt.get()) != 0)
        throw transformError(messages, QStringLiteral("security preferences could not be set"));
    xsltSetTransformErrorFunc(ctxt.get(), &messages, transformMessage);
    ctxt->opLimit = most.instructions;
    if (ctxt->xpathCtxt) {
        ctxt->xpathCtxt->opLimit = most.steps;
        ctxt->xpathCtxt->opCount = 0;
    }
    return ctxt;
}

}  // namespace

QByteArray Document::transformNode(const Document& stylesheet, const ReadLimits& limits, std::stop_token stop) const
{
    QByteArray html;
    transformNode(
        stylesheet, limits, [&html](QByteArray page) { html = std::move(page); }, {}, std::move(stop));
    return html;
}

void Document::transformNode(const Document& stylesheet, const ReadLimits& limits,
                             const std::function<void(QByteArray)>& deliver, const std::function<void()>& sourceRead,
                             std::stop_token stop) const
{
    MessageLog messages;
    const auto fail = [&messages](const QString& reason) { return transformError(messages, reason); };
    if (stylesheet.isEmpty())
        throw fail(QStringLiteral("the style sheet document is empty"));
    if (isEmpty())
        throw fail(QStringLiteral("the document is empty"));

    clearStaleOrderNumbers(d_->doc.get());  // libxslt keeps numbers it finds
    xsltSecurityPrefs* prefs = transformSecurityPrefs();
    if (!prefs)
        throw classicError(err::OutOfMemory);

    const ThreadLocalScope readable(tReadableRoot, readableRootOf(stylesheet.d_->path));
    const ThreadLocalScope fileLimit(tSheetFileLimit, limits.fileSize);

    MessageScope scope(messages);
    const DocumentSize sourceSize = documentSize(d_->doc.get());
    MemoryBudget budget;
    budget.stop = std::move(stop);
    budget.limit = kTransformMemoryFactor * (sourceSize.bytes + documentSize(stylesheet.d_->doc.get()).bytes)
        + kTransformMemoryFloor;
    const QString overBudget =
        QStringLiteral("the transformation needs more than %1 of memory").arg(sizeText(budget.limit));
    {
        BudgetScope inForce(budget);
        const StylesheetPtr style = compileSheet(stylesheet.d_->doc.get(), messages);
        DocPtr copy;
        xmlDocPtr source = sourceFor(d_->doc.get(), style.get(), copy);
        const OperationLimits most = operationLimits(limits, sourceSize.nodes);
        TransformContextPtr ctxt = newTransformContext(style.get(), source, prefs, messages, most);

        // A stop asked for before the sheet runs is not left to its first allocation:
        // one asked for while it was being compiled has been seen already.
        if (budget.stopped || budget.stop.stop_requested())
            throw classicError(err::UserInterrupt);
        budget.transform = ctxt.get();
        DocPtr result(xsltApplyStylesheetUser(style.get(), source, nullptr, nullptr, nullptr, ctxt.get()));
        budget.transform = nullptr;
        // A count that reached its limit stopped the sheet even where libxslt carried on
        // past the failed step: the page would be incomplete.
        const bool outOfInstructions = ctxt->opCount >= most.instructions;
        const bool outOfSteps = ctxt->xpathCtxt && ctxt->xpathCtxt->opCount >= most.steps;
        const bool transformed = result && ctxt->state == XSLT_STATE_OK && !outOfInstructions && !outOfSteps;
        // Writing the page out needs the result and the sheet only: the context (and what
        // it keeps of the source) goes now, and the source is free to go too.
        ctxt.reset();
        if (sourceRead)
            sourceRead();
        if (budget.stopped)
            throw classicError(err::UserInterrupt);
        if (budget.exceeded)
            throw fail(overBudget);
        if (outOfInstructions || outOfSteps)
            throw fail(operationLimitReason(limits, sourceSize.nodes, outOfInstructions));
        if (!transformed)
            throw fail(messages.isEmpty() ? QStringLiteral("the transformation failed") : QString());

        PageSink page = serialiseResult(result.get(), style.get(), limits.fileSize, budget.stop);
        if (page.stopped || budget.stopped)
            throw classicError(err::UserInterrupt);
        if (budget.exceeded)
            throw fail(overBudget);
        if (page.tooLarge)
            throw fail(
                QStringLiteral("the page would be larger than %1, the most that is written ([Limits] MaxFileSize "
                               "in the suite's configuration raises it)")
                    .arg(sizeText(limits.fileSize)));
        deliver(std::move(page.bytes));
    }  // the result and the compiled sheet are freed here
}

}  // namespace qx::xml
