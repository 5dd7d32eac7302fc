#pragma once

#include "host/Console.h"
#include "suite/IniSuite.h"
#include "suite/SuiteFactory.h"
#include "support/SampleConfig.h"
#include "support/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

namespace qx::test {

// A copy of the bundled sample suite in a scratch folder, with a fresh configuration
// pointing at the copy, installed as the library's suite for the test's life.
class SampleSuite {
public:
    SampleSuite()
    {
        const QString sample = QStringLiteral(QX_SAMPLE_DIR);
        QDirIterator it(sample, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to = dir_.file(QDir(sample).relativeFilePath(from));
            QDir().mkpath(QFileInfo(to).absolutePath());
            QFile::copy(from, to);
        }
        dir_.write(QStringLiteral("Corvane.ini"), sampleConfig(root()));
        factory_.emplace(suite::iniSuiteFactory(ini()));
    }

    QString root() const { return dir_.path(); }  // ends with "/"
    QString file(const QString& relative) const { return dir_.file(relative); }
    QString ini() const { return dir_.file(QStringLiteral("Corvane.ini")); }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
    std::optional<suite::ScopedFactory> factory_;
};

// The two output streams of a run, as temporary files read back as text.
class CapturedConsole {
public:
    host::Console console() const { return {out_.get(), err_.get()}; }
    QString out() const { return read(out_.get()); }
    QString err() const { return read(err_.get()); }

private:
    struct Close {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    static QString read(std::FILE* f)
    {
        std::fflush(f);
        std::rewind(f);
        QByteArray bytes;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            bytes.append(buffer, qsizetype(n));
        std::fseek(f, 0, SEEK_END);
        return QString::fromLocal8Bit(bytes);
    }
    std::unique_ptr<std::FILE, Close> out_{std::tmpfile()};
    std::unique_ptr<std::FILE, Close> err_{std::tmpfile()};
};

// The boxes a --dialog-log file recorded, one JSON object per line.
inline QList<QJsonObject> readDialogLog(const QString& path)
{
    QList<QJsonObject> boxes;
    for (const QByteArray& line : TempDir::read(path).split('\n')) {
        if (!line.isEmpty())
            boxes << QJsonDocument::fromJson(line).object();
    }
    return boxes;
}

// Raises `signalNumber` while the engine is being created (it asks the suite for the
// favourites folder), that is during the run, before its first entry. Once: a second
// signal is the user insisting, and ends the process.
inline void signalWhileReadingFavorites(int signalNumber)
{
    auto& creator = suite::factory().favoritesFolder;
    creator = [previous = creator, signalNumber, raised = false]() mutable {
        if (!raised)
            ::raise(signalNumber);
        raised = true;
        return previous();
    };
}

}  // namespace qx::test
