#pragma once

#include <QByteArray>
#include <QFile>

#include <gtest/gtest.h>

namespace qx::test {

// The report style sheet of tests/support/slow_sheet.xsl, which takes seconds within the
// default operation limits, halving `leaves` down to ones (2^20 take 1.5 s of a core).
inline QByteArray slowSheet(int leaves = 1 << 20)
{
    QFile file(QStringLiteral(QX_TEST_SUPPORT_DIR "/slow_sheet.xsl"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "cannot read " << file.fileName().toStdString();
    return file.readAll().replace("select=\"1048576\"", "select=\"" + QByteArray::number(leaves) + "\"");
}

}  // namespace qx::test
