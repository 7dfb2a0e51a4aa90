/*
 * Runs the D-Bus notifier against a notification service that the test puts on a private bus, so
 * no desktop service takes part. Show travels over the bus to the Notify handler, and the id comes
 * back through the app's queue, so a test steps the app until the answer is there. The service
 * records its calls on another thread, and they are read under its mutex. One test adds the
 * scheduler with a clock moved by hand, and another leaves the bus without a service.
 */
#include "platform/notify/DbusNotifier.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sdbus-c++/sdbus-c++.h>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "platform/ble/bluez/DbusLoop.h"
#include "platform/ble/standin/PrivateBus.h"
#include "platform/system/LocalNotificationScheduler.h"

namespace {

// A notification service of our own on the test's private bus: it answers
// Notify with ids 100, 101, ... and keeps what it was sent.
class NotificationStandIn {
public:
    // What one Notify call carried; the list of actions is accepted but not kept.
    struct Call {
        std::string app, icon, summary, body;
        uint32_t replaces = 0;
        std::map<std::string, sdbus::Variant> hints;
        int32_t expire = 0;
    };

    bool Start(const std::string& address) {
        // Written inside the loop's function and read right after Run, which relies on Run waiting
        // for that function to finish.
        bool ok = false;
        loop.Run([&] {
            try {
                loop.SetConnection(sdbus::createSessionBusConnectionWithAddress(address));
                // The notifier addresses its calls to this name, so the service has to own it on
                // the bus.
                loop.connection()->requestName(platform::DbusNotifier::kService);
                object = sdbus::createObject(*loop.connection(), platform::DbusNotifier::kPath);
                // sdbus-c++ derives the D-Bus signature from the handler's parameter types, here
                // susssasa{sv}i with a u as the result. Another type in this list would no longer
                // fit the caller's message.
                object->registerMethod("Notify")
                    .onInterface(platform::DbusNotifier::kInterface)
                    .implementedAs([this](const std::string& app, const uint32_t& replaces, const std::string& icon,
                                          const std::string& summary, const std::string& body,
                                          const std::vector<std::string>&, const std::map<std::string, sdbus::Variant>& hints,
                                          const int32_t& expire) -> uint32_t {
                        std::lock_guard lock(mutex);
                        notifies.push_back({app, icon, summary, body, replaces, hints, expire});
                        return nextId++;
                    });
                object->registerMethod("CloseNotification")
                    .onInterface(platform::DbusNotifier::kInterface)
                    .implementedAs([this](const uint32_t& id) {
                        std::lock_guard lock(mutex);
                        closed.push_back(id);
                    });
                object->finishRegistration();
                ok = true;
            } catch (const std::exception&) {
                // Caught within the loop's function, so a failure reaches SetUp as a plain false.
                ok = false;
            }
        });
        return ok;
    }
    ~NotificationStandIn() {
        loop.Run([&] {
            // The object goes before the connection it was created on, and both go inside the loop
            // that used them.
            object.reset();
            loop.SetConnection(nullptr);
        });
    }

    // Guards the two lists and nextId, which the handlers change while the test waits.
    std::mutex mutex;
    std::vector<Call> notifies;
    std::vector<uint32_t> closed;
    uint32_t nextId = 100;
    std::unique_ptr<sdbus::IObject> object;
    // Declared last and so destroyed first, while the mutex and lists that the handlers use still
    // exist.
    platform::ble::DbusLoop loop;
};

// Passes everything on and counts the answers that came back.
class CountingNotifier final : public platform::Notifier {
public:
    explicit CountingNotifier(std::shared_ptr<platform::Notifier> inner) : inner_(std::move(inner)) {}
    void Show(const platform::DesktopNotification& n, Done done) override {
        // The callback keeps a pointer to this object, which must live until the answer is in. An
        // answer without an id is counted as well.
        inner_->Show(n, [this, done](std::optional<uint32_t> id) {
            ++answers;
            if (done) done(id);
        });
    }
    void Close(uint32_t id) override { inner_->Close(id); }
    int answers = 0;

private:
    std::shared_ptr<platform::Notifier> inner_;
};

class DbusNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs without a bus
        // and a service.
        ASSERT_TRUE(bus.ok()) << bus.error();
        ASSERT_TRUE(service.Start(bus.address()));
    }
    // Steps the app until `done` holds (real D-Bus work on other threads).
    bool PumpUntil(const std::function<bool()>& done) {
        // 500 rounds with a pause of 10 ms give an answer at least five seconds to arrive.
        for (int i = 0; i < 500 && !done(); ++i) {
            app.Step(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }

    // Destroyed in reverse order: the service leaves while its bus still runs, and the app with
    // its queue goes last.
    engine::App app;
    bluez_standin::PrivateBus bus;
    NotificationStandIn service;
};

TEST_F(DbusNotifierTest, ShowSendsTheNotificationAndAnswersItsIdOnTheMainThread) {
    platform::DbusNotifier notifier(app.Queue(), bus.address());
    platform::DesktopNotification n;
    n.title = "Daily stretch";
    n.body = "Time to move";
    n.badge = 1;
    n.expireMs = 5000;
    std::optional<uint32_t> got;
    std::thread::id answeredOn;
    notifier.Show(n, [&](std::optional<uint32_t> id) {
        got = id;
        answeredOn = std::this_thread::get_id();
    });
    ASSERT_TRUE(PumpUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, 100u);
    EXPECT_EQ(answeredOn, std::this_thread::get_id());
    std::lock_guard lock(service.mutex);
    ASSERT_EQ(service.notifies.size(), 1u);
    const auto& call = service.notifies[0];
    EXPECT_EQ(call.app, "Morvexa");
    EXPECT_EQ(call.summary, "Daily stretch");
    EXPECT_EQ(call.body, "Time to move");
    // In a Notify call, 0 means that no earlier notification is replaced.
    EXPECT_EQ(call.replaces, 0u);
    EXPECT_EQ(call.expire, 5000);
    // Notify has no argument for a badge, so the number travels as a hint. The ASSERT keeps at()
    // below from throwing when the hint is absent.
    ASSERT_TRUE(call.hints.count("x-morvexa-badge"));
    EXPECT_EQ(call.hints.at("x-morvexa-badge").get<int32_t>(), 1);
}

TEST_F(DbusNotifierTest, SchedulerShowsAtTheFireTimeAndClearClosesWhatWasShown) {
    auto notifier = std::make_shared<CountingNotifier>(std::make_shared<platform::DbusNotifier>(app.Queue(), bus.address()));
    // The clock is a local variable that the scheduler reads through the lambda, so adding to it
    // moves time without any waiting.
    auto now = std::chrono::system_clock::time_point{} + std::chrono::hours(1000);
    platform::LocalNotificationScheduler scheduler(notifier, [&] { return now; });
    platform::DesktopNotification n;
    n.title = "Workout";
    scheduler.Schedule(n, now + std::chrono::minutes(5));
    scheduler.Schedule(n, now + std::chrono::minutes(10));
    scheduler.Update();
    // At minute 5 only the first notification is due. The clear then closes it and drops the
    // second, so the update at minute 15 has nothing to show.
    now += std::chrono::minutes(5);
    scheduler.Update();
    // The id has come back, so the clear can close it.
    ASSERT_TRUE(PumpUntil([&] { return notifier->answers == 1; }));
    scheduler.ClearAll();
    now += std::chrono::minutes(10);
    scheduler.Update();
    ASSERT_TRUE(PumpUntil([&] {
        // Held only while the predicate runs, so the service's handler can get in between two
        // steps.
        std::lock_guard lock(service.mutex);
        return service.closed.size() == 1;
    }));
    std::lock_guard lock(service.mutex);
    EXPECT_EQ(service.closed[0], 100u);
    EXPECT_EQ(service.notifies.size(), 1u);  // the second was cleared before its time
}

TEST(DbusNotifierNoService, AnswersNoneWhenNothingServesTheName) {
    engine::App app;
    bluez_standin::PrivateBus bus;
    ASSERT_TRUE(bus.ok()) << bus.error();
    platform::DbusNotifier notifier(app.Queue(), bus.address());
    bool answered = false;
    // Starts with a value, so that an empty result at the end proves the callback wrote it.
    std::optional<uint32_t> got = 7;
    // The bus runs but nobody owns the service name. The callback must still come, without an id,
    // or a caller would wait for ever.
    notifier.Show({}, [&](std::optional<uint32_t> id) {
        answered = true;
        got = id;
    });
    for (int i = 0; i < 500 && !answered; ++i) {
        app.Step(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(answered);
    EXPECT_FALSE(got.has_value());
}

}  // namespace
