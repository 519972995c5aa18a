// The file of applets to restore, of any content: read without a crash, and a record that was
// read is written back to the same record.
#include <QByteArray>
#include <QLoggingCategory>
#include <cstddef>
#include <cstdint>

#include "appletstorestore.h"
#include "fuzzcheck.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QLoggingCategory::setFilterRules("default.debug=false");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QString why;
    const std::optional<AppletsToRestore> record = parseAppletsToRestore(bytes, why);
    FUZZ_CHECK(record.has_value() || !why.isEmpty());
    if (record) {
        const std::optional<AppletsToRestore> again =
            parseAppletsToRestore(formatAppletsToRestore(*record), why);
        FUZZ_CHECK(again.has_value() && *again == *record);
    }
    return 0;
}
