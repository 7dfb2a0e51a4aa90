#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/analytics/RecordingAnalytics.h"
#include "platform/http/CurlHttpClient.h"
#include "services/analytics/AnalyticsSdk.h"
#include "training/fitness/ShowSearchCourseUI.h"
#include "training/home/HomeFixture.h"

namespace home_test {

// Sends for real, but can hold the replies of chosen requests (to hand them
// over later, in any order) or fail them without sending. Everything runs
// on the main thread: the inner client answers through the app's queue.
class HoldingHttpClient final : public platform::HttpClient {
public:
    explicit HoldingHttpClient(engine::MainThreadQueue& queue) : queue_(queue), inner_(queue) {}

    std::string holdPart;  // replies of requests whose address holds it wait for Release
    std::string failPart;  // requests whose address holds it fail at once

    platform::HttpRequestHandle Send(platform::HttpClientRequest request, Callback onDone) override {
        urls_.push_back(request.url);
        if (!failPart.empty() && request.url.find(failPart) != std::string::npos) {
            queue_.Post([onDone] { onDone(platform::HttpOutcome{}); });
            return {};
        }
        if (!holdPart.empty() && request.url.find(holdPart) != std::string::npos)
            return inner_.Send(std::move(request), [this, onDone](const platform::HttpOutcome& outcome) {
                held_.push_back({outcome, onDone});
            });
        return inner_.Send(std::move(request), std::move(onDone));
    }

    size_t Held() const { return held_.size(); }
    // Hands over held reply `index` (in arrival order).
    void Release(size_t index) {
        auto held = held_.at(index);
        held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(index));
        held.onDone(held.outcome);
    }
    // The addresses asked so far that hold `part`.
    std::vector<std::string> Urls(const std::string& part) const {
        std::vector<std::string> out;
        for (const auto& u : urls_)
            if (u.find(part) != std::string::npos) out.push_back(u);
        return out;
    }
    size_t Pending() const { return inner_.PendingCount(); }

private:
    struct HeldReply {
        platform::HttpOutcome outcome;
        Callback onDone;
    };
    engine::MainThreadQueue& queue_;
    platform::CurlHttpClient inner_;
    std::vector<std::string> urls_;
    std::deque<HeldReply> held_;
};

inline const std::string kCourseList = UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_CourseList);
inline const std::string kSearch = UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_Search);
inline constexpr const char* kListCall = "getCourseListByPage";

// The home fixture with the real fitness pages, a holding HTTP client and
// recorded analytics.
class FinderFixture : public HomeFixture {
protected:
    void SetUp() override {
        HomeFixture::SetUp();
        client = std::make_shared<HoldingHttpClient>(h.app().Queue());
        HttpRequest::SetClient(client);
        analytics = std::make_shared<platform::RecordingAnalytics>();
        AnalyticsSdk::Set(analytics);
    }
    void TearDown() override {
        h.PumpUntil([&] { return client->Pending() == 0; }, 5);
        AnalyticsSdk::Set(nullptr);
        HomeFixture::TearDown();
    }

    template <class T>
    T* Form(const std::string& asset) {
        return dynamic_cast<T*>(Ui() ? Ui()->GetUIForm(asset) : nullptr);
    }
    // The opens of the results page (the recorder) as their messages.
    std::vector<SearchUIMessage> ResultsOpens() {
        std::vector<SearchUIMessage> out;
        for (const auto& open : RecorderPage::opens)
            if (open.asset == kResults)
                if (const auto* m = std::any_cast<SearchUIMessage>(&open.data)) out.push_back(*m);
        return out;
    }
    // "keyword_type"/"keyword" of each "submit_search" sent.
    std::vector<std::pair<std::string, std::string>> Submits() {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& c : analytics->Calls())
            if (c.kind == platform::RecordingAnalytics::Kind::Track && c.eventName == "submit_search") {
                std::string type, word;
                for (const auto& [k, v] : c.properties)
                    if (const auto* s = std::get_if<std::string>(&v)) (k == "keyword_type" ? type : word) = *s;
                out.emplace_back(type, word);
            }
        return out;
    }
    // Texts of the chips under `list`, in order.
    static std::vector<std::string> ChipTexts(engine::GameObject* list) {
        std::vector<std::string> out;
        for (size_t i = 0; list && i < list->childCount(); ++i)
            if (auto* text = list->GetChild(i)->FindChild("Text"))
                if (auto* t = text->GetComponent<engine::Text>()) out.push_back(t->text());
        return out;
    }
    bool Drained() { return client->Pending() == 0 && client->Held() == 0; }

    std::shared_ptr<HoldingHttpClient> client;
    std::shared_ptr<platform::RecordingAnalytics> analytics;
};

}  // namespace home_test
