#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sdbus-c++/sdbus-c++.h>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/io/DataFolder.h"
#include "engine/media/ImageCodec.h"
#include "platform/ble/bluez/DbusLoop.h"
#include "platform/ble/standin/PrivateBus.h"
#include "platform/system/GalleryPick.h"
#include "platform/system/PortalGalleryPicker.h"
#include "support/Pump.h"

namespace {

namespace fs = std::filesystem;
using platform::PortalGalleryPicker;

// A picture whose left half is red and right half clear blue.
engine::Texture Halves(int w, int h) {
    engine::Texture t(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t.SetPixel(x, y, x < w / 2 ? engine::Rgba8{255, 0, 0, 255} : engine::Rgba8{0, 0, 255, 128});
    return t;
}

// The folder name joins the process id and the running test's name, so test processes running side
// by side keep apart. Two of these in one test would share a folder, and the first one destroyed
// would empty it for the other. current_test_info() is null outside a running test, so create one
// only inside a test body.
struct TempDir {
    fs::path path = fs::temp_directory_path() / ("morvexa-pick-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempDir() { fs::create_directories(path); }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

TEST(PickedImage, ScalesTheLargerSideDownAndKeepsTheFileBytes) {
    TempDir dir;
    const fs::path file = dir.path / "wide.png";
    ASSERT_TRUE(engine::SavePng(Halves(1024, 600), file));
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // The larger side comes down to maxSize and the other follows in proportion: for 100, 600 *
    // 100 / 1024 = 58.6, which rounds to 59. -1 sets no limit, and 2048 shows that a smaller
    // picture is not enlarged.
    struct Case {
        int maxSize;
        int width, height;
    } cases[] = {{512, 512, 300}, {-1, 1024, 600}, {2048, 1024, 600}, {100, 100, 59}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxSize);
        auto picked = platform::LoadPickedImage(file, c.maxSize);
        ASSERT_TRUE(picked.texture);
        EXPECT_EQ(picked.texture->Width(), c.width);
        EXPECT_EQ(picked.texture->Height(), c.height);
        EXPECT_EQ(picked.bytes, onDisk);  // the file as read, not a re-encoding
        // Averaging keeps each half's colour; the clear half lends no colour
        // to its neighbour's alpha-weighted mix.
        EXPECT_EQ(picked.texture->GetPixel(2, c.height / 2), (engine::Rgba8{255, 0, 0, 255}));
        // Both samples lie well away from the seam, where the colours may mix: at width 100 they
        // are columns 2 and 97, with the seam between 49 and 50.
        EXPECT_EQ(picked.texture->GetPixel(c.width - 3, c.height / 2), (engine::Rgba8{0, 0, 255, 128}));
    }
}

TEST(PickedImage, AFileThatIsNoPictureGivesNothing) {
    TempDir dir;
    const fs::path text = dir.path / "notes.png";
    std::ofstream(text) << "not a picture at all";
    // One file opens but does not decode, the other cannot be opened. The bytes must stay empty
    // even for the readable one, so a caller is not handed contents without a picture.
    for (const fs::path& file : {text, dir.path / "missing.png"}) {
        std::string error;
        auto picked = platform::LoadPickedImage(file, 512, &error);
        EXPECT_FALSE(picked.texture) << file;
        EXPECT_TRUE(picked.bytes.empty()) << file;
        EXPECT_FALSE(error.empty()) << file;
    }
}

TEST(PortalUri, OnlyLocalFileUrisGiveAPath) {
    // An empty expected path means the URI is refused. Escapes decode byte by byte, so %E4%B8%AD
    // gives the three UTF-8 bytes of one character. A cut-off escape, a non-hex digit or an
    // encoded NUL refuses the whole URI instead of giving part of a path.
    const std::pair<const char*, const char*> cases[] = {
        {"file:///home/ann/a%20b.png", "/home/ann/a b.png"},
        {"file://localhost/tmp/x.jpg", "/tmp/x.jpg"},
        {"file:///tmp/%E4%B8%AD.png", "/tmp/\xE4\xB8\xAD.png"},
        {"file://otherhost/tmp/x.jpg", ""},
        {"https://example.org/x.png", ""},
        {"file:///tmp/bad%2", ""},
        {"file:///tmp/nul%00.png", ""},
        {"file:///tmp/%zz", ""},
        {"", ""},
    };
    for (const auto& [uri, path] : cases) EXPECT_EQ(PortalGalleryPicker::LocalPathOfUri(uri), path) << uri;
}

TEST(DesktopGalleryPicker, AFileSettingAnswersThatFileOnTheMainThread) {
    engine::App app;
    // The picker reaches the main thread through the function it is given, here a post to the
    // App's queue. The test does not create /tmp/icon.png, since the setting is expected back just
    // as it was given.
    auto picker = platform::MakeDesktopGalleryPicker(
        [&](std::function<void()> f) { app.Queue().Post(std::move(f)); }, "/tmp/icon.png");
    std::optional<std::string> got;
    picker->PickImage("Select a icon image", "image/*", [&](const std::string& path) { got = path; });
    EXPECT_FALSE(got);  // later, on the main thread
    app.Step(0.016f);
    EXPECT_EQ(got, "/tmp/icon.png");
}

// The desktop portal's file chooser as a test needs it, on a private bus:
// OpenFile answers the request path the caller's token makes, then the
// scripted Response follows on that path (unless `answer` is off).
class PortalStandIn {
public:
    struct Call {
        std::string parent, title, token, filterName, filterMime;
        // These defaults are the reverse of what the tests expect (kind 1, not multiple), so an
        // option the picker leaves out fails the check instead of passing unnoticed.
        uint32_t filterKind = 0;
        bool multiple = true;
    };

    bool Start(const std::string& address) {
        bool ok = false;
        // The lambda writes ok by reference, so Run has to be finished before ok is returned. A
        // bus error ends as false, which stops the test at its ASSERT_TRUE.
        loop.Run([&] {
            try {
                loop.SetConnection(sdbus::createSessionBusConnectionWithAddress(address));
                loop.connection()->requestName(PortalGalleryPicker::kService);
                object = sdbus::createObject(*loop.connection(), PortalGalleryPicker::kPath);
                object->registerMethod(PortalGalleryPicker::kFileChooser, "OpenFile", "ssa{sv}", "o",
                                       [this](sdbus::MethodCall call) { OpenFile(call); });
                object->finishRegistration();
                ok = true;
            } catch (const std::exception&) {
            }
        });
        return ok;
    }
    ~PortalStandIn() {
        loop.Run([&] {
            // The objects go before the connection they are registered on.
            requests.clear();
            object.reset();
            loop.SetConnection(nullptr);
        });
    }
    void GoAway() {
        // Only the name is given up; the connection and the object stay. To a client this looks
        // like the service losing its owner.
        loop.Run([&] { loop.connection()->releaseName(PortalGalleryPicker::kService); });
    }
    std::vector<Call> Calls() {
        // The copy is made under the lock, so a test can read it while OpenFile adds further
        // calls.
        std::lock_guard lock(mutex);
        return calls;
    }

    // The script for the next pick, to be set before the pick starts. answer is read when the call
    // arrives, response and uris when the posted signal is built. Response 0 means a file was
    // chosen.
    uint32_t response = 0;
    std::vector<std::string> uris;
    bool answer = true;

private:
    void OpenFile(sdbus::MethodCall& call) {
        std::string parent, title;
        std::map<std::string, sdbus::Variant> options;
        call >> parent >> title >> options;
        Call seen;
        seen.parent = parent;
        seen.title = title;
        if (options.count("handle_token")) seen.token = options.at("handle_token").get<std::string>();
        if (options.count("multiple")) seen.multiple = options.at("multiple").get<bool>();
        using Filter = sdbus::Struct<std::string, std::vector<sdbus::Struct<uint32_t, std::string>>>;
        // On the bus a filter is a name with a list of (kind, pattern) rules. Only the first rule
        // of the first filter is recorded, and both lists are checked for being empty before they
        // are indexed.
        if (options.count("filters")) {
            auto filters = options.at("filters").get<std::vector<Filter>>();
            if (!filters.empty() && !std::get<1>(filters[0]).empty()) {
                seen.filterName = std::get<0>(filters[0]);
                seen.filterKind = std::get<0>(std::get<1>(filters[0])[0]);
                seen.filterMime = std::get<1>(std::get<1>(filters[0])[0]);
            }
        }
        {
            std::lock_guard lock(mutex);
            calls.push_back(seen);
        }
        // A unique bus name such as ":1.42" becomes "1_42", because an object path element may
        // hold only letters, digits and underscores. With the token "t7" the path then ends in
        // "/request/1_42/t7", which the client can work out before it calls.
        std::string sender = call.getSender().substr(1);
        for (char& c : sender)
            if (c == '.') c = '_';
        const std::string path = std::string(PortalGalleryPicker::kPath) + "/request/" + sender + "/" + seen.token;
        auto reply = call.createReply();
        reply << sdbus::ObjectPath(path);
        reply.send();
        // The call is already recorded and answered here, so with answer off the client is left
        // with an open request that gets no Response.
        if (!answer) return;
        // Posted instead of emitted on the spot, so the signal comes after the reply that names
        // its path.
        loop.Post([this, path] {
            auto request = sdbus::createObject(*loop.connection(), path);
            request->registerSignal(PortalGalleryPicker::kRequest, "Response", "ua{sv}");
            request->finishRegistration();
            std::map<std::string, sdbus::Variant> results;
            if (!uris.empty()) results["uris"] = sdbus::Variant(uris);
            request->emitSignal("Response").onInterface(PortalGalleryPicker::kRequest).withArguments(response, results);
            requests.push_back(std::move(request));
        });
    }

    std::mutex mutex;
    std::vector<Call> calls;
    std::unique_ptr<sdbus::IObject> object;
    std::vector<std::unique_ptr<sdbus::IObject>> requests;
    // Declared last and so destroyed first, while the members its tasks use still exist.
    platform::ble::DbusLoop loop;
};

class PortalPickTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bus.ok()) << bus.error(); }

    // One pick through the portal picker; the answer, when one came.
    std::optional<std::string> Pick(PortalGalleryPicker& picker, const std::function<void()>& meanwhile = nullptr) {
        // Stays empty when no answer came in time, while "" is an answer without a path. Tests
        // that compare with "" therefore fail on a missing answer.
        std::optional<std::string> got;
        std::thread::id answeredOn;
        picker.PickImage("Select a icon image", "image/*", [&](const std::string& path) {
            got = path;
            answeredOn = std::this_thread::get_id();
        });
        // Runs once the pick has started but before the wait for its answer, so a test can change
        // the portal under an open request.
        if (meanwhile) meanwhile();
        testing_support::PumpUntil(app, [&] { return got.has_value(); });
        if (got) {
            EXPECT_EQ(answeredOn, std::this_thread::get_id());
        }
        return got;
    }
    PortalGalleryPicker MakePicker() {
        return PortalGalleryPicker([this](std::function<void()> f) { app.Queue().Post(std::move(f)); }, bus.address());
    }

    engine::App app;
    bluez_standin::PrivateBus bus;
};

TEST_F(PortalPickTest, TheChooserIsAskedForOneImageAndItsFileComesBack) {
    PortalStandIn portal;
    ASSERT_TRUE(portal.Start(bus.address()));
    portal.uris = {"file:///home/ann/My%20Pictures/me.png"};
    auto picker = MakePicker();
    EXPECT_EQ(Pick(picker), "/home/ann/My Pictures/me.png");
    // A second pick gets its own request.
    portal.uris = {"file:///tmp/two.jpg"};
    EXPECT_EQ(Pick(picker), "/tmp/two.jpg");
    auto calls = portal.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].title, "Select a icon image");
    EXPECT_EQ(calls[0].filterKind, 1u);  // a MIME type, not a glob
    EXPECT_EQ(calls[0].filterMime, "image/*");
    EXPECT_FALSE(calls[0].multiple);
    EXPECT_FALSE(calls[0].token.empty());
    EXPECT_NE(calls[0].token, calls[1].token);
}

TEST_F(PortalPickTest, NoPickGivesNoPath) {
    struct Case {
        const char* what;
        uint32_t response;
        std::vector<std::string> uris;
    } cases[] = {
        {"cancelled", 1, {"file:///tmp/x.png"}},
        {"ended otherwise", 2, {}},
        {"no file in the answer", 0, {}},
        {"not a local file", 0, {"https://example.org/x.png"}},
    };
    PortalStandIn portal;
    ASSERT_TRUE(portal.Start(bus.address()));
    auto picker = MakePicker();
    // One picker serves all the cases, so a pick without a result must leave it usable. The
    // cancelled case carries a valid URI on purpose: the response code has to win over it.
    for (const auto& c : cases) {
        portal.response = c.response;
        portal.uris = c.uris;
        EXPECT_EQ(Pick(picker), "") << c.what;
    }
}

TEST_F(PortalPickTest, NoPortalOrAPortalThatGoesAwayGivesNoPath) {
    {
        auto picker = MakePicker();
        EXPECT_EQ(Pick(picker), "") << "nobody serves the portal";
    }
    PortalStandIn portal;
    ASSERT_TRUE(portal.Start(bus.address()));
    portal.answer = false;
    auto picker = MakePicker();
    std::optional<std::string> got = Pick(picker, [&] {
        // The name may go only after OpenFile has arrived; otherwise this could turn into the case
        // above, where nobody serves the portal.
        testing_support::PumpUntil(app, [&] { return !portal.Calls().empty(); });
        portal.GoAway();
    });
    EXPECT_EQ(got, "") << "the portal left with the chooser open";
}

}  // namespace
