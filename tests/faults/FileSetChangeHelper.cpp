// A change of several files in a process of its own, to be killed at its file-system
// calls:   file_set_change_helper apply|recover FOLDER COUNT
// apply replaces FOLDER/fI.xml ("before I\n") by "after I\n" for I = 1..COUNT as one
// change journalled in FOLDER/.journal; recover finishes what a killed apply left.
#include "platform/Error.h"
#include "platform/files/FileSetChange.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    const QString folder = args[2];
    qx::FileSetChange change(folder + QStringLiteral("/.journal"));
    try {
        if (args[1] == QLatin1String("recover")) {
            change.recover();
            return 0;
        }
        std::vector<qx::FileSetChange::Change> changes;
        for (int i = 1; i <= args[3].toInt(); ++i) {
            const QString path = folder + QStringLiteral("/f%1.xml").arg(i);
            changes.push_back(
                {path, "before " + QByteArray::number(i) + "\n", "after " + QByteArray::number(i) + "\n"});
        }
        change.apply(QStringLiteral("repair"), changes);
    } catch (const qx::Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    return 0;
}
