#include "ShareRoots.h"

#include <QRegularExpression>

namespace qx {

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

// The names of a share's path after its two leading separators; nothing unless it starts
// with two of them and names at least a server.
std::optional<QStringList> namesOf(const QString& path)
{
    if (path.size() < 3 || !isSeparator(path.at(0)) || !isSeparator(path.at(1)) || isSeparator(path.at(2)))
        return std::nullopt;
    static const QRegularExpression separators(QStringLiteral(R"([\\/]+)"));
    return path.mid(2).split(separators, Qt::SkipEmptyParts);
}

}  // namespace

void ShareRoots::set(const QString& share, const QString& root)
{
    const std::optional<QStringList> names = namesOf(share.trimmed());
    // A server alone is no share: its shares may lie anywhere.
    if (!names || names->size() < 2 || root.isEmpty())
        return;
    shares_.append({*names, root});
}

std::optional<ShareRoots::Found> ShareRoots::find(const QString& path) const
{
    if (shares_.isEmpty())
        return std::nullopt;
    const std::optional<QStringList> names = namesOf(path);
    if (!names)
        return std::nullopt;
    const Share* best = nullptr;
    for (const Share& share : shares_) {
        if (share.names.size() > names->size() || (best && best->names.size() >= share.names.size()))
            continue;
        bool under = true;
        for (qsizetype i = 0; i < share.names.size() && under; ++i)
            under = share.names.at(i).compare(names->at(i), Qt::CaseInsensitive) == 0;
        if (under)
            best = &share;
    }
    if (!best)
        return std::nullopt;
    QString rest = names->mid(best->names.size()).join(QLatin1Char('/'));
    if (!rest.isEmpty() && isSeparator(path.back()))
        rest += QLatin1Char('/');
    return Found{best->root, rest};
}

}  // namespace qx
