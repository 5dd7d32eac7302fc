#pragma once

#include "platform/files/FileSystem.h"
#include "platform/files/ReadLimits.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <thread>

namespace qx::xml {
class Document;
}

// The newest report filed in the favourites' reports book before this run, read on a
// thread of its own while the run walks: what its bad links were and since when each
// had been bad. A report of the same name as the run's (a run in the same minute) is
// read too, before the run's own replaces it.
class EarlierReport {
public:
    struct BadLink {
        QString path;
        QString badSince;  // yyyy-MM-dd
    };
    // Where a link stands and its name: what stays the same for a favourite from one run
    // to the next, whichever server its file is on.
    using Key = QPair<QString, QString>;
    struct Found {
        bool any = false;  // an earlier report was found and read
        QHash<Key, QList<BadLink>> badLinks;
    };

    // favourites: QX_TOC.xml as loaded (read here, before the thread starts);
    // favoritesFolder: the favourites folder as the library spells it, ending with a
    // separator; reportsBook: the reports book's name; badStatus: a bad link's status.
    EarlierReport(const qx::FileSystem& fs, const qx::ReadLimits& limits, const qx::xml::Document& favourites,
                  const QString& favoritesFolder, const QString& reportsBook, const QString& badStatus);
    ~EarlierReport();
    EarlierReport(const EarlierReport&) = delete;
    EarlierReport& operator=(const EarlierReport&) = delete;

    // Waits for the read to end. Nothing found when none was filed, or when it could not
    // be read (all the run's bad links are new then).
    Found take();

private:
    void read(const qx::FileSystem& fs, const qx::ReadLimits& limits, const QString& favoritesFolder,
              const QString& booksFile, const QString& badStatus);

    Found found_;
    std::thread thread_;
};
