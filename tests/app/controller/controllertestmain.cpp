// GoogleTest with a core application: the controller is a QObject and its developer log goes
// through Qt's debug stream.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <clocale>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The user log's time of day in its plain form, so tests can strip the stamp.
    std::setlocale(LC_ALL, "C");
    // Developer lines are many; a test that reads them turns them on itself.
    QLoggingCategory::setFilterRules("default.debug=false");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
