/*
 * Runs the QML test cases under the name qml, with one QmlTestSetup set up before the application
 * and told of each new engine.
 */
#include <QtQuickTest>

#include "qmltestsetup.h"

QUICK_TEST_MAIN_WITH_SETUP(qml, QmlTestSetup)
