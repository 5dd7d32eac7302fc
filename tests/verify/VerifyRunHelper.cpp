// One verification run in a process of its own, for the tests of runs at the same time:
//   verify_run_helper CONFIG MINUTE   a run over the suite kept in CONFIG, its clock at
//                                     10:00 plus MINUTE minutes (so every run's report has
//                                     a name of its own); boxes go to standard error;
//                                     exit 0 when the report was produced and filed
//   verify_run_helper --hold FOLDER   holds the favourites lock of FOLDER, says "held" on
//                                     standard output and waits to be ended
//   verify_run_helper --hold-file FILE   the same with a lock file of its own at FILE, as
//                                        the favourites lock makes them
#include "suite/FavoritesLock.h"
#include "suite/IniSuite.h"
#include "support/ScriptedMessageBoxes.h"
#include "verify/CVerifyUserFav.h"

#include <QCoreApplication>
#include <QLockFile>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--hold")) {
        const qx::suite::FavoritesLock lock(args[2], std::chrono::milliseconds(0));
        std::fputs("held\n", stdout);
        std::fflush(stdout);
        for (;;)
            QThread::sleep(60);
    }
    if (args.size() == 3 && args[1] == QLatin1String("--hold-file")) {
        QLockFile lock(args[2]);
        if (!lock.tryLock(0))
            return 1;
        std::fputs("held\n", stdout);
        std::fflush(stdout);
        for (;;)
            QThread::sleep(60);
    }
    if (args.size() != 3)
        return 2;

    const qx::suite::ScopedFactory suite(qx::suite::iniSuiteFactory(args[1]));
    VerifyRegional regional;
    regional.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    const QDateTime at = QDateTime(QDate(2006, 5, 24), QTime(10, 0)).addSecs(60 * args[2].toLongLong());
    regional.now = [at] { return at; };

    qx::ScriptedMessageBoxes boxes;
    QString errMsg;
    bool produced = false;
    {
        CVerifyUserFav engine(boxes, errMsg, regional);
        produced = engine.VerifyUserFavorites();
    }
    for (const auto& box : boxes.boxes())
        std::fprintf(stderr, "%s: %s\n", qPrintable(box.title), qPrintable(box.text));
    return produced ? 0 : 1;
}
