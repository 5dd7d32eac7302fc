#pragma once

#include "platform/files/FileStamp.h"
#include "platform/files/ReadLimits.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

// libxml2's node type (xmlNode), declared here so that a Node's handle is typed without
// bringing libxml2's headers to every user of this one.
struct _xmlNode;

namespace qx::xml {

class Document;

// A non-owning handle on a node of a Document (the document owns every node). A null
// Node is what a selection that found nothing gives: using it raises 91.
class Node {
public:
    Node() = default;

    bool isNull() const { return node_ == nullptr; }
    explicit operator bool() const { return !isNull(); }
    bool isElement() const;    // false for null, comments, text, ...
    QString nodeName() const;  // raises 91 when null

    // Text of the node and its descendants, leading and trailing white space trimmed.
    QString text() const;
    void setText(const QString& text);  // replaces all children by one text node

    // XPath 1.0 relative to this node; null Node when nothing matches. An expression
    // that is not valid XPath, or that gives no node-set, raises 5.
    Node selectSingleNode(const QString& xpath) const;
    // The first child element of that name; null Node when none.
    Node childElement(const QString& name) const;
    // Every child node in document order (elements, comments, ...).
    QList<Node> childNodes() const;
    // Raises 13 (type mismatch) unless the node is an element: "taken as an element".
    const Node& asElement() const;

    std::optional<QString> attribute(const QString& name) const;
    // Sets (or replaces) an attribute of an element; raises 5 for a bad name or a node
    // that is not an element.
    void setAttribute(const QString& name, const QString& value);
    void appendChild(const Node& child);  // child must belong to the same document
    // Appends an element of that name holding the text (taken literally) and returns it:
    // createElement, setText and appendChild in one step, for a document built in bulk.
    // Raises 5 for a bad name or a node that is not an element.
    Node appendTextElement(const QString& name, const QString& text);

    // For the wrapper's own use.
    explicit Node(_xmlNode* node) : node_(node) {}
    _xmlNode* raw() const { return node_; }

private:
    _xmlNode* node_ = nullptr;
};

// A DOM document over libxml2. Every file is untrusted: streamed into the parser without
// network, external entities or DTD loading, refused from its size alone when it is
// larger than the limit. Of what a document may declare, only general entities with a
// short literal value (`<!ENTITY nbsp "&#160;">`) are accepted, and expanded within a
// bound; any other declaration refuses the document. White-space-only text between
// elements is dropped on load.
class Document {
public:
    Document();
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // False, and an empty document, on any failure (missing, unreadable, too large,
    // malformed, refused). The limits have no default: every file the program reads is
    // held to the configured ones ([Limits] MaxFileSize), so a load that forgets them
    // does not compile.
    bool load(const QString& path, const ReadLimits& limits);
    bool loadXml(const QByteArray& xml);
    // Why the last load failed ("file not found", libxml2's messages...), said of the
    // file without naming it; never printed.
    QString parseError() const;
    // Why the last load refused a document that could be read (too large, a declaration
    // or entity not allowed); empty when it was loaded, missing or merely malformed.
    QString refusal() const;
    // Whether the last load failed on a file that is there and may be read, but could not
    // be (a disk or a share failing): unlike a missing, refused or malformed file, it may
    // read well the next time, and nothing may be made in its place.
    bool readFailed() const;

    bool isEmpty() const;  // no document element
    // Saves atomically; raises (75 / 70 / 76) when the file cannot be written. A stop
    // asked for on `stop` (from any thread) ends the save with the old file left as it
    // was, raising 18. Returns the stamp of the file written (SaveFile::commit).
    FileStamp save(const QString& path, std::stop_token stop = {}) const;
    QByteArray toXml() const;

    Node documentElement() const;                       // null when empty
    Node selectSingleNode(const QString& xpath) const;  // from the document node
    Node createElement(const QString& name);            // not attached anywhere yet

    // Runs this document through the style sheet document. The sheet may read files only
    // inside the folder tree it was loaded from (each within the file limit), write
    // nothing, reach no network, take memory only in proportion to the two documents,
    // and write a page of at most the file limit; raises an error (number 5 unless told
    // otherwise) with the reason and libxslt's first messages when it fails. A stop asked
    // for on `stop` (from any thread) ends it at its next instruction that takes memory,
    // which a running sheet does all the time, raising 18.
    QByteArray transformNode(const Document& stylesheet, const ReadLimits& limits = {},
                             std::stop_token stop = {}) const;
    // The same, handing the page over as soon as it is complete, before the memory of a
    // large transformation is freed (a good part of its time); the call returns once that
    // is done. This document must stay alive and unchanged until sourceRead is called,
    // once the transformation has read it for the last time (before the page is written
    // out), or until the call returns when it fails before that.
    void transformNode(const Document& stylesheet, const ReadLimits& limits,
                       const std::function<void(QByteArray)>& deliver, const std::function<void()>& sourceRead = {},
                       std::stop_token stop = {}) const;

    // The host path the document was loaded from (empty when loaded from memory).
    QString sourcePath() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace qx::xml
