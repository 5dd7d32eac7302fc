#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

namespace qx::test {

// A scratch folder for one test, removed afterwards, with small helpers to lay out
// fixture files.
class TempDir {
public:
    TempDir() { dir_.setAutoRemove(true); }
    // The folder, ending with "/".
    QString path() const { return dir_.path() + QLatin1Char('/'); }
    QString file(const QString& relative) const { return path() + relative; }

    // Writes a file (parent folders made as needed) and returns its full path.
    QString write(const QString& relative, const QByteArray& content) const
    {
        const QString full = file(relative);
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile f(full);
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
        return full;
    }
    QString mkdir(const QString& relative) const
    {
        QDir().mkpath(file(relative));
        return file(relative);
    }
    static QByteArray read(const QString& full)
    {
        QFile f(full);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir dir_;
};

}  // namespace qx::test
