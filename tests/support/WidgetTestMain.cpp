#include <QApplication>

#include <gtest/gtest.h>

// The widget test programs (browse, control, host) run with a QApplication on the
// offscreen platform unless the environment names another one (a real X server, say).
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
