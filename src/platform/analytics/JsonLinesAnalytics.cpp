/*
 * Turns analytics calls into lines of JSON in a file. Each event method starts an object with
 * Line, adds its own fields and passes it to Write, which opens the file at the first use. Track
 * and TimerEnd merge in the super properties through WithSuper, while the profile calls write just
 * what they were given. Super properties, login id and running timers live in memory only, so a
 * new object starts without them even when it appends to the same file.
 */
#include "platform/analytics/JsonLinesAnalytics.h"

#include <charconv>
#include <chrono>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/io/DataFolder.h"

namespace platform {

namespace {

// The steady clock never runs backwards, so durations cannot be negative. Its origin is arbitrary,
// so the values are not a time of day.
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The shortest decimal that reads back as the same float, as a double, so
// 0.1f is written 0.1 and not 0.10000000149011612.
double ShortestFloat(float value) {
    // std::to_chars writes no terminator, so one byte is held back for the one strtod needs.
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer) - 1, value);
    if (ec != std::errc()) return value;
    *end = '\0';
    return std::strtod(buffer, nullptr);
}

}  // namespace

JsonLinesAnalytics::JsonLinesAnalytics(std::filesystem::path file, Clock clock)
    : file_(std::move(file)), clock_(clock ? std::move(clock) : Clock(SteadySeconds)) {}

nlohmann::ordered_json JsonLinesAnalytics::ToJson(const AnalyticsValue& value) {
    return std::visit(
        [](const auto& v) -> nlohmann::ordered_json {
            using T = std::decay_t<decltype(v)>;
            // Only floats need care; the other alternatives convert directly. Infinity minus
            // infinity is NaN, which differs from 0, so the second half of the test catches
            // infinities. Both cases become null.
            if constexpr (std::is_same_v<T, float>) {
                // JSON has no NaN or infinity.
                if (v != v || v - v != 0) return nullptr;
                return ShortestFloat(v);
            } else {
                return v;
            }
        },
        value);
}

nlohmann::ordered_json JsonLinesAnalytics::ToJson(const AnalyticsProperties& properties) {
    // Starting from an explicit object makes an empty list come out as {} and not as null.
    auto out = nlohmann::ordered_json::object();
    for (const auto& [name, value] : properties) out[name] = ToJson(value);
    return out;
}

nlohmann::ordered_json JsonLinesAnalytics::Line(const char* type) {
    nlohmann::ordered_json line;
    line["type"] = type;
    line["time"] = clock_();
    // The field is left out until a login with a non-empty id.
    if (!loginId_.empty()) line["login_id"] = loginId_;
    return line;
}

nlohmann::ordered_json JsonLinesAnalytics::WithSuper(const AnalyticsProperties& properties) const {
    auto out = ToJson(super_);
    // Overwriting keeps a key's first position: super properties a=1, b=2 with own a=5, c=3 give
    // a=5, b=2, c=3.
    for (const auto& [name, value] : properties) out[name] = ToJson(value);
    return out;
}

void JsonLinesAnalytics::Track(const std::string& eventName, const AnalyticsProperties& properties) {
    auto line = Line("track");
    line["event"] = eventName;
    line["properties"] = WithSuper(properties);
    Write(line);
}

void JsonLinesAnalytics::TimerStart(const std::string& eventName) {
    // A second start of the same name overwrites the first, so the duration counts from the latest
    // one.
    timers_[eventName] = clock_();
    auto line = Line("timer_start");
    line["event"] = eventName;
    Write(line);
}

void JsonLinesAnalytics::TimerEnd(const std::string& eventName, const AnalyticsProperties& properties) {
    auto line = Line("timer_end");
    line["event"] = eventName;
    if (auto it = timers_.find(eventName); it != timers_.end()) {
        line["duration"] = clock_() - it->second;
        // The timer is used up here, so a second end without a new start carries no duration.
        timers_.erase(it);
    }
    line["properties"] = WithSuper(properties);
    Write(line);
}

void JsonLinesAnalytics::ProfileSet(const AnalyticsProperties& properties) {
    auto line = Line("profile_set");
    line["properties"] = ToJson(properties);
    Write(line);
}

void JsonLinesAnalytics::ProfileSetOnce(const AnalyticsProperties& properties) {
    auto line = Line("profile_set_once");
    line["properties"] = ToJson(properties);
    Write(line);
}

void JsonLinesAnalytics::RegisterSuperProperties(const AnalyticsProperties& properties) {
    for (const auto& [name, value] : properties) {
        bool replaced = false;
        // The list is searched by name so that a known property changes its value in place and
        // keeps its position; new ones go to the end.
        for (auto& [oldName, oldValue] : super_) {
            if (oldName == name) {
                oldValue = value;
                replaced = true;
            }
        }
        if (!replaced) super_.emplace_back(name, value);
    }
    auto line = Line("register_super_properties");
    // The line holds only the properties of this call, not the whole merged set.
    line["properties"] = ToJson(properties);
    Write(line);
}

void JsonLinesAnalytics::Login(const std::string& loginId) {
    // Set before Line runs, so the login line already carries the new id.
    loginId_ = loginId;
    Write(Line("login"));
}

void JsonLinesAnalytics::Write(const nlohmann::ordered_json& line) {
    // After one failed open, later events are dropped for the life of this object.
    if (failed_) return;
    if (!out_.is_open()) {
        if (file_.empty()) {
            // The default path is resolved here, so File() returns an empty path until the first
            // write.
            engine::DataFolder::Ensure();
            file_ = engine::DataFolder::File(DefaultFileName);
        }
        // Append mode keeps the lines of earlier runs, and binary mode keeps '\n' from being
        // translated on Windows.
        out_.open(file_, std::ios::out | std::ios::app | std::ios::binary);
        if (!out_) {
            // One warning, not one per event.
            failed_ = true;
            engine::Log::Warning("analytics file cannot be opened: " + file_.string(), "analytics");
            return;
        }
    }
    // Replace invalid UTF-8 rather than throwing on a stray byte in a name.
    out_ << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    // Flushing after each line keeps finished events out of the stream's buffer, where a crash
    // would lose them.
    out_.flush();
}

}  // namespace platform
