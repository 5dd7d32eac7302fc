#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A small SAX-style writer that collects an indented XML text in a string: elements are
// started and ended by name, character data is escaped, and an element with nothing in it
// is written in its short form. It writes no XML declaration of its own.
class ReportXmlWriter {
public:
    void startDocument();
    // Attributes as name/value pairs, in order (names must be XML names).
    void startElement(const QString& qualifiedName, const QList<QPair<QString, QString>>& attributes = {});
    void characters(const QString& text);
    void endElement(const QString& qualifiedName);

    // What has been written so far, as UTF-8.
    QByteArray output() const { return out_.toUtf8(); }

    // Text as XML character data: markup characters escaped, characters that XML 1.0
    // cannot carry replaced by U+FFFD so that the document still parses.
    static QString escape(const QString& text, bool inAttribute = false);

private:
    void closeStartTag();
    QString out_;
    QStringList open_;
    bool startTagOpen_ = false;
    bool hasText_ = false;   // the open element holds character data (no indentation inside it)
    bool hasChild_ = false;  // the open element holds child elements
};
