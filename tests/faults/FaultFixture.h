#pragma once

// Runs of qx-admin on a copy of the sample suite with IoFaultShim.c preloaded, and what
// must hold after any of them.
#include "platform/xml/Xml.h"
#include "support/SampleConfig.h"
#include "support/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace qx::test {

inline const QString kReportsBook = QStringLiteral("User Favorites Verification Reports");

// The kinds of call the shim counts, as it names them.
inline const QStringList kKinds = {"openat", "read",  "write", "fsync",    "close",  "rename", "linkat",
                                   "unlink", "mkdir", "stat",  "getdents", "fchmod", "flock",  "statfs"};

// A book of the favourites as a reader finds it.
struct Book {
    QString acronym;
    QString file;
    QStringList headings;  // the files its headings name, at every level

    bool operator==(const Book&) const = default;
};

// What the favourites folder holds, read as a user's next run would.
struct Favourites {
    std::map<QString, Book> books;  // by name
    QString problem;                // what does not parse, empty when all does
};

inline void collectHeadings(const qx::xml::Node& parent, QStringList& into)
{
    for (const qx::xml::Node& heading : parent.childNodes()) {
        if (!heading.isElement() || heading.nodeName() != QLatin1String("Heading"))
            continue;
        into << heading.childElement(QStringLiteral("HFile")).text();
        collectHeadings(heading, into);
    }
}

inline Favourites readFavourites(const QString& folder)
{
    Favourites found;
    qx::xml::Document toc;
    if (!toc.load(folder + QStringLiteral("QX_TOC.xml"), qx::ReadLimits{})
        || toc.documentElement().nodeName() != QLatin1String("QX_Master")) {
        found.problem = QStringLiteral("QX_TOC.xml: ") + toc.parseError();
        return found;
    }
    for (const qx::xml::Node& entry : toc.selectSingleNode(QStringLiteral("QX_Master/QX_Books")).childNodes()) {
        if (!entry.isElement())
            continue;
        const qx::xml::Node file = entry.childElement(QStringLiteral("Book_File"));
        Book book{entry.childElement(QStringLiteral("Book_Acro")).text(), file.text(), {}};
        if (!file.attribute(QStringLiteral("type"))) {
            qx::xml::Document bookFile;
            if (!bookFile.load(folder + book.file, qx::ReadLimits{})
                || bookFile.documentElement().nodeName() != QLatin1String("Book_Master")) {
                found.problem = book.file + QStringLiteral(": ") + bookFile.parseError();
                return found;
            }
            collectHeadings(bookFile.documentElement().childElement(QStringLiteral("Book_Headings")), book.headings);
        }
        found.books[entry.childElement(QStringLiteral("Book_Name")).text()] = book;
    }
    return found;
}

// Every file below a folder, hidden ones included, relative to it.
inline QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

inline void copyTree(const QString& from, const QString& to)
{
    QDir(to).removeRecursively();
    for (const QString& file : filesBelow(from)) {
        QDir().mkpath(QFileInfo(to + file).absolutePath());
        QFile::copy(from + file, to + file);
    }
}

inline std::map<QString, QString> settingsIn(const QString& ini)
{
    std::map<QString, QString> values;
    const QSettings settings(ini, QSettings::IniFormat);
    for (const QString& key : settings.allKeys())
        values[key] = settings.value(key).toString();
    return values;
}

// A page with its run's date and time taken out, so that two runs' pages compare.
inline QByteArray withoutDateAndTime(QByteArray page, const QString& xml)
{
    qx::xml::Document report;
    if (!report.load(xml, qx::ReadLimits{}))
        return "the report does not load";
    for (const char* field : {"QX_ReportDate", "QX_ReportTime"}) {
        const QString value =
            report.selectSingleNode(QStringLiteral("QX_VerifyReport/QX_ReportHeading/") + QLatin1String(field)).text();
        if (!value.isEmpty())
            page.replace(value.toUtf8(), QByteArray("{") + field + "}");
    }
    // A bad link's history (new, bad since) rests on the report filed before, and its
    // verdict on how its test ended: a struck read of that report leaves every bad link
    // new, a struck test of a missing file makes it unchecked. The run may say so without
    // a box; the rest of the page must be the clean run's.
    static const QRegularExpression marks(QStringLiteral("<span class=\"(new|since|verdict[^\"]*)\">[^<]*</span>"));
    return QString::fromUtf8(page).remove(marks).toUtf8();
}

struct RunResult {
    int exitCode = -1;
    bool killed = false;
    QJsonObject summary;
    std::map<QString, long> counts;  // calls of each kind (not after a kill)
    bool struck = false;             // the call to strike was reached
    QString errors;                  // standard error
};

class FaultFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        copyTree(QStringLiteral(QX_SAMPLE_DIR) + QLatin1Char('/'), shipped);
        QFile ini(shipped + QStringLiteral("Corvane.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // Every path below the run's folder, which is where the copies are run.
        ini.write(sampleConfig(root));
    }

    // `qx-admin verify --json` on the copy in `root`, with the call `at` of `kind` struck
    // (none: `at` 0), or the program killed there.
    RunResult verify(const QString& kind = {}, long at = 0, bool kill = false) const
    {
        QFile::remove(log);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QX_SUITE_CONFIG"), root + QStringLiteral("Corvane.ini"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QX_IO_FAULTS));
        env.insert(QStringLiteral("QX_FAULT_ROOT"), root);
        env.insert(QStringLiteral("QX_FAULT_LOG"), log);
        if (withoutUnnamedFiles)
            env.insert(QStringLiteral("QX_FAULT_NO_UNNAMED"), QStringLiteral("1"));
        if (at > 0) {
            env.insert(QStringLiteral("QX_FAULT_KIND"), kind);
            env.insert(QStringLiteral("QX_FAULT_AT"), QString::number(at));
            if (kill)
                env.insert(QStringLiteral("QX_FAULT_KILL"), QStringLiteral("1"));
        }
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(scratch.path());
        process.start(QStringLiteral(QX_ADMIN), command);
        RunResult run;
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            run.errors = QStringLiteral("did not end within two minutes");
            return run;
        }
        run.killed = process.exitStatus() == QProcess::CrashExit;
        run.exitCode = run.killed ? -1 : process.exitCode();
        run.summary = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        run.errors = QString::fromLocal8Bit(process.readAllStandardError());
        for (const QByteArray& line : qx::test::TempDir::read(log).split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 3 && words[0] == "struck")
                run.struck = true;
            else if (words.size() == 2)
                run.counts[QString::fromLatin1(words[0])] = words[1].toLong();
        }
        return run;
    }

    // The places of a kind to strike: all of them, or a sample spread over the run that
    // takes in the first and the last.
    static QList<long> places(long count)
    {
        long samples = 8;
        for (const char* variable : {"QX_FAULT_SAMPLES_DEFAULT", "QX_FAULT_SAMPLES"}) {
            if (qEnvironmentVariableIsSet(variable))
                samples = qEnvironmentVariableIntValue(variable);
        }
        QList<long> at;
        if (samples <= 0 || count <= samples) {
            for (long n = 1; n <= count; ++n)
                at << n;
            return at;
        }
        samples = std::max(samples, 2L);
        for (long i = 0; i < samples; ++i) {
            const long n = 1 + i * (count - 1) / (samples - 1);
            if (at.isEmpty() || at.last() != n)
                at << n;
        }
        return at;
    }

    // What the folder `root` holds before a run, for the checks after it.
    struct Before {
        Favourites favourites;
        QStringList reportFiles;
        std::map<QString, QString> settings;
    };
    Before before() const
    {
        return {readFavourites(favorites()), QDir(reports()).entryList(QDir::Files | QDir::Hidden),
                settingsIn(root + QStringLiteral("Corvane.ini"))};
    }

    // The favourites parse, hold every book and heading they held, and the settings
    // every value: after any run, killed or not.
    void expectFavouritesKept(const Before& was) const
    {
        const Favourites now = readFavourites(favorites());
        EXPECT_TRUE(now.problem.isEmpty()) << now.problem.toStdString();
        for (const auto& [name, book] : was.favourites.books) {
            const auto kept = now.books.find(name);
            ASSERT_NE(kept, now.books.end()) << "lost the book " << name.toStdString();
            EXPECT_EQ(kept->second.acronym, book.acronym) << name.toStdString();
            EXPECT_EQ(kept->second.file, book.file) << name.toStdString();
            for (const QString& heading : book.headings)
                EXPECT_TRUE(kept->second.headings.contains(heading))
                    << name.toStdString() << " lost " << heading.toStdString();
        }
        const std::map<QString, QString> settings = settingsIn(root + QStringLiteral("Corvane.ini"));
        for (const auto& [key, value] : was.settings) {
            const auto kept = settings.find(key);
            EXPECT_TRUE(kept != settings.end() && kept->second == value) << "setting lost: " << key.toStdString();
        }
    }

    // No hidden file anywhere in the favourites: no temporary, no lock.
    void expectNothingHidden() const
    {
        const QStringList hidden = filesBelow(favorites()).filter(QRegularExpression(QStringLiteral("(^|/)\\.")));
        EXPECT_TRUE(hidden.isEmpty()) << hidden.join(QLatin1Char(' ')).toStdString();
    }

    // A run that ended on its own: with 0, its report whole (it loads, with entries) and
    // its page whole and filed: the clean run's page (`page`, date and time aside) when
    // it ran on the same favourites (`samePage`) and nothing went wrong that it told of,
    // else a page that opens and closes as that one does; with 1, a box, and no report
    // file left beside those there were.
    void expectOutcomeSound(const Before& was, const RunResult& run, const QByteArray& page, bool samePage = true) const
    {
        ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.exitCode << run.errors.toStdString();
        const QJsonArray boxes = run.summary.value(QLatin1String("boxes")).toArray();
        if (run.exitCode != 0) {
            EXPECT_GE(boxes.size(), 1) << run.errors.toStdString();
            EXPECT_EQ(QDir(reports()).entryList(QDir::Files | QDir::Hidden), was.reportFiles)
                << run.errors.toStdString();
            return;
        }
        EXPECT_EQ(run.summary.value(QLatin1String("outcome")).toString(), QStringLiteral("produced"));
        const QJsonObject report = run.summary.value(QLatin1String("report")).toObject();
        const QString xml = report.value(QLatin1String("xml")).toString();
        const QString html = report.value(QLatin1String("html")).toString();
        qx::xml::Document written;
        ASSERT_TRUE(written.load(xml, qx::ReadLimits{}))
            << xml.toStdString() << ": " << written.parseError().toStdString();
        EXPECT_FALSE(written.selectSingleNode(QStringLiteral("QX_VerifyReport/QX_ReportLinks/QX_Link")).isNull());
        const QByteArray shown = withoutDateAndTime(qx::test::TempDir::read(html), xml);
        if (samePage && boxes.size() == 1) {
            EXPECT_EQ(shown, page) << run.errors.toStdString();
        } else {
            // A run that told of a book it could not read has fewer entries, one after a
            // killed run may have more: its page still opens and closes as the clean one
            // does.
            EXPECT_TRUE(shown.startsWith(page.left(page.indexOf("<tr")))) << run.errors.toStdString();
            EXPECT_TRUE(shown.endsWith(page.mid(page.lastIndexOf("</tr>")))) << run.errors.toStdString();
        }
        EXPECT_TRUE(filedPages().contains(QFileInfo(html).fileName())) << "not filed: " << html.toStdString();
    }

    // The pages the reports book names, by file name. A reports book still under the name
    // the store made it with counts: a run that could not rename it says so and files its
    // report there all the same, and the next run finishes it.
    QStringList filedPages() const
    {
        const Favourites now = readFavourites(favorites());
        QStringList pages;
        for (const QString& name : {kReportsBook, QStringLiteral("Verifying User Favorites Link")}) {
            const auto book = now.books.find(name);
            for (const QString& heading : book == now.books.end() ? QStringList() : book->second.headings)
                pages << heading.section(QLatin1Char('\\'), -1);
        }
        return pages;
    }

    // The clean run's page, its date and time taken out.
    static QByteArray pageOf(const RunResult& clean)
    {
        const QJsonObject report = clean.summary.value(QLatin1String("report")).toObject();
        return withoutDateAndTime(qx::test::TempDir::read(report.value(QLatin1String("html")).toString()),
                                  report.value(QLatin1String("xml")).toString());
    }

    QString favorites() const { return root + QStringLiteral("favorites/"); }
    QString reports() const { return favorites() + QStringLiteral("Verification_Report/"); }

    // The runs' file system takes no unnamed file (as NFS, SMB and most FUSE ones): saves
    // write under hidden names.
    bool withoutUnnamedFiles = false;
    QStringList command{QStringLiteral("verify"), QStringLiteral("--json")};  // what verify() runs
    qx::test::TempDir scratch;
    QString shipped = scratch.file(QStringLiteral("shipped/"));
    QString root = scratch.file(QStringLiteral("run/"));
    QString log = scratch.file(QStringLiteral("faults.log"));
};

}  // namespace qx::test
