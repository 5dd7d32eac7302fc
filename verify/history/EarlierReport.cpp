#include "EarlierReport.h"

#include "platform/ErrorReport.h"
#include "platform/xml/Xml.h"
#include "verify/ReportVocabulary.h"

#include <QDateTime>
#include <QFileInfo>

using qx::xml::Node;

namespace {

// The newest report XML the reports book files, as a host path; empty when none.
QString newestReport(const qx::FileSystem& fs, const qx::ReadLimits& limits, const QString& favoritesFolder,
                     const QString& booksFile)
{
    qx::xml::Document book;
    if (booksFile.isEmpty() || !book.load(fs.hostPath(favoritesFolder + booksFile), limits))
        return {};
    const Node headings = book.selectSingleNode(QStringLiteral("/Book_Master/Book_Headings"));
    QString newest;
    QDateTime newestTime;
    for (const Node& heading : headings.isNull() ? QList<Node>() : headings.childNodes()) {
        if (!heading.isElement() || heading.attribute(QStringLiteral("level")) != QLatin1String("H1"))
            continue;
        QString page = heading.childElement(QStringLiteral("HFile")).text();
        if (!page.endsWith(QLatin1String(".html"), Qt::CaseInsensitive))
            continue;
        page.chop(5);
        const QString xml = fs.hostPath(favoritesFolder + page + QStringLiteral(".xml"));
        // The time the report was saved (names tell the minute only, in the user's format);
        // of two saved together, the one filed later.
        const QFileInfo info(xml);
        if (info.isFile() && (newest.isEmpty() || info.lastModified() >= newestTime)) {
            newest = xml;
            newestTime = info.lastModified();
        }
    }
    return newest;
}

QString childText(const Node& entry, const QString& name)
{
    const Node child = entry.childElement(name);
    return child.isNull() ? QString() : child.text();
}

// The reports book's file as the favourites name it (their root of any name, as the walk
// reads them); empty when there is none. Silent: favourites the walk cannot read have no
// history either.
QString reportsBookFile(const qx::xml::Document& favourites, const QString& reportsBook)
{
    QString found;
    qx::silenceErrors("EarlierReport::reportsBookFile", [&] {
        const Node root = favourites.documentElement();
        const Node books = root.isNull() ? Node() : root.childElement(QStringLiteral("QX_Books"));
        for (const Node& book : books.isNull() ? QList<Node>() : books.childNodes()) {
            if (book.isElement() && childText(book, QStringLiteral("Book_Name")) == reportsBook) {
                const Node file = book.childElement(QStringLiteral("Book_File"));
                if (!file.isNull() && !file.attribute(QStringLiteral("type")))
                    found = file.text();
                return;
            }
        }
    });
    return found;
}

}  // namespace

EarlierReport::EarlierReport(const qx::FileSystem& fs, const qx::ReadLimits& limits,
                             const qx::xml::Document& favourites, const QString& favoritesFolder,
                             const QString& reportsBook, const QString& badStatus)
    : thread_([this, fs, limits, favoritesFolder, booksFile = reportsBookFile(favourites, reportsBook), badStatus] {
          read(fs, limits, favoritesFolder, booksFile, badStatus);
      })
{
}

EarlierReport::~EarlierReport()
{
    if (thread_.joinable())
        thread_.join();
}

EarlierReport::Found EarlierReport::take()
{
    if (thread_.joinable())
        thread_.join();
    return std::move(found_);
}

// Silent: a report that cannot be read is no history; the run's bad links are all new.
void EarlierReport::read(const qx::FileSystem& fs, const qx::ReadLimits& limits, const QString& favoritesFolder,
                         const QString& booksFile, const QString& badStatus)
{
    qx::silenceErrors("EarlierReport::read", [&] {
        const QString path = newestReport(fs, limits, favoritesFolder, booksFile);
        qx::xml::Document report;
        if (path.isEmpty() || !report.load(path, limits))
            return;
        const Node links = report.selectSingleNode(qx::report::kLinksXPath);
        if (links.isNull())
            return;
        // A report of an earlier build says nothing of since when: its links were bad on
        // the day it was saved.
        const QString saved = QFileInfo(path).lastModified().date().toString(Qt::ISODate);
        // A report of this build marks each bad entry with its verdict, which is cheaper to
        // look at than the status text of a hundred thousand OK ones.
        const bool marked = !report.selectSingleNode(qx::report::kFixedXPath).isNull();
        Found found;
        found.any = true;
        for (const Node& entry : links.childNodes()) {
            if (!entry.isElement())
                continue;
            if (marked ? !entry.attribute(qx::report::kVerdict) : childText(entry, qx::report::kStatus) != badStatus)
                continue;
            found.badLinks[{childText(entry, qx::report::kLocation), childText(entry, qx::report::kName)}].append(
                {childText(entry, qx::report::kPath), entry.attribute(qx::report::kBadSince).value_or(saved)});
        }
        found_ = std::move(found);
    });
}
