// A whole verification run over fuzzed favourites: the input is QX_TOC.xml and up to
// four book favourites files ("book1.xml" ... "book4.xml"), one after the other, each
// ended by a line "====". The server is a copy of the sample suite's (pages and report
// style sheet), the message boxes are scripted and answer No to viewing the report.
// A run may refuse any input, but a run that succeeds leaves favourites that load again.
#include "../FuzzCheck.h"
#include "platform/xml/Xml.h"
#include "suite/IniSuite.h"
#include "suite/SuiteFactory.h"
#include "support/SampleConfig.h"
#include "support/ScriptedMessageBoxes.h"
#include "verify/CVerifyUserFav.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

const QByteArray kFileEnd = "\n====\n";
constexpr int kBookFiles = 4;

void copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QDir(from).relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QX_FUZZ_CHECK(QFile::copy(source, target));
    }
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QX_FUZZ_CHECK(file.open(QIODevice::WriteOnly));
    QX_FUZZ_CHECK(file.write(content) == content.size());
}

// The suite around the favourites, made once; removed when the program ends.
struct Scene {
    QTemporaryDir root;
    QString fav;
    std::unique_ptr<qx::suite::ScopedFactory> suite;

    Scene()
    {
        QX_FUZZ_CHECK(root.isValid());
        const QString top = root.path() + QLatin1Char('/');
        fav = top + QStringLiteral("fav/");
        copyTree(QStringLiteral(QX_SAMPLE_DIR "/server/"), top + QStringLiteral("server/"));
        QDir().mkpath(top + QStringLiteral("client/bin"));
        // The server doubles as drive D:, so that links naming a drive resolve too.
        const QString config = top + QStringLiteral("Corvane.ini");
        writeFile(config,
                  qx::test::sampleConfig(top,
                                         {QStringLiteral("FavoritesFolder/Location=") + fav,
                                          QStringLiteral("SystemInfo/UserName=fuzz"),
                                          QStringLiteral("System/Directory=") + top,
                                          QStringLiteral("DriveRoots/D=") + top + QStringLiteral("server")}));
        suite = std::make_unique<qx::suite::ScopedFactory>(qx::suite::iniSuiteFactory(config));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    static Scene s;

    // A fresh favourites folder for every input: reports and books of earlier runs go.
    QX_FUZZ_CHECK(QDir(s.fav).removeRecursively() || !QFileInfo::exists(s.fav));
    QX_FUZZ_CHECK(QDir().mkpath(s.fav));
    qsizetype start = 0;
    for (int part = 0; part <= kBookFiles && start <= input.size(); ++part) {
        qsizetype end = input.indexOf(kFileEnd, start);
        if (end < 0)
            end = input.size();
        const QString name = part == 0 ? QStringLiteral("QX_TOC.xml") : QStringLiteral("book%1.xml").arg(part);
        writeFile(s.fav + name, input.mid(start, end - start));
        start = end + kFileEnd.size();
    }

    qx::ScriptedMessageBoxes boxes;
    QString errMsg;
    VerifyRegional regional;
    regional.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    regional.now = [] { return QDateTime(QDate(2006, 5, 24), QTime(10, 30, 45)); };
    bool verified = false;
    {
        CVerifyUserFav engine(boxes, errMsg, regional);
        verified = engine.VerifyUserFavorites();
    }

    if (verified) {
        qx::xml::Document favorites;
        QX_FUZZ_CHECK(favorites.load(s.fav + QStringLiteral("QX_TOC.xml"), qx::ReadLimits{}));
    }
    return 0;
}
