// A repair's change of several favourites files killed outright (SIGKILL) at any of its
// file-system calls: once the next program has recovered, every file holds what it held
// before or every file what it holds after, nothing of the change is left beside the
// files, and a finished change keeps its record for undoing.
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

constexpr int kFiles = 3;

class KilledRepairTest : public ::testing::Test {
protected:
    void reset()
    {
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        for (int i = 1; i <= kFiles; ++i)
            tmp.write(QStringLiteral("root/f%1.xml").arg(i), "before " + QByteArray::number(i) + "\n");
    }

    struct Run {
        int exitCode = -1;
        bool killed = false;
        bool struck = false;
        QMap<QString, long> counts;
    };
    Run helper(const QString& mode, const QString& kind = {}, long at = 0) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString log = tmp.file(QStringLiteral("fault.log"));
        QFile::remove(log);
        if (mode == QLatin1String("apply")) {
            env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QX_IO_FAULTS));
            env.insert(QStringLiteral("QX_FAULT_ROOT"), root);
            env.insert(QStringLiteral("QX_FAULT_LOG"), log);
            if (at > 0) {
                env.insert(QStringLiteral("QX_FAULT_KIND"), kind);
                env.insert(QStringLiteral("QX_FAULT_AT"), QString::number(at));
                env.insert(QStringLiteral("QX_FAULT_KILL"), QStringLiteral("1"));
            }
        }
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(FILE_SET_CHANGE_HELPER), {mode, root, QString::number(kFiles)});
        process.waitForFinished(60000);
        Run run;
        run.killed = process.exitStatus() == QProcess::CrashExit;
        run.exitCode = process.exitCode();
        for (const QByteArray& line : qx::test::TempDir::read(log).split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 3 && words[0] == "struck")
                run.struck = true;
            else if (words.size() == 2)
                run.counts[QString::fromLatin1(words[0])] = words[1].toLong();
        }
        return run;
    }

    // "before" or "after" when every file says so; else what each says.
    QString state() const
    {
        QStringList says;
        for (int i = 1; i <= kFiles; ++i)
            says << QString::fromLatin1(qx::test::TempDir::read(root + QStringLiteral("/f%1.xml").arg(i)))
                        .section(QLatin1Char(' '), 0, 0);
        says.removeDuplicates();
        return says.join(QLatin1Char(','));
    }

    qx::test::TempDir tmp;
    QString root = tmp.file(QStringLiteral("root"));
};

TEST_F(KilledRepairTest, AChangeKilledAnywhereIsWholeOrAbsentOnceRecovered)
{
    reset();
    const Run clean = helper(QStringLiteral("apply"));
    ASSERT_EQ(clean.exitCode, 0);
    ASSERT_EQ(state(), QStringLiteral("after"));
    int kills = 0;
    QSet<QString> outcomes;
    for (const char* kind : {"openat", "write", "fsync", "linkat", "rename", "unlink", "mkdir"}) {
        const long count = clean.counts.value(QLatin1String(kind));
        for (long at = 1; at <= count; ++at) {
            SCOPED_TRACE(std::string("killed at ") + kind + " number " + std::to_string(at));
            reset();
            const Run killed = helper(QStringLiteral("apply"), QLatin1String(kind), at);
            if (!killed.struck)
                continue;
            ++kills;
            EXPECT_TRUE(killed.killed);
            ASSERT_EQ(helper(QStringLiteral("recover")).exitCode, 0);
            const QString now = state();
            EXPECT_TRUE(now == QLatin1String("before") || now == QLatin1String("after")) << now.toStdString();
            outcomes.insert(now);
            // Nothing of the change beside the files; the journal folder holds a
            // finished change's record or nothing but what SaveFile clears itself.
            QStringList beside = QDir(root).entryList(QDir::Files | QDir::Hidden);
            beside.removeIf([](const QString& name) {
                return name.startsWith(QLatin1String(".f")) && name.contains(QLatin1String(".qxtmp-"));
            });
            EXPECT_EQ(beside.size(), kFiles) << beside.join(QLatin1Char(' ')).toStdString();
            const QStringList record =
                QDir(root + QStringLiteral("/.journal")).entryList({QStringLiteral("*.done")}, QDir::Files);
            EXPECT_EQ(record.size(), now == QLatin1String("after") ? 1 : 0)
                << record.join(QLatin1Char(' ')).toStdString();
            if (HasFailure())
                return;
        }
    }
    EXPECT_GE(kills, 20);
    EXPECT_EQ(outcomes, QSet<QString>({QStringLiteral("before"), QStringLiteral("after")}));
}

}  // namespace
