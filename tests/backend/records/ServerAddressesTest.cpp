/*
 * Checks how ServerAddresses turns a JSON asset into one server entry and into full URLs. Most
 * tests write a small asset into the temp folder, build a ServerAddresses on its path and ask for
 * addresses; the choice of entry is made on the first lookup or Load and then kept. An index set
 * before that moment can steer the choice, while one set later has no effect. A bad asset leaves
 * the object answering with empty values and a reason in LastError.
 */
#include "backend/address/ServerAddresses.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Log.h"

namespace backend {
namespace {

class ServerAddressesTest : public ::testing::Test {
protected:
    std::string Write(const std::string& text) {
        // The test's name keeps files of different tests apart, and the counter keeps apart
        // several files written by one test.
        std::string path = ::testing::TempDir() + "server_address_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                           std::to_string(++written_) + ".json";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is handed out.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }
    int written_ = 0;

    static std::string ThreeEntries(bool a, bool b, bool c) {
        auto e = [](int i, bool on) {
            return R"({"IsEnable":)" + std::string(on ? "true" : "false") + R"(,"Name":"e)" + std::to_string(i) +
                   R"(","ServeAddress":"http://h)" + std::to_string(i) + R"(:80","WebSocketAddress":"ws://h)" +
                   std::to_string(i) + R"(:81"})";
        };
        return R"({"SelectedAddr":0,"Addrs":[)" + e(0, a) + "," + e(1, b) + "," + e(2, c) + "]}";
    }
};

TEST_F(ServerAddressesTest, ChoosesTheFirstEnabledEntryElseTheFirst) {
    struct Case {
        bool a, b, c;
        const char* serve;
    };
    // With {false, true, true} both h1 and h2 are enabled and the lower index wins. With none
    // enabled the choice falls back to index 0 instead of failing.
    const Case cases[] = {
        {false, false, true, "http://h2:80"},
        {false, false, false, "http://h0:80"},
        {false, true, true, "http://h1:80"},
        {true, true, true, "http://h0:80"},
    };
    for (const auto& c : cases) {
        ServerAddresses addresses(Write(ThreeEntries(c.a, c.b, c.c)));
        EXPECT_TRUE(addresses.Load());
        EXPECT_EQ(addresses.ServeAddress(), c.serve);
        EXPECT_EQ(addresses.SplicingServeAddressFullApiURL("/vask-api/vask/login"),
                  std::string(c.serve) + "/vask-api/vask/login");
    }
    // Neither a null setting nor one without entries has a first entry to fall back to, so both
    // give null.
    EXPECT_EQ(MorvexaWebAPISetting::GetUsedAddr(nullptr), nullptr);
    MorvexaWebAPISetting empty;
    EXPECT_EQ(MorvexaWebAPISetting::GetUsedAddr(&empty), nullptr);
}

TEST_F(ServerAddressesTest, UrlsAreCachedForTheRun) {
    std::string path = Write(ThreeEntries(true, false, false));
    ServerAddresses addresses(path);
    // No Load call comes before this: the first lookup reads the asset itself and settles on h0.
    EXPECT_EQ(addresses.SplicingServeAddressFullApiURL("/vask-pk/room/"), "http://h0:80/vask-pk/room/");
    // The asset changes and another entry is enabled: the chosen entry and
    // every URL built so far hold.
    std::ofstream(path, std::ios::trunc) << ThreeEntries(false, true, false);
    // Index 2 is in range, so it is refused here because the entry is already chosen.
    addresses.SetWebAddrIndex(2);
    EXPECT_EQ(addresses.SplicingServeAddressFullApiURL("/vask-pk/room/"), "http://h0:80/vask-pk/room/");
    // The socket address was not asked for before the change, so this shows that the entry itself
    // is held, not just the URLs already built.
    EXPECT_EQ(addresses.WebSocketAddress(), "ws://h0:81");
}

TEST_F(ServerAddressesTest, SetWebAddrIndexBeforeTheFirstLookup) {
    std::string path = Write(ThreeEntries(true, false, false));
    ServerAddresses picked(path);
    // Entry 1 is disabled in this asset; an index picked in time outranks the enabled flags.
    picked.SetWebAddrIndex(1);
    EXPECT_EQ(picked.ServeAddress(), "http://h1:80");

    ServerAddresses outOfRange(path);
    outOfRange.SetWebAddrIndex(3);  // the entry count: changes nothing
    outOfRange.SetWebAddrIndex(-1);
    EXPECT_EQ(outOfRange.ServeAddress(), "http://h0:80");
}

TEST_F(ServerAddressesTest, MissingOrBrokenAssetIsAStartUpError) {
    // The capture has to exist before the first Load, or the error lines would be missed.
    engine::LogCapture log;
    struct Case {
        std::string path;
        const char* why;
    };
    // A cut-off text and a top-level array both count as unreadable. An object that parses but has
    // an empty or non-array Addrs is reported as having no entry.
    const Case cases[] = {
        {::testing::TempDir() + "no_such_address_file.json", "not found"},
        {Write("{\"Addrs\":[{\"IsEnable\":tru"), "unreadable"},
        {Write("[]"), "unreadable"},
        {Write(R"({"SelectedAddr":0,"Addrs":[]})"), "no address entry"},
        {Write(R"({"Addrs":"http://h"})"), "no address entry"},
    };
    for (const auto& c : cases) {
        ServerAddresses addresses(c.path);
        EXPECT_FALSE(addresses.Load()) << c.path;
        EXPECT_NE(addresses.LastError().find(c.why), std::string::npos) << addresses.LastError();
        EXPECT_FALSE(addresses.GetMorvexaWepApiAddr().has_value());
        EXPECT_EQ(addresses.SplicingServeAddressFullApiURL("/vask-api/x"), std::nullopt);
        EXPECT_EQ(addresses.ServeAddress(), "");
    }
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "server address asset"));
}

TEST_F(ServerAddressesTest, ShippedAssetPointsAtTheLocalStandIn) {
    ServerAddresses addresses(std::string(MORVEXA_SOURCE_DIR) + "/assets/" + MorvexaWebAPISetting::kAssetPath);
    ASSERT_TRUE(addresses.Load()) << addresses.LastError();
    // rfind from position 0 is a prefix test, which leaves the port free to change.
    EXPECT_EQ(addresses.ServeAddress().rfind("http://127.0.0.1:", 0), 0u);
}

}  // namespace
}  // namespace backend
