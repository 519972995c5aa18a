#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QVector>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // dataChanged carries its roles across threads.
    qRegisterMetaType<QVector<int>>();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
