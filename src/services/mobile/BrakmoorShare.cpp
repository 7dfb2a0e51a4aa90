/*
 * Hands texts and pictures to the platform's share service and answers screenshots with a toast. A
 * picture is first written to a uniquely named file in the data folder, then older share pictures
 * are removed, and only then is the new file committed. The names ShareImage builds must keep
 * matching IsShareFileName, since the clean-up finds its files by name alone. The screenshot
 * detector subscribes to the native bridge one frame after its start and unsubscribes when
 * destroyed.
 */
#include "services/mobile/BrakmoorShare.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <ctime>
#include <fstream>

#include "backend/api/HttpRequest.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/io/DataFolder.h"
#include "platform/http/HttpClient.h"
#include "services/mobile/MobileServices.h"
#include "shell/GameEntry.h"

namespace {
constexpr const char* kChannel = "share";
std::atomic<unsigned> g_shareSequence{0};

std::string MinutesSeconds() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[8];
    // At 14:05:07 this gives "0507". The two-digit padding matters because IsShareFileName expects
    // exactly four digits, and the remainder turns a leap second of 60 into 00.
    std::snprintf(buffer, sizeof buffer, "%02d%02d", local.tm_min % 60, local.tm_sec % 60);
    return buffer;
}
}  // namespace

void BrakmoorShare::ShareText(const std::string& text) {
    platform::SharePayload payload;
    payload.texts.push_back(text);
    MobileServices::Share().Commit(payload);
}

void BrakmoorShare::ShareURLWithText(const std::string& text, const std::string& url) { ShareText(text + " " + url); }

bool BrakmoorShare::IsShareFileName(const std::string& name) {
    // share + mmss, optionally "-" + suffix, + .jpg
    if (name.size() < 13 || name.rfind("share", 0) != 0 || !name.ends_with(".jpg")) return false;
    for (size_t i = 5; i < 9; ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    // 13 is "share" (5) plus four digits plus ".jpg" (4). So "share0507.jpg" and "share0507-1.jpg"
    // match, while "share05071.jpg" does not.
    return name.size() == 13 || name[9] == '-';
}

void BrakmoorShare::RemoveShareFiles(const std::filesystem::path& keep) {
    std::error_code ec;
    const auto folder = engine::DataFolder::Path();
    // A folder that cannot be opened gives an end iterator, so the loop body does not run.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec) || !IsShareFileName(entry.path().filename().string())) continue;
        // Paths are compared as written, so `keep` must be built from the same data folder path,
        // as ShareImage does.
        if (!keep.empty() && entry.path() == keep) continue;
        std::filesystem::remove(entry.path(), ec);
    }
}

bool BrakmoorShare::ShareImage(const std::string& bytes) {
    const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    // The sequence number keeps two pictures shared within the same millisecond in separate files.
    const std::string name =
        "share" + MinutesSeconds() + "-" + std::to_string(stamp) + "-" + std::to_string(++g_shareSequence) + ".jpg";
    const auto file = engine::DataFolder::File(name);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed before the check, because buffered bytes may fail to reach the disk only at the
        // flush.
        out.close();
        if (!out) {
            engine::Log::Error("share picture not written to " + file.string(), kChannel);
            std::error_code ec;
            std::filesystem::remove(file, ec);
            return false;
        }
    }
    // Runs only after a successful write, so a failed share leaves the earlier pictures alone.
    RemoveShareFiles(file);
    platform::SharePayload payload;
    payload.files.push_back(file);
    MobileServices::Share().Commit(payload);
    return true;
}

void BrakmoorShare::ShareImageFromURL(const std::string& url) {
    if (url.find_first_not_of(" \t\r\n") == std::string::npos) return;
    platform::HttpClientRequest request;
    request.method = platform::HttpMethod::Get;
    request.url = url;
    request.timeoutSeconds = HttpRequest::TimeoutSeconds();
    // The callback captures nothing and calls a static method, so it depends on no object still
    // being alive when the reply comes.
    HttpRequest::Client().Send(std::move(request), [](const platform::HttpOutcome& outcome) {
        if (outcome.IsSuccessStatus()) ShareImage(outcome.body);
    });
}

void ScreenShootDetect::Start() { StartCoroutine(StartRoutine()); }

engine::Routine ScreenShootDetect::StartRoutine() {
    co_await engine::WaitFrame();
    auto* bridge = GameEntry::MobileCallBack.Get();
    if (!bridge) {
        engine::Log::Warning("screenshot notice off: no native bridge", kChannel);
        co_return;
    }
    bridge->Init();
    // Remembered so that OnDestroy removes the subscription from this same bridge, whatever
    // GameEntry holds by then.
    bridge_ = bridge;
    engine::Weak<ScreenShootDetect> self(this);
    subscription_ = bridge->Shoot.Add([self] {
        if (auto* s = self.Get()) s->Shoot();
    });
    engine::Log::Info("初始化截圖", kChannel);
}

void ScreenShootDetect::OnDestroy() {
    // A detector that is gone must not be called by the next screenshot.
    if (auto* bridge = bridge_.Get(); bridge && subscription_) bridge->Shoot.Remove(subscription_);
}

void ScreenShootDetect::Shoot() {
    // Without a bridge the toast is skipped, but the log line is still written.
    if (auto* bridge = GameEntry::MobileCallBack.Get())
        bridge->CallToast(GameEntry::GetLocalText("Screenshot behavior detected"));
    engine::Log::Info("監測到截圖行為！", kChannel);
}
