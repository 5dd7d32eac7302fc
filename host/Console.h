#pragma once

#include <QString>

#include <cstdio>

namespace qx::host {

// Where a run of qx-admin writes: results to `out`, message boxes, progress and
// complaints to `err`. Tests hand in temporary files.
struct Console {
    std::FILE* out = stdout;
    std::FILE* err = stderr;

    void print(const QString& line) const { write(out, line); }
    // "qx-admin: <message>" on the error stream.
    void complain(const QString& message) const { write(err, QStringLiteral("qx-admin: ") + message); }

    static void write(std::FILE* stream, const QString& line)
    {
        const QByteArray bytes = line.toLocal8Bit() + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
        std::fflush(stream);
    }
};

}  // namespace qx::host
