#pragma once

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace qx::test {

// Base fixture of widget tests: fails a test that leaves a top-level widget behind
// (a dialog not closed, a tab not destroyed).
class WidgetTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        QCoreApplication::processEvents();
        const auto left = QApplication::topLevelWidgets();
        QStringList names;
        for (QWidget* w : left)
            names << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
        EXPECT_TRUE(left.isEmpty()) << "top-level widgets left: " << names.join(QLatin1String(", ")).toStdString();
        for (QWidget* w : left)
            w->deleteLater();  // keep the next test clean even after a failure
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

}  // namespace qx::test
