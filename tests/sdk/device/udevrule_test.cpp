// The shipped udev rule grants the user at the desktop exactly the hidraw nodes of the devices
// the transport lists: every product of the rule's vendor is plugged and the lists compared.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <utility>

#include "device/vorlanehiddevice.h"
#include "scriptedresponder.h"
#include "simbus.h"

namespace {

using Ids = std::set<std::pair<int, int>>;  // vendor, product

// The ids of the rule lines that tag a hidraw node for the desktop user.
Ids idsTheRuleGrants(const std::string& file) {
    std::ifstream in(file);
    EXPECT_TRUE(in) << file;
    const std::regex grant(R"re(^SUBSYSTEM=="hidraw", ATTRS\{idVendor\}=="([0-9a-f]{4})", )re"
                           R"re(ATTRS\{idProduct\}=="([0-9a-f]{4})", TAG\+="uaccess"$)re");
    Ids ids;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::smatch m;
        EXPECT_TRUE(std::regex_match(line, m, grant)) << line;
        if (m.size() == 3) ids.emplace(std::stoi(m[1], nullptr, 16), std::stoi(m[2], nullptr, 16));
    }
    return ids;
}

TEST(UdevRule, GrantsExactlyTheDevicesTheTransportLists) {
    const Ids granted = idsTheRuleGrants(VOR_UDEV_RULE);
    ASSERT_FALSE(granted.empty());
    std::set<int> vendors;
    for (const auto& id : granted) vendors.insert(id.first);
    ASSERT_EQ(vendors.size(), 1u);

    vorsim::Bus& bus = vorsim::Bus::instance();
    bus.reset();
    auto responder = std::make_shared<vorsim::ScriptedResponder>();
    const int vendor = *vendors.begin();
    for (int product = 0; product <= 0xFFFF; ++product)
        bus.plug(vendor, product, {std::to_string(product)}, responder);
    Ids listed;
    for (const std::string& path : vor::VorlaneHidDevice::enumDevice())
        listed.emplace(vendor, std::stoi(path));
    bus.reset();
    EXPECT_EQ(listed, granted);
}

}  // namespace
