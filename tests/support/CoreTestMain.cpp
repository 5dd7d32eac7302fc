#include <QCoreApplication>

#include <gtest/gtest.h>

// The core's test programs (platform, suite, verify) run with a QCoreApplication: the
// code they test links no Qt Widgets and needs no display.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
