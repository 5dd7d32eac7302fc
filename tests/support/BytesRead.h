#pragma once

#include <QByteArray>
#include <QFile>

#include <gtest/gtest.h>

namespace qx::test {

// Counts what this process reads (from files, pipes and the like) from the object's
// making on, as the kernel counts it (rchar of /proc/self/io), so that a statement that
// must not read a file is caught reading it.
class BytesRead {
public:
    BytesRead() : start_(total()) {}

    // For EXPECT_TRUE: whether less than `bytes` has been read so far.
    ::testing::AssertionResult lessThan(qint64 bytes) const
    {
        const qint64 now = total();
        if (start_ < 0 || now < 0)
            return ::testing::AssertionFailure() << "the kernel does not count this process's reads";
        const qint64 read = now - start_;
        return (read < bytes ? ::testing::AssertionSuccess() : ::testing::AssertionFailure())
            << read << " bytes read, " << bytes << " allowed";
    }

private:
    static qint64 total()
    {
        QFile io(QStringLiteral("/proc/self/io"));
        if (!io.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : io.readAll().split('\n')) {
            if (line.startsWith("rchar:"))
                return line.mid(6).trimmed().toLongLong();
        }
        return -1;
    }

    qint64 start_;
};

}  // namespace qx::test
