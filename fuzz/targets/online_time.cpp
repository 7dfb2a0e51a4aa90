// The online-time record read back from the settings store, as a later run
// finds it: unreadable JSON, the wrong shape, or an end time that is not a
// date. Reading it, moving its end time on and closing it must never fail
// harder than dropping it.

#include <memory>

#include "FuzzInput.h"
#include "ScriptedHttp.h"
#include "backend/api/HttpRequest.h"
#include "framework/SettingComponent.h"
#include "services/onlinetime/BuriedPoint.h"
#include "support/HeadlessApp.h"

static const bool quiet = fuzz::QuietLogs();

namespace {

struct Harness {
    testing_support::HeadlessApp h;
    // The close goes out and is answered at once, so nothing piles up.
    fuzz::ScriptedHttp http{h.app().Queue(), [](auto client) { HttpRequest::SetClient(std::move(client)); },
                            R"({"code":0,"msg":"success"})"};
    Harness() {
        h.BootFramework(false);
        h.Step();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Never destroyed: the framework's statics may go first at exit.
    static Harness& harness = *new Harness;
    harness.http.Tick();
    auto* settings = testing_support::HeadlessApp::Setting();
    settings->SetString(BuriedPoint::InsertUserOnlineTimeSetting, fuzz::Text(data, size));
    (void)BuriedPoint::HasInsertUserOnlineTimeSetting();
    if (auto record = BuriedPoint::GetOnlineTimeSetting()) {
        auto moved = *record;
        // The step the app moves it by; the stored text is what comes from outside.
        if (BuriedPoint::AddOnlineEndTime(moved, BuriedPoint_UseDuration::Interval)) BuriedPoint::SetOnlineTimeSetting(moved);
        (void)BuriedPoint::GetOnlineTimeSetting();
    }
    BuriedPoint::QuitOrLogout("0");
    harness.h.app().Queue().Drain();
    return 0;
}
