// The QML-facing interface, read back from the meta-object: QML binds to these names.
#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QMetaProperty>

#include "cvorkey.h"

namespace {

// One expected meta-method: its kind, normalized signature, return type name and parameter names.
struct MethodRow {
    QMetaMethod::MethodType type;
    const char* signature;
    const char* returnType;
    std::vector<const char*> argumentNames;
};

// Order is part of the contract, since entry i is compared with the i-th own method. A name listed
// twice, the second time without its last argument, such as converDeviceThread, matches how moc
// lists a method with a defaulted last argument: two entries, fuller form first. Parameter names
// are compared exactly as spelled here.
const std::vector<MethodRow> kMethods = {
    {QMetaMethod::Signal, "changeProgress(float)", "void", {"fPorgress"}},
    {QMetaMethod::Signal, "changeIsInsert(bool,bool)", "void", {"isInsertKey", "isMoreKey"}},
    {QMetaMethod::Signal, "changeIsInsert(bool)", "void", {"isInsertKey"}},
    {QMetaMethod::Signal, "changeLogText(QString)", "void", {"msg"}},
    {QMetaMethod::Signal, "changeBusy(bool)", "void", {"isRunning"}},
    {QMetaMethod::Signal, "changedIsBootLoaderState(bool)", "void", {"isBootLoader"}},
    {QMetaMethod::Signal, "convertDeviceFinishSignal()", "void", {}},
    {QMetaMethod::Signal, "cosUpdateStartSignal()", "void", {}},
    {QMetaMethod::Signal, "cosUpdateSuccessSignal()", "void", {}},
    {QMetaMethod::Signal, "cosUpdateFailedSignal()", "void", {}},
    {QMetaMethod::Signal, "changeCosUpdateProgress(float)", "void", {"fPorgress"}},
    {QMetaMethod::Signal, "blueToothUpdateStartSignal()", "void", {}},
    {QMetaMethod::Signal, "blueToothUpdateSuccessSignal()", "void", {}},
    {QMetaMethod::Signal, "blueToothUpdateFailedSignal()", "void", {}},
    {QMetaMethod::Signal, "changeBlueToothUpdateProgress(float)", "void", {"fPorgress"}},
    {QMetaMethod::Signal, "isOperatorSuccess(bool)", "void", {"isSuccess"}},
    {QMetaMethod::Signal, "isBLOperatorSuccess(bool)", "void", {"isSuccess"}},
    {QMetaMethod::Signal, "userCancelSignal()", "void", {}},
    {QMetaMethod::Signal, "changeIsSwitching(bool)", "void", {"isSwitching"}},
    {QMetaMethod::Signal, "okIsClick()", "void", {}},
    {QMetaMethod::Signal, "showTipUpdate()", "void", {}},
    {QMetaMethod::Signal, "closeTipUpdate()", "void", {}},
    {QMetaMethod::Method, "disConnectThread()", "void", {}},
    {QMetaMethod::Method, "isKeyInsertThread()", "void", {}},
    {QMetaMethod::Method, "isKeyInsert()", "void", {}},
    {QMetaMethod::Method, "monitorThread()", "void", {}},
    {QMetaMethod::Method, "converDeviceThread(VOR_UINT16,bool)", "void", {"deviceID", "isVM2BL"}},
    {QMetaMethod::Method, "converDeviceThread(VOR_UINT16)", "void", {"deviceID"}},
    {QMetaMethod::Method, "ConvertDevice(VOR_UINT16,bool)", "int", {"deviceID", "isVM2BL"}},
    {QMetaMethod::Method, "ConvertDevice(VOR_UINT16)", "int", {"deviceID"}},
    {QMetaMethod::Method, "doDeviceConvert(bool)", "void", {"isVM2BL"}},
    {QMetaMethod::Method, "doDeviceConvert()", "void", {}},
    {QMetaMethod::Method, "doCosUpdate()", "bool", {}},
    {QMetaMethod::Method, "doBootloaderUpdate()", "bool", {}},
    {QMetaMethod::Method, "doToothUpdate(std::vector<std::string>)", "void", {"imgScriptList"}},
    {QMetaMethod::Method, "connectDevice()", "void", {}},
    {QMetaMethod::Method, "testGetBLCert()", "void", {}},
    {QMetaMethod::Method, "getCosversion()", "std::string", {}},
    {QMetaMethod::Method, "getBluetoothversion()", "std::string", {}},
    {QMetaMethod::Method, "testGetCosversion()", "void", {}},
    {QMetaMethod::Method, "isSelectBootlooaderAppSuccess()", "bool", {}},
    {QMetaMethod::Method, "getBootLoaderCurrentState()", "QString", {}},
    {QMetaMethod::Method, "testGetBootLoaderSN()", "void", {}},
    {QMetaMethod::Method, "isSuspend(bool)", "void", {"isSwitching"}},
};

TEST(ControllerInterface, MethodsInOrderWithTheirArgumentNames) {
    const QMetaObject& meta = CVorKey::staticMetaObject;
    // Subtracting the offset leaves only the methods CVorKey declares itself, not those inherited
    // from QObject.
    const int own = meta.methodCount() - meta.methodOffset();
    ASSERT_EQ(own, static_cast<int>(kMethods.size()));
    for (int i = 0; i < own; ++i) {
        const MethodRow& row = kMethods[i];
        // Method i of the class sits at methodOffset plus i in the meta-object's numbering.
        QMetaMethod method = meta.method(meta.methodOffset() + i);
        SCOPED_TRACE(row.signature);
        EXPECT_EQ(method.methodType(), row.type);
        EXPECT_EQ(method.methodSignature().toStdString(), row.signature);
        // The return type is compared as its normalized name text, so std::string and QString are
        // checked by spelling.
        EXPECT_STREQ(method.typeName(), row.returnType);
        // Every entry, signals included, is expected public; a protected or private one fails
        // here.
        EXPECT_EQ(method.access(), QMetaMethod::Public);
        std::vector<std::string> names;
        for (const QByteArray& n : method.parameterNames()) names.push_back(n.toStdString());
        // An unnamed parameter would show as an empty name and fail the comparison.
        EXPECT_EQ(names,
                  std::vector<std::string>(row.argumentNames.begin(), row.argumentNames.end()));
    }
}

TEST(ControllerInterface, OneReadOnlyPropertyThatReadsFalse) {
    const QMetaObject& meta = CVorKey::staticMetaObject;
    // Exactly one property beyond those inherited from QObject.
    ASSERT_EQ(meta.propertyCount() - meta.propertyOffset(), 1);
    QMetaProperty property = meta.property(meta.propertyOffset());
    EXPECT_STREQ(property.name(), "getIskeyInsert");
    EXPECT_STREQ(property.typeName(), "bool");
    EXPECT_TRUE(property.isReadable());
    EXPECT_FALSE(property.isWritable());
    // Read-only with no notify signal, so a QML binding on it is never re-evaluated by a change
    // signal.
    EXPECT_FALSE(property.hasNotifySignal());
    CVorKey key;
    // On a controller that never watched for a device the property reads false.
    EXPECT_EQ(property.read(&key), QVariant(false));
}

}  // namespace
