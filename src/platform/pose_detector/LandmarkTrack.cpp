/*
 * Reads recorded pose tracks from JSON, writes them back and looks up the frame for a moment in
 * time. Load checks the file's size, reads the text and hands it to Parse, which rejects a
 * document that is not a track but only skips single damaged frames. Parse leaves the frames
 * sorted by time, and FrameAt relies on that order for its binary search, so code that fills the
 * frames itself must keep them sorted. Serialize writes the same layout that Parse accepts.
 */
#include "platform/pose_detector/LandmarkTrack.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace platform {
namespace {

constexpr std::string_view kFormat = "morvexa-landmark-track";
// Load compares this with the size on disk before it reads the content; a file of exactly this
// size still passes.
constexpr std::uintmax_t kMaxFileBytes = 256u * 1024u * 1024u;

bool ReadNumber(const nlohmann::json& v, float& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    if (!std::isfinite(d)) return false;
    out = static_cast<float>(d);
    return true;
}

// A failed row may leave `out` partly filled, so Parse discards the point. The short form carries
// no visibility, so presence stands in for it: [0.5, 0.4, 0.9] gives visibility 0.9, and z stays
// 0.
bool ReadRow(const nlohmann::json& row, NormalizedLandmark& out) {
    if (!row.is_array()) return false;
    if (row.size() == 3)
        return ReadNumber(row[0], out.x) && ReadNumber(row[1], out.y) && ReadNumber(row[2], out.presence) &&
               (out.visibility = out.presence, true);
    if (row.size() == 5)
        return ReadNumber(row[0], out.x) && ReadNumber(row[1], out.y) && ReadNumber(row[2], out.z) &&
               ReadNumber(row[3], out.visibility) && ReadNumber(row[4], out.presence);
    return false;
}

// With scale 10000, 0.123456 becomes 1234.56, then 1235, then 0.1235.
double Round(double value, double scale) { return std::round(value * scale) / scale; }

// Built by appending: "text" + std::string(...) trips a false alarm of
// some compilers' overlap checks in optimised builds.
std::string Say(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (auto part : parts) out += part;
    return out;
}

}  // namespace

// The search finds the first frame at or after `time`, so only that one and its predecessor can be
// nearest; on a tie the earlier wins. With frames at 0 and 0.033 and a rate of 30, time 0.016 is
// 0.016 from the first and 0.017 from the second, so the first is returned, being within the
// default tolerance of about 0.0167. The pointer goes into `frames` and holds only until that
// vector changes.
const LandmarkTrack::Frame* LandmarkTrack::FrameAt(double time, double tolerance) const {
    if (frames.empty() || !std::isfinite(time)) return nullptr;
    if (tolerance < 0) tolerance = frameRate > 0 ? 0.5 / frameRate : 0.05;
    auto it = std::lower_bound(frames.begin(), frames.end(), time,
                               [](const Frame& f, double t) { return f.time < t; });
    const Frame* best = nullptr;
    if (it != frames.end()) best = &*it;
    if (it != frames.begin()) {
        const Frame* before = &*std::prev(it);
        if (!best || time - before->time <= best->time - time) best = before;
    }
    // The small slack keeps a time right on the tolerance from being lost to floating-point
    // rounding.
    return best && std::abs(best->time - time) <= tolerance + 1e-9 ? best : nullptr;
}

std::optional<LandmarkTrack> LandmarkTrack::Parse(std::string_view text, std::string* error, size_t* skipped) {
    auto fail = [&](std::string why) -> std::optional<LandmarkTrack> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    // With exceptions turned off, a syntax error comes back as a discarded value instead of a
    // throw.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) return fail("landmark track is not JSON");
    if (!doc.is_object()) return fail("landmark track is not a JSON object");
    // A missing format is accepted; only a wrong one is refused.
    if (auto f = doc.find("format"); f != doc.end() && (!f->is_string() || f->get<std::string>() != kFormat))
        return fail("not a landmark track");
    auto list = doc.find("frames");
    if (list == doc.end() || !list->is_array()) return fail("landmark track has no frame list");

    LandmarkTrack track;
    if (auto r = doc.find("frameRate"); r != doc.end() && r->is_number()) {
        const double rate = r->get<double>();
        // A rate outside this range leaves frameRate at 0, so FrameAt falls back to its 50 ms
        // tolerance.
        if (std::isfinite(rate) && rate > 0 && rate < 10000) track.frameRate = rate;
    }
    if (auto w = doc.find("width"); w != doc.end() && w->is_number_integer()) track.width = std::max(0, w->get<int>());
    if (auto h = doc.find("height"); h != doc.end() && h->is_number_integer()) track.height = std::max(0, h->get<int>());

    size_t bad = 0;
    for (const auto& entry : *list) {
        Frame frame;
        auto t = entry.is_object() ? entry.find("time") : entry.end();
        if (!entry.is_object() || t == entry.end() || !t->is_number() || !std::isfinite(t->get<double>()) ||
            t->get<double>() < 0) {
            ++bad;
            continue;
        }
        frame.time = t->get<double>();
        auto marks = entry.find("landmarks");
        bool ok = true;
        if (marks != entry.end() && !marks->is_null()) {
            if (!marks->is_array()) {
                ok = false;
            } else {
                NormalizedLandmarkList points;
                points.reserve(marks->size());
                // One bad row drops the whole frame: leaving out just that row would shift the
                // later ones, and a landmark is known by its position in the list.
                for (const auto& row : *marks) {
                    NormalizedLandmark point;
                    if (!ReadRow(row, point)) {
                        ok = false;
                        break;
                    }
                    points.push_back(point);
                }
                frame.landmarks = std::move(points);
            }
        }
        if (!ok) {
            ++bad;
            continue;
        }
        track.frames.push_back(std::move(frame));
    }
    // Files may list frames in any order; frames with equal times keep their file order.
    std::stable_sort(track.frames.begin(), track.frames.end(),
                     [](const Frame& a, const Frame& b) { return a.time < b.time; });
    if (skipped) *skipped = bad;
    return track;
}

std::optional<LandmarkTrack> LandmarkTrack::Load(const std::filesystem::path& file, std::string* error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        if (error) *error = Say({"cannot read \"", file.string(), "\": ", ec.message()});
        return std::nullopt;
    }
    if (size > kMaxFileBytes) {
        if (error) *error = Say({"\"", file.string(), "\" is too large for a landmark track"});
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file gets past this check, since only the input stream is tested, and Parse then
    // refuses the empty text as not JSON.
    if (!in) {
        if (error) *error = Say({"cannot read \"", file.string(), "\""});
        return std::nullopt;
    }
    std::string why;
    auto track = Parse(text.str(), &why);
    if (!track && error) *error = Say({"\"", file.string(), "\": ", why});
    return track;
}

std::string LandmarkTrack::Serialize(int decimals, bool full) const {
    const double scale = std::pow(10.0, std::clamp(decimals, 0, 9));
    nlohmann::ordered_json doc;
    doc["format"] = kFormat;
    doc["version"] = 1;
    doc["frameRate"] = frameRate;
    doc["width"] = width;
    doc["height"] = height;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& frame : frames) {
        nlohmann::ordered_json entry;
        // Times keep six decimals whatever `decimals` says, so 1/30 is stored as 0.033333.
        entry["time"] = Round(frame.time, 1000.0 * 1000.0);
        if (!frame.landmarks) {
            entry["landmarks"] = nullptr;
        } else {
            nlohmann::ordered_json rows = nlohmann::ordered_json::array();
            for (const auto& p : *frame.landmarks) {
                if (full)
                    rows.push_back({Round(p.x, scale), Round(p.y, scale), Round(p.z, scale), Round(p.visibility, scale),
                                    Round(p.presence, scale)});
                else
                    rows.push_back({Round(p.x, scale), Round(p.y, scale), Round(p.presence, scale)});
            }
            entry["landmarks"] = std::move(rows);
        }
        list.push_back(std::move(entry));
    }
    doc["frames"] = std::move(list);
    return doc.dump();
}

}  // namespace platform
