// The firmware road as the firmware and Bluetooth pages reach it, read back from the
// meta-object: QML binds to these names.
#include <gtest/gtest.h>

#include <QMetaMethod>
#include <vector>

#include "appletlistmodel.h"

namespace {

// One expected meta-object entry: whether it is a signal or an invokable method, its normalised
// signature as indexOfMethod needs it, and its parameter names in declared order.
struct MethodRow {
    QMetaMethod::MethodType type;
    const char* signature;
    std::vector<const char*> argumentNames;
};

// Overloads such as cosUpdateScript(std::string) and cosUpdateScript() are separate meta-methods,
// so each one has its own entry. Parameter names come from the declarations, so renaming a
// parameter breaks this table.
const std::vector<MethodRow> kFirmwareRoad = {
    {QMetaMethod::Signal, "jumpToApplicationPage()", {}},
    {QMetaMethod::Signal, "recoveringAppName(QString)", {"recoveringAppName"}},
    {QMetaMethod::Signal, "isCosNeedUpdateSignal(bool)", {"isCosNeedUpdate"}},
    {QMetaMethod::Signal, "isBlueToothNeedUpdateSignal(bool)", {"isBlueToothNeedUpdate"}},
    {QMetaMethod::Method, "convertScriptThread(bool)", {"isGetVM2BL"}},
    {QMetaMethod::Method, "convertScript(bool)", {"isGetVM2BL"}},
    {QMetaMethod::Method, "switchingEnumThread()", {}},
    {QMetaMethod::Method, "SwitchingEnum()", {}},
    {QMetaMethod::Method, "recoveryAllApplet()", {}},
    {QMetaMethod::Method, "cosUpdateScriptThread()", {}},
    {QMetaMethod::Method, "cosUpdateScript(std::string)", {"cosVersionStr"}},
    {QMetaMethod::Method, "cosUpdateScript()", {}},
    {QMetaMethod::Method, "toothUpdateScriptThread()", {}},
    {QMetaMethod::Method, "toothUpdateScript(std::string)", {"toothVersionStr"}},
    {QMetaMethod::Method, "toothUpdateScript()", {}},
    {QMetaMethod::Method, "blueToothFinishThread()", {}},
    {QMetaMethod::Method, "BlueToothFinish()", {}},
    {QMetaMethod::Method, "testSwitchDeviceThread(bool)", {"isVm2Bl"}},
    {QMetaMethod::Method, "testSwitch(bool)", {"isVm2Bl"}},
    {QMetaMethod::Method, "testInstallCosThread(QString)", {"cosVersion"}},
    {QMetaMethod::Method, "testInstallCos(QString)", {"cosVersion"}},
    {QMetaMethod::Method, "testImageScript(QString)", {"imgQstring"}},
    {QMetaMethod::Method, "storeBootloaderLogo()", {}},
    {QMetaMethod::Method, "showBitMapLogo()", {}},
    {QMetaMethod::Method, "showBitMapPrepareToUpdate()", {}},
    {QMetaMethod::Method, "showBitMapBlueToothToUpdate()", {}},
    {QMetaMethod::Method, "showBitMapUpdateCompleted()", {}},
    {QMetaMethod::Method, "showBitMapUpdateFailed()", {}},
    {QMetaMethod::Method, "showBitMapUpdateFailedThread()", {}},
    {QMetaMethod::Method, "showBitMapRollback()", {}},
    {QMetaMethod::Method, "showBitMapClean()", {}},
};

TEST(ModelInterface, FirmwareRoadMethodsWithTheirArgumentNames) {
    const QMetaObject& meta = AppletListModel::staticMetaObject;
    for (const MethodRow& row : kFirmwareRoad) {
        SCOPED_TRACE(row.signature);
        // indexOfMethod needs the exact normalised signature and returns -1 when there is none.
        const int index = meta.indexOfMethod(row.signature);
        // Comparing with methodOffset rejects -1 and also any method inherited from a base class,
        // so every entry must be declared by AppletListModel itself.
        ASSERT_GE(index, meta.methodOffset());
        const QMetaMethod method = meta.method(index);
        EXPECT_EQ(method.methodType(), row.type);
        // Every entry in the table must return void.
        EXPECT_STREQ(method.typeName(), "void");
        const QList<QByteArray> names = method.parameterNames();
        // This is an assertion, not an expectation, so that the loop below cannot read past
        // row.argumentNames when the counts differ.
        ASSERT_EQ(names.size(), static_cast<int>(row.argumentNames.size()));
        for (int i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], row.argumentNames[i]);
    }
}

}  // namespace
