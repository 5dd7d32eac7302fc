// Favourites, servers and clients copied from Windows, where a name matches in any letter
// case: every file the run looks for is found as it was found there.
#include "VerifyFixture.h"

TEST_F(CVerifyUserFavTest, AFolderCopiedFromWindowsIsVerifiedUnderTheNamesItHas)
{
    state->completeFilePathPrefix = server;
    writeFav(QStringLiteral("guide/index.htm"), "x");
    writeFav(QStringLiteral("pages/contents.htm"), "x");
    writeFav(QStringLiteral("pages/setup.htm"), "x");
    writeAt(server + QStringLiteral("Docs/guide/upgrade.htm"), "x");
    writeFav(QStringLiteral("manual.xml"),
             bookFile("Manual", "htm", "Pages\\Contents.htm", heading("H1", "Setup", "PAGES\\Setup.HTM")));
    // The favourites file, the report folder, the style sheet and the viewer in other cases.
    QFile::rename(writeToc(linkEntry("Guide", "htm", "Guide\\Index.HTM")
                           + linkEntry("Upgrade", "FullLink", "docs\\GUIDE\\Upgrade.htm#steps")
                           + bookEntry("Manual", "Manual.XML")),
                  fav + QStringLiteral("qx_toc.xml"));
    tmp.mkdir(QStringLiteral("fav/verification_report"));
    QDir(server + QStringLiteral("Docs"))
        .rename(QStringLiteral("_Global Information"), QStringLiteral("_global information"));
    writeViewer();
    QDir(client).rename(QStringLiteral("bin/StartApp.exe"), QStringLiteral("bin/startapp.EXE"));
    QDir(client).rename(QStringLiteral("bin"), QStringLiteral("Bin"));
    state->onAddNodeToFav = [this](const QString&) {
        const QString toc = fav + QStringLiteral("qx_toc.xml");
        writeAt(toc, qx::test::TempDir::read(toc).replace("</QX_Books>", QByteArray(kStoreBook) + "</QX_Books>"));
    };
    boxes.queueAnswer(qx::BoxAnswer::Yes);

    auto engine = make();
    ASSERT_TRUE(run(*engine)) << boxTitles().join(QLatin1Char(',')).toStdString();
    const QList<ReportEntry> expected{
        {"Guide", "Guide", fav + "guide/index.htm", "OK"},
        {"Upgrade", "Upgrade", server + "Docs/guide/upgrade.htm", "OK"},
        {"Manual", "Manual", fav + "pages/contents.htm", "OK"},
        {"Manual-->Setup", "Setup", fav + "pages/setup.htm", "OK"},
    };
    EXPECT_EQ(entriesOnDisk(engine->reportPaths().xml), expected);
    EXPECT_EQ(engine->badLinkCount(), 0);

    // Everything went into the files and folders that were there, under their names.
    EXPECT_EQ(QDir(fav).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"guide", "manual.xml", "pages", "qx_toc.xml", "verification_report"}));
    EXPECT_TRUE(
        qx::test::TempDir::read(fav + QStringLiteral("qx_toc.xml")).contains("User Favorites Verification Reports"));
    EXPECT_EQ(engine->reportPaths().html,
              fav + QStringLiteral("verification_report/") + engine->reportFileName() + QStringLiteral(".html"));
    EXPECT_TRUE(qx::test::TempDir::read(engine->reportPaths().html).contains("links=4"));
    EXPECT_EQ(viewerArgs().value(0), QStringLiteral("4"));
}
