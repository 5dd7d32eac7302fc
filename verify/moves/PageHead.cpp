/*
 * Reads up to kHeadBytes of a page (or takes text already read) and picks its title in parse():
 * the first <title>'s text, or the first h1–h6 heading's when there is no title or it folds to
 * empty. The title and any name compared with it both go through comparable(), so that two strings
 * can be compared with ==. hasAnchor() searches the same head for an id or name attribute.
 */
#include "PageHead.h"

#include <QFile>
#include <QRegularExpression>

namespace qx::moves {

PageHead::PageHead(const QString& hostPath)
{
    QFile file(hostPath);
    // When the file cannot be opened, head_ stays empty and parse() leaves title_ empty.
    if (file.open(QIODevice::ReadOnly))
        head_ = QString::fromUtf8(file.read(kHeadBytes));  // a cut character at the end does no harm
    parse();
}

PageHead PageHead::fromText(const QString& head)
{
    PageHead page;
    page.head_ = head;
    page.parse();
    return page;
}

QString PageHead::comparable(QString text)
{
    // Tags are removed before entities are decoded, so an escaped "&lt;b&gt;" becomes "<b>" rather
    // than being removed as a tag. &amp; is decoded last, so "&amp;lt;" gives "&lt;" and not "<".
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text.simplified().toCaseFolded();
}

void PageHead::parse()
{
    static const QRegularExpression title(QStringLiteral("<title[^>]*>(.*?)</title"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression heading(QStringLiteral("<h[1-6][^>]*>(.*?)</h[1-6]"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::DotMatchesEverythingOption);
    QRegularExpressionMatch match = title.match(head_);
    // A title such as "<title> </title>" folds to empty, so the first heading is used instead.
    if (!match.hasMatch() || comparable(match.captured(1)).isEmpty())
        match = heading.match(head_);
    if (match.hasMatch())
        title_ = comparable(match.captured(1));
}

bool PageHead::hasAnchor(const QString& fragment) const
{
    if (fragment.isEmpty())
        return false;
    // The attribute's name in any case, its value as written: fragments match exactly.
    const QRegularExpression anchor(
        QStringLiteral("\\b(?i:id|name)\\s*=\\s*([\"']?)%1\\1[\\s/>]").arg(QRegularExpression::escape(fragment)));
    // Example: fragment "top" matches id="top">, name='top' /> and id=top>, but not id="topic",
    // because the value must end with the same quote and then a blank, "/" or ">".
    return anchor.match(head_).hasMatch();
}

}  // namespace qx::moves
