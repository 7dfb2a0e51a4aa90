#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/analytics/Analytics.h"

namespace platform {

// Writes one JSON object per call, one per line, appended to a file (by
// default "analytics.jsonl" in the persistent data folder):
//   {"type":"track","time":<s>,"event":..,"login_id":..,"properties":{..}}
// with "type" one of track, timer_start, timer_end, profile_set,
// profile_set_once, register_super_properties, login. Tracked and timed
// events carry the super properties first, then their own (an own property
// of the same name wins); a timed event adds "duration" in seconds, or no
// "duration" when its timer was never started. Floats are written in their
// shortest form (0.1f as 0.1).
class JsonLinesAnalytics final : public Analytics {
public:
    using Clock = std::function<double()>;  // seconds, any origin

    static constexpr const char* DefaultFileName = "analytics.jsonl";

    // An empty `file` means DefaultFileName in the data folder, resolved at
    // the first write. Without a clock the steady clock is used.
    explicit JsonLinesAnalytics(std::filesystem::path file = {}, Clock clock = {});

    void Track(const std::string& eventName, const AnalyticsProperties& properties) override;
    void TimerStart(const std::string& eventName) override;
    void TimerEnd(const std::string& eventName, const AnalyticsProperties& properties) override;
    void ProfileSet(const AnalyticsProperties& properties) override;
    void ProfileSetOnce(const AnalyticsProperties& properties) override;
    void RegisterSuperProperties(const AnalyticsProperties& properties) override;
    void Login(const std::string& loginId) override;

    const std::filesystem::path& File() const { return file_; }

    static nlohmann::ordered_json ToJson(const AnalyticsValue& value);
    static nlohmann::ordered_json ToJson(const AnalyticsProperties& properties);

private:
    nlohmann::ordered_json Line(const char* type);
    nlohmann::ordered_json WithSuper(const AnalyticsProperties& properties) const;
    void Write(const nlohmann::ordered_json& line);

    std::filesystem::path file_;
    Clock clock_;
    std::ofstream out_;
    bool failed_ = false;
    AnalyticsProperties super_;
    std::string loginId_;
    std::map<std::string, double> timers_;
};

}  // namespace platform
