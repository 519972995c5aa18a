// The update-server schema is a wire contract: every field's number, type and label, every enum
// value and every method are checked against the table the peers agree on.

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>
#include <vorlanewallet.grpc.pb.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using google::protobuf::Descriptor;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

// Short aliases keep each row of the tables below on one line. One is what the descriptor reports
// for a proto3 singular field, and the has_optional_keyword check in the field test tells it apart
// from an explicit optional.
constexpr auto S = FieldDescriptor::TYPE_STRING;
constexpr auto I32 = FieldDescriptor::TYPE_INT32;
constexpr auto E = FieldDescriptor::TYPE_ENUM;
constexpr auto M = FieldDescriptor::TYPE_MESSAGE;
constexpr auto One = FieldDescriptor::LABEL_OPTIONAL;  // proto3 singular, implicit presence
constexpr auto Rep = FieldDescriptor::LABEL_REPEATED;

// One expected field. message and typeName are written without the package and dotted through
// nesting, and qualified() adds the package, so "VersionResponse.AppletInfo" becomes
// "vorlanewallet.VersionResponse.AppletInfo". typeName is read only when type is M or E.
struct FieldRow {
    const char* message;  // full name without the package
    const char* field;
    int number;
    FieldDescriptor::Type type;
    FieldDescriptor::Label label;
    const char* typeName;  // message or enum type without the package; "" for scalars
};

const std::vector<FieldRow> kFields = {
    {"VersionRequest", "hardwareModel", 1, S, One, ""},
    {"VersionRequest", "deviceSn", 2, S, One, ""},
    {"VersionRequest", "cosVersion", 3, S, One, ""},
    {"VersionResponse", "code", 1, S, One, ""},
    {"VersionResponse", "appletInfo", 2, M, Rep, "VersionResponse.AppletInfo"},
    {"VersionResponse", "newestCosVersionInfo", 3, M, One, "VersionResponse.CosVersionInfo"},
    {"VersionResponse.AppletInfo", "appletAid", 1, S, One, ""},
    {"VersionResponse.AppletInfo", "appletName", 2, S, One, ""},
    {"VersionResponse.AppletInfo", "hardwareModel", 3, S, One, ""},
    {"VersionResponse.AppletInfo", "versionInfo", 4, M, Rep,
     "VersionResponse.AppletInfo.VersionInfo"},
    {"VersionResponse.AppletInfo", "iconDownloadurl", 5, S, One, ""},
    {"VersionResponse.AppletInfo", "descp", 6, S, One, ""},
    {"VersionResponse.AppletInfo.VersionInfo", "versionNo", 1, S, One, ""},
    {"VersionResponse.AppletInfo.VersionInfo", "size", 2, S, One, ""},
    {"VersionResponse.AppletInfo.VersionInfo", "descp", 3, S, One, ""},
    {"VersionResponse.AppletInfo.VersionInfo", "descp_en", 4, S, One, ""},
    {"VersionResponse.CosVersionInfo", "versionNo", 1, S, One, ""},
    {"VersionResponse.CosVersionInfo", "descp", 2, S, One, ""},
    {"ServerCertRequest", "deviceSn", 1, S, One, ""},
    {"ServerCertRequest", "deviceCert", 2, S, One, ""},
    {"ServerCertRequest", "type", 3, E, One, "ServerCertRequest.RequestType"},
    {"ServerCertRequest", "envType", 4, E, One, "EnvType"},
    {"ServerCertResponse", "code", 1, S, One, ""},
    {"ServerCertResponse", "serveCert", 2, S, One, ""},
    {"ServerCertResponse", "pubKey", 3, S, One, ""},
    {"ServerCertResponse", "sessionID", 4, S, One, ""},
    {"VerifyReciptRequest", "sessionID", 1, S, One, ""},
    {"VerifyReciptRequest", "recipt", 2, S, One, ""},
    {"VerifyReciptRequest", "envType", 3, E, One, "EnvType"},
    {"VerifyReciptRequest", "deviceSn", 4, S, One, ""},
    {"VerifyReciptResponse", "code", 1, S, One, ""},
    {"VerifyReciptResponse", "result", 2, S, One, ""},
    {"ScriptRequest", "sessionID", 1, S, One, ""},
    {"ScriptRequest", "deviceSn", 2, S, One, ""},
    {"ScriptRequest", "appletID", 3, S, One, ""},
    {"ScriptRequest", "appleVersion", 4, S, One, ""},
    {"ScriptRequest", "recipt", 5, S, One, ""},
    {"ScriptRequest", "scriptType", 6, E, One, "ScriptRequest.ScriptType"},
    {"ScriptResponse", "code", 1, S, One, ""},
    {"ScriptResponse", "result", 2, S, One, ""},
    {"ScriptResponse", "deleteScript", 3, S, One, ""},
    {"ScriptResponse", "installScript", 4, S, One, ""},
    {"CosVersionRequest", "envType", 1, E, One, "EnvType"},
    {"CosVersionRequest", "deviceSn", 2, S, One, ""},
    {"CosVersionRequest", "hardwareModel", 3, S, One, ""},
    {"CosVersionRequest", "cosVersion", 4, S, One, ""},
    {"CosVersionResponse", "code", 1, S, One, ""},
    {"CosVersionResponse", "newestCosVersionInfo", 2, M, One, "CosVersionResponse.CosVersionInfo"},
    {"CosVersionResponse.CosVersionInfo", "versionNo", 1, S, One, ""},
    {"CosVersionResponse.CosVersionInfo", "descp", 2, S, One, ""},
    {"CosScriptRequest", "sessionID", 1, S, One, ""},
    {"CosScriptRequest", "deviceSn", 2, S, One, ""},
    {"CosScriptRequest", "cosVersion", 3, S, One, ""},
    {"CosScriptRequest", "recipt", 4, S, One, ""},
    {"CosScriptRequest", "envType", 5, E, One, "EnvType"},
    {"CosScriptResponse", "code", 1, S, One, ""},
    {"CosScriptResponse", "result", 2, S, One, ""},
    {"CosScriptResponse", "cosScript", 3, S, One, ""},
    {"ImageScriptRequest", "sessionID", 1, S, One, ""},
    {"ImageScriptRequest", "deviceSn", 2, S, One, ""},
    {"ImageScriptRequest", "imageNo", 3, I32, Rep, ""},
    {"ImageScriptRequest", "recipt", 4, S, One, ""},
    {"ImageScriptRequest", "envType", 5, E, One, "EnvType"},
    {"ImageScriptRequest", "hardwareModel", 6, S, One, ""},
    {"ImageScriptResponse", "code", 1, S, One, ""},
    {"ImageScriptResponse", "result", 2, S, One, ""},
    {"ImageScriptResponse", "imageScriptInfo", 3, M, Rep, "ImageScriptResponse.ImageScriptInfo"},
    {"ImageScriptResponse.ImageScriptInfo", "imageNo", 1, S, One, ""},
    {"ImageScriptResponse.ImageScriptInfo", "imageScript", 2, S, One, ""},
    {"ImageScriptResponse.ImageScriptInfo", "imageUrl", 3, S, One, ""},
    {"ConvertScriptRequest", "sessionID", 1, S, One, ""},
    {"ConvertScriptRequest", "deviceSn", 2, S, One, ""},
    {"ConvertScriptRequest", "recipt", 3, S, One, ""},
    {"ConvertScriptRequest", "scriptType", 4, E, One, "ConvertScriptRequest.ConvertScriptType"},
    {"ConvertScriptRequest", "envType", 5, E, One, "EnvType"},
    {"ConvertScriptRequest", "hardwareModel", 6, S, One, ""},
    {"ConvertScriptResponse", "code", 1, S, One, ""},
    {"ConvertScriptResponse", "result", 2, S, One, ""},
    {"ConvertScriptResponse", "vm2blScript", 3, S, One, ""},
    {"ConvertScriptResponse", "bl2vmScript", 4, S, One, ""},
    {"BluetoothVersionRequest", "envType", 1, E, One, "EnvType"},
    {"BluetoothVersionRequest", "deviceSn", 2, S, One, ""},
    {"BluetoothVersionRequest", "cosVersion", 3, S, One, ""},
    {"BluetoothVersionRequest", "hardwareModel", 4, S, One, ""},
    {"BluetoothVersionResponse", "code", 1, S, One, ""},
    {"BluetoothVersionResponse", "newestBluetoothVersionInfo", 2, M, One,
     "BluetoothVersionResponse.BluetoothVersionInfo"},
    {"BluetoothVersionResponse.BluetoothVersionInfo", "versionNo", 1, S, One, ""},
    {"BluetoothVersionResponse.BluetoothVersionInfo", "descp", 2, S, One, ""},
    {"BluetoothScriptRequest", "sessionID", 1, S, One, ""},
    {"BluetoothScriptRequest", "deviceSn", 2, S, One, ""},
    {"BluetoothScriptRequest", "bluetoothVersion", 3, S, One, ""},
    {"BluetoothScriptRequest", "recipt", 4, S, One, ""},
    {"BluetoothScriptRequest", "envType", 5, E, One, "EnvType"},
    {"BluetoothScriptResponse", "code", 1, S, One, ""},
    {"BluetoothScriptResponse", "result", 2, S, One, ""},
    {"BluetoothScriptResponse", "bluetoothScript", 3, S, One, ""},
    {"BootloaderVersionRequest", "envType", 1, E, One, "EnvType"},
    {"BootloaderVersionRequest", "deviceSn", 2, S, One, ""},
    {"BootloaderVersionRequest", "cosVersion", 3, S, One, ""},
    {"BootloaderVersionRequest", "hardwareModel", 4, S, One, ""},
    {"BootloaderVersionResponse", "code", 1, S, One, ""},
    {"BootloaderVersionResponse", "newestBootloaderVersionInfo", 2, M, One,
     "BootloaderVersionResponse.BootloaderVersionInfo"},
    {"BootloaderVersionResponse.BootloaderVersionInfo", "versionNo", 1, S, One, ""},
    {"BootloaderVersionResponse.BootloaderVersionInfo", "descp", 2, S, One, ""},
    {"BootloaderScriptRequest", "sessionID", 1, S, One, ""},
    {"BootloaderScriptRequest", "deviceSn", 2, S, One, ""},
    {"BootloaderScriptRequest", "bootloaderVersion", 3, S, One, ""},
    {"BootloaderScriptRequest", "recipt", 4, S, One, ""},
    {"BootloaderScriptRequest", "envType", 5, E, One, "EnvType"},
    {"BootloaderScriptResponse", "code", 1, S, One, ""},
    {"BootloaderScriptResponse", "result", 2, S, One, ""},
    {"BootloaderScriptResponse", "bootloaderScript", 3, S, One, ""},
};

// One expected enum value. enumName uses the same unqualified dotted form as FieldRow, so a nested
// enum carries its message, as in "ScriptRequest.ScriptType".
struct EnumRow {
    const char* enumName;
    const char* value;
    int number;
};

// Must list every value of every enum, because the enum test compares each enum's value count with
// its number of rows here. Each enum has a value 0, which proto3 uses as the default and does not
// send on the wire.
const std::vector<EnumRow> kEnumValues = {
    {"EnvType", "VM", 0},
    {"EnvType", "BOOTLOADER", 1},
    {"ServerCertRequest.RequestType", "MANAGE", 0},
    {"ServerCertRequest.RequestType", "VERIFY", 1},
    {"ScriptRequest.ScriptType", "ALLSCRIPT", 0},
    {"ScriptRequest.ScriptType", "INSTALLSCRIPT", 1},
    {"ScriptRequest.ScriptType", "UNINSTALLSCRIPT", 2},
    {"ConvertScriptRequest.ConvertScriptType", "ALLSCRIPT", 0},
    {"ConvertScriptRequest.ConvertScriptType", "VM2BLSCRIPT", 1},
    {"ConvertScriptRequest.ConvertScriptType", "BL2VMSCRIPT", 2},
};

// Each tuple holds the method name, request type and response type, all without the package. The
// tuple count is also the number of methods the service must have.
const std::vector<std::tuple<const char*, const char*, const char*>> kMethods = {
    {"getAppVersion", "VersionRequest", "VersionResponse"},
    {"getServeCert", "ServerCertRequest", "ServerCertResponse"},
    {"verifyRecipt", "VerifyReciptRequest", "VerifyReciptResponse"},
    {"getScript", "ScriptRequest", "ScriptResponse"},
    {"getCosVersion", "CosVersionRequest", "CosVersionResponse"},
    {"getCosScript", "CosScriptRequest", "CosScriptResponse"},
    {"getImageScript", "ImageScriptRequest", "ImageScriptResponse"},
    {"getConvertScript", "ConvertScriptRequest", "ConvertScriptResponse"},
    {"getBluetoothVersion", "BluetoothVersionRequest", "BluetoothVersionResponse"},
    {"getBluetoothScript", "BluetoothScriptRequest", "BluetoothScriptResponse"},
    {"getBootloaderVersion", "BootloaderVersionRequest", "BootloaderVersionResponse"},
    {"getBootloaderScript", "BootloaderScriptRequest", "BootloaderScriptResponse"},
};

// Adds the package prefix so that table names compare equal to descriptor full_name() values.
std::string qualified(const std::string& name) { return "vorlanewallet." + name; }

// Any generated message leads to the descriptor of the whole file. VersionRequest serves only as
// that handle, and every test looks types up through this file's pool.
const FileDescriptor* schema() { return vorlanewallet::VersionRequest::descriptor()->file(); }

// Appends d and then, depth first, every message nested in it at any depth, so VersionResponse,
// its AppletInfo and AppletInfo's VersionInfo all end up in out.
void collectMessages(const Descriptor* d, std::vector<const Descriptor*>& out) {
    out.push_back(d);
    for (int i = 0; i < d->nested_type_count(); ++i) {
        collectMessages(d->nested_type(i), out);
    }
}

// Collects every message in the file, top-level and nested, for the check that no field exists
// beyond the table.
std::vector<const Descriptor*> allMessages() {
    std::vector<const Descriptor*> out;
    for (int i = 0; i < schema()->message_type_count(); ++i) {
        collectMessages(schema()->message_type(i), out);
    }
    return out;
}

// Proto3 syntax matters to the other tests: under it, singular fields report LABEL_OPTIONAL
// without presence, and repeated int32 fields are packed by default.
TEST(Schema, FileIsProto3InPackage) {
    EXPECT_EQ(schema()->name(), "vorlanewallet.proto");
    EXPECT_EQ(schema()->package(), "vorlanewallet");
    EXPECT_EQ(schema()->syntax(), FileDescriptor::SYNTAX_PROTO3);
}

// Checks the table in both directions. Each row must exist with the stated number, type, label and
// type name, and each field in the schema must have a row.
TEST(Schema, EveryFieldMatchesTheTable) {
    // Holds the (qualified message, field) pair of every row for the reverse check below.
    std::set<std::pair<std::string, std::string>> expected;
    for (const FieldRow& row : kFields) {
        // Labels any failure below with its row, e.g. "ServerCertRequest.envType".
        SCOPED_TRACE(std::string(row.message) + "." + row.field);
        expected.insert({qualified(row.message), row.field});
        const Descriptor* message = schema()->pool()->FindMessageTypeByName(qualified(row.message));
        // ASSERT ends the whole test here, so the rows after a missing message or field go
        // unchecked until this one passes.
        ASSERT_NE(message, nullptr);
        const FieldDescriptor* field = message->FindFieldByName(row.field);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->number(), row.number);
        EXPECT_EQ(field->type(), row.type);
        EXPECT_EQ(field->label(), row.label);
        // A oneof member or a field written with proto3 optional would have presence and a has_
        // accessor, which the table's One does not allow. Proto3 optional also puts the field into
        // a synthetic oneof.
        EXPECT_EQ(field->containing_oneof(), nullptr);
        EXPECT_FALSE(field->has_optional_keyword());
        // Only message and enum fields carry a type name; for scalars typeName is not read.
        if (row.type == M) {
            EXPECT_EQ(field->message_type()->full_name(), qualified(row.typeName));
        } else if (row.type == E) {
            EXPECT_EQ(field->enum_type()->full_name(), qualified(row.typeName));
        }
        // Among the table's types only repeated int32 can be packed. ImageScriptRequest.imageNo is
        // the one such row, and the wire test expects its packed form.
        if (row.label == Rep && row.type == I32) {
            EXPECT_TRUE(field->is_packed());
        }
    }
    // And nothing beyond the table.
    for (const Descriptor* message : allMessages()) {
        // Walks nested messages too, so a new field in VersionResponse.AppletInfo.VersionInfo
        // fails here just as one in a top-level message does.
        for (int i = 0; i < message->field_count(); ++i) {
            // count is 1 for a listed pair and 0 otherwise; the streamed text names the extra
            // field.
            EXPECT_TRUE(expected.count({message->full_name(), message->field(i)->name()}))
                << message->full_name() << "." << message->field(i)->name()
                << " is not in the contract";
        }
    }
}

// Applies the same two-way check as for fields. Each row's value must exist with its number, and
// each enum named in the table must have no values beyond its rows.
TEST(Schema, EveryEnumValueMatchesTheTable) {
    std::set<std::string> enums;
    for (const EnumRow& row : kEnumValues) {
        SCOPED_TRACE(std::string(row.enumName) + "." + row.value);
        // Gathers the qualified names of the enums the table mentions.
        enums.insert(qualified(row.enumName));
        const EnumDescriptor* e = schema()->pool()->FindEnumTypeByName(qualified(row.enumName));
        ASSERT_NE(e, nullptr);
        const auto* value = e->FindValueByName(row.value);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->number(), row.number);
    }
    // Each name here was found in the first loop, where a failed ASSERT_NE would already have
    // ended the test, so e is not null.
    for (const std::string& name : enums) {
        const EnumDescriptor* e = schema()->pool()->FindEnumTypeByName(name);
        // The rows for this enum, e.g. 3 for vorlanewallet.ScriptRequest.ScriptType, must equal
        // its value_count.
        const auto rows =
            std::count_if(kEnumValues.begin(), kEnumValues.end(),
                          [&](const EnumRow& r) { return qualified(r.enumName) == name; });
        EXPECT_EQ(e->value_count(), rows) << name;
    }
    // Nested enums belong to their messages and are not counted here.
    EXPECT_EQ(schema()->enum_type_count(), 1);  // EnvType is the only top-level enum
}

// Checks the single service by name, then each method's types, and that neither side of any method
// streams.
TEST(Schema, ServiceHasTheTwelveUnaryMethods) {
    ASSERT_EQ(schema()->service_count(), 1);
    const auto* service = schema()->service(0);
    EXPECT_EQ(service->full_name(), "vorlanewallet.VorlaneWalletServer");
    // The count equals the table size and every distinct table name is found below, so the service
    // has exactly the table's methods.
    ASSERT_EQ(service->method_count(), static_cast<int>(kMethods.size()));
    for (const auto& [name, input, output] : kMethods) {
        SCOPED_TRACE(name);
        const auto* method = service->FindMethodByName(name);
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(method->input_type()->full_name(), qualified(input));
        EXPECT_EQ(method->output_type()->full_name(), qualified(output));
        // Both flags false means a unary call: one request and one response.
        EXPECT_FALSE(method->client_streaming());
        EXPECT_FALSE(method->server_streaming());
    }
}

}  // namespace
