#pragma once

#include "platform/Error.h"
#include "platform/StringTable.h"
#include "platform/xml/Xml.h"
#include "support/FakeSuite.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempDir.h"
#include "verify/CVerifyUserFav.h"
#include "verify/WalkLookAhead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// One report entry as the report on disk holds it.
struct ReportEntry {
    QString location, name, path, status;
    bool operator==(const ReportEntry&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ReportEntry& e)
{
    return os << "{" << e.location.toStdString() << " | " << e.name.toStdString() << " | " << e.path.toStdString()
              << " | " << e.status.toStdString() << "}";
}

inline std::ostream& operator<<(std::ostream& os, const QString& s)
{
    return os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// A favourites folder, a server holding a style sheet and a client holding a viewer
// stand-in, all in one scratch folder, with the suite faked over them. Also the door to
// the engine's private procedures.
class CVerifyUserFavTest : public ::testing::Test {
public:
    // Renders the number of entries, enough to tell that the report was transformed.
    static constexpr const char* kCountSheet =
        R"xsl(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html"/>
  <xsl:template match="/"><html><body>links=<xsl:value-of select="count(//QX_Link)"/></body></html></xsl:template>
</xsl:stylesheet>
)xsl";
    // What the fake store adds to QX_TOC.xml, as the suite's own store does.
    static constexpr const char* kStoreBook =
        "<Book><Book_Name>Verifying User Favorites Link</Book_Name><Book_File>QXR.xml</Book_File>"
        "<Book_Acro>QXR1</Book_Acro></Book>";

    static QByteArray linkEntry(const QByteArray& name, const QByteArray& type, const QByteArray& ref)
    {
        return "<Book><Book_Name>" + name + "</Book_Name><Book_File type=\"" + type + "\">" + ref
            + "</Book_File><Book_Acro>L</Book_Acro></Book>\n";
    }
    static QByteArray bookEntry(const QByteArray& name, const QByteArray& file, const QByteArray& acro = "B")
    {
        return "<Book><Book_Name>" + name + "</Book_Name><Book_File>" + file + "</Book_File><Book_Acro>" + acro
            + "</Book_Acro></Book>\n";
    }
    static QByteArray bookFile(const QByteArray& name, const QByteArray& type, const QByteArray& ref,
                               const QByteArray& headings)
    {
        return "<?xml version=\"1.0\"?>\n<Book_Master><Book><Book_Name>" + name + "</Book_Name><Book_File type=\""
            + type + "\">" + ref + "</Book_File></Book><Book_Headings>" + headings + "</Book_Headings></Book_Master>\n";
    }
    static QByteArray heading(const QByteArray& level, const QByteArray& name, const QByteArray& ref,
                              const QByteArray& children = {}, const QByteArray& type = "htm")
    {
        const QByteArray typeAttr = type.isNull() ? QByteArray() : " type=\"" + type + "\"";
        return "<Heading level=\"" + level + "\"" + typeAttr + "><HName>" + name + "</HName><HFile>" + ref + "</HFile>"
            + children + "</Heading>";
    }

protected:
    void SetUp() override
    {
        fav = tmp.mkdir(QStringLiteral("fav")) + QLatin1Char('/');
        server = tmp.mkdir(QStringLiteral("server")) + QLatin1Char('/');
        client = tmp.mkdir(QStringLiteral("client")) + QLatin1Char('/');
        state->location = fav;
        state->currentServer = server;
        state->clientPath = client;
        state->userName = QStringLiteral("tester");
        state->onAddNodeToFav = [this](const QString&) { storeAddsBook(QByteArray(kStoreBook)); };
        scope = std::make_unique<qx::suite::ScopedFactory>(qx::test::fakeFactory(state));
        writeSheet(kCountSheet);
        regional.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        regional.now = [this] { return now; };
    }

    // ---- fixture files -------------------------------------------------------------
    QString writeSheet(const QByteArray& xsl)
    {
        return writeAt(server + QStringLiteral("Docs/_Global Information/UserFav/QX_VerifyReport.xsl"), xsl);
    }
    static QString writeAt(const QString& full, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile f(full);
        if (!f.open(QIODevice::WriteOnly))
            ADD_FAILURE() << "cannot write " << full.toStdString();
        f.write(content);
        return full;
    }
    QString writeFav(const QString& relative, const QByteArray& content) { return writeAt(fav + relative, content); }
    // QX_TOC.xml with these entries inside QX_Books.
    QString writeToc(const QByteArray& entries)
    {
        return writeFav(QStringLiteral("QX_TOC.xml"),
                        "<?xml version=\"1.0\"?>\n<QX_Master>\n  <QX_Books>\n" + entries
                            + "\n  </QX_Books>\n</QX_Master>\n");
    }
    // Inserts a book into QX_TOC.xml on disk, as the suite's store would.
    void storeAddsBook(const QByteArray& book)
    {
        QByteArray toc = qx::test::TempDir::read(fav + QStringLiteral("QX_TOC.xml"));
        toc.replace("</QX_Books>", book + "</QX_Books>");
        writeFav(QStringLiteral("QX_TOC.xml"), toc);
    }
    // The viewer stand-in: records each argument as "[arg]" on a line, then renames the
    // record into place so that a reader never sees half of it.
    void writeViewer()
    {
        const QString out = client + QStringLiteral("argv.txt");
        const QString script = QStringLiteral(
                                   "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '%1.tmp'\n"
                                   "mv '%1.tmp' '%1'\n")
                                   .arg(out);
        const QString path = writeAt(client + QStringLiteral("bin/StartApp.exe"), script.toUtf8());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Waits (up to ten seconds) for the viewer stand-in's record.
    QStringList viewerArgs()
    {
        const QString out = client + QStringLiteral("argv.txt");
        for (int i = 0; i < 1000 && !QFileInfo::exists(out); ++i)
            QThread::msleep(10);
        const QString text = QString::fromUtf8(qx::test::TempDir::read(out));
        QStringList args;
        for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            args << line.mid(1, line.size() - 2);
        return args;
    }

    // ---- the engine ----------------------------------------------------------------
    std::unique_ptr<CVerifyUserFav> make() { return std::make_unique<CVerifyUserFav>(boxes, errMsg, regional); }
    // An engine for calling single procedures: no favourites file, boxes forgotten.
    std::unique_ptr<CVerifyUserFav> bare()
    {
        auto engine = make();
        boxes.clear();
        return engine;
    }
    // Runs a whole verification; the percent values raised are kept.
    bool run(CVerifyUserFav& engine)
    {
        engine.PercentDone = [this](float percent, bool&) { percents.push_back(percent); };
        return engine.VerifyUserFavorites();
    }

    static QString host(const QString& libraryPath)
    {
        QString p = libraryPath;
        p.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return p;
    }
    // The entries of the report XML on disk.
    static QList<ReportEntry> entriesOnDisk(const QString& reportXmlPath)
    {
        qx::xml::Document doc;
        EXPECT_TRUE(doc.load(host(reportXmlPath), qx::ReadLimits{})) << reportXmlPath.toStdString();
        QList<ReportEntry> out;
        const qx::xml::Node links = doc.selectSingleNode(QStringLiteral("QX_VerifyReport/QX_ReportLinks"));
        if (links.isNull())
            return out;
        for (const qx::xml::Node& link : links.childNodes())
            out.append({link.childElement(QStringLiteral("Link_Location")).text(),
                        link.childElement(QStringLiteral("Link_Name")).text(),
                        link.childElement(QStringLiteral("Link_Path")).text(),
                        link.childElement(QStringLiteral("Status")).text()});
        return out;
    }
    QStringList boxTitles() const
    {
        QStringList titles;
        for (const auto& b : boxes.boxes())
            titles << b.title;
        return titles;
    }
    QStringList reportFolderFiles() const
    {
        return QDir(fav + QStringLiteral("Verification_Report")).entryList(QDir::Files);
    }

    // ---- the private procedures ----------------------------------------------------
    static QString AppendBackSlash(CVerifyUserFav& v, const QString& p) { return v.AppendBackSlash(p); }
    static QString GetFilepath(CVerifyUserFav& v, const QString& t, const QString& r) { return v.GetFilepath(t, r); }
    static QString funReturnBookmark(CVerifyUserFav& v, const QString& l) { return v.funReturnBookmark(l); }
    static QString GetFavBookPath(CVerifyUserFav& v, const QString& f) { return v.GetFavBookPath(f); }
    static QString GetXslPath(CVerifyUserFav& v) { return v.GetXslPath(); }
    // The targets the last walk tested that its look-ahead had not queued; -1 when the
    // walk made its tests itself.
    static qsizetype unqueuedTests(const CVerifyUserFav& v)
    {
        return v.lookAhead_ ? v.lookAhead_->unqueuedTests() : -1;
    }

    qx::test::TempDir tmp;
    QString fav, server, client;
    std::shared_ptr<qx::test::FakeSuiteState> state = std::make_shared<qx::test::FakeSuiteState>();
    std::unique_ptr<qx::suite::ScopedFactory> scope;
    qx::ScriptedMessageBoxes boxes;
    QString errMsg;
    VerifyRegional regional;
    QDateTime now{QDate(2006, 5, 24), QTime(10, 30, 45)};
    std::vector<float> percents;
};
