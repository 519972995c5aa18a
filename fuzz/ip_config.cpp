// "ip_config.info" of any content: the address is the file's first word (bytes between white
// space) whole, or the default when the file holds no word.
#include <QDir>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzzcheck.h"
#include "serveraddress.h"

namespace {

const std::string kDefault = "update.example.com:4197";

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string firstWord(const std::string& text) {
    size_t begin = 0;
    while (begin < text.size() && isSpace(text[begin])) ++begin;
    size_t end = begin;
    while (end < text.size() && !isSpace(text[end])) ++end;
    return text.substr(begin, end - begin);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QLoggingCategory::setFilterRules("default.debug=false");
    static QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid() && QDir::setCurrent(dir.path()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream file("ip_config.info", std::ios::binary | std::ios::trunc);
        file << text;
    }
    const std::string word = firstWord(text);
    FUZZ_CHECK(readServerAddress(kDefault) == (word.empty() ? kDefault : word));
    return 0;
}
