/*
 * Fills a DetectRedis straight from JSON text by way of simdjson's DOM. ReadDetectRedisText parses
 * the text, checks that the root is an object and passes it to ReadModel, which descends through
 * blocks, units and frames. Every level uses ForEachMember to match keys, and small Read overloads
 * chosen by the field's type convert the values. A value of the wrong type inside the model is not
 * an error; the readers fall back to a default or an empty result, and only text that fails to
 * parse, a root of another type or an exception fails the whole read.
 */
#include "pose/core/DetectRedisReader.h"

#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <simdjson.h>

namespace Morvexa {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Accepts the three number types of simdjson and returns the fallback for everything else,
// including numbers too large for a float: 1e39 gives the fallback, while the integer 3 gives 3.0.
float ToFloat(element value, float fallback = 0.0f) {
    double d = 0;
    switch (value.type()) {
        case element_type::DOUBLE: d = value.get_double().value_unsafe(); break;
        case element_type::INT64: d = static_cast<double>(value.get_int64().value_unsafe()); break;
        case element_type::UINT64: d = static_cast<double>(value.get_uint64().value_unsafe()); break;
        default: return fallback;
    }
    // Converting a double outside the float range is undefined behaviour.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return fallback;
    return static_cast<float>(d);
}

// Reports whether the value is a whole number that fits; out is written only on success. A double
// passes when it has no fraction, so 3.0 gives 3 and 3.5 is refused.
bool ToInt64(element value, std::int64_t& out) {
    switch (value.type()) {
        case element_type::INT64: out = value.get_int64().value_unsafe(); return true;
        case element_type::UINT64: {
            const std::uint64_t u = value.get_uint64().value_unsafe();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
            out = static_cast<std::int64_t>(u);
            return true;
        }
        case element_type::DOUBLE: {
            const double d = value.get_double().value_unsafe();
            // The limits are 2^63 and -2^63. The upper one is excluded because the largest int64
            // is 2^63 - 1, which a double cannot hold exactly; the lower one is itself a valid
            // int64. The test must come before the cast, which is undefined outside this range.
            if (!std::isfinite(d) || d != std::trunc(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) {
                return false;
            }
            out = static_cast<std::int64_t>(d);
            return true;
        }
        default: return false;
    }
}

// Passing out as its own fallback leaves the field unchanged when the value is no usable number.
void Read(element value, float& out) { out = ToFloat(value, out); }

void Read(element value, int& out) {
    std::int64_t v = 0;
    // The range is checked on the 64-bit value, since narrowing first would turn 4294967297 into 1
    // and let it pass.
    if (ToInt64(value, v) && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
        out = static_cast<int>(v);
    }
}

void Read(element value, std::int64_t& out) {
    std::int64_t v = 0;
    if (ToInt64(value, v)) out = v;
}

void Read(element value, std::string& out) {
    std::string_view s;
    // get returns an error code, so the negation means success; a value that is not a string
    // leaves out as it was.
    if (!value.get_string().get(s)) out.assign(s);
}

void Read(element value, std::vector<float>& out) {
    simdjson::dom::array array;
    if (value.get_array().get(array)) return;
    out.clear();
    out.reserve(array.size());
    // An element that is no number becomes 0 and is not skipped, because the weights are matched
    // to bones by position: [0.5, "x", 1] gives 0.5, 0, 1.
    for (element e : array) out.push_back(ToFloat(e));
}

template <std::size_t N>
std::array<float, N> ReadRow(element value) {
    // The row starts as zeros, so a short array is padded and a value that is no array gives a
    // zero row. With N = 2, [1] becomes {1, 0} and [1, 2, 3] becomes {1, 2}.
    std::array<float, N> row{};
    simdjson::dom::array array;
    if (value.get_array().get(array)) return row;
    std::size_t i = 0;
    for (element e : array) {
        if (i == N) break;
        row[i++] = ToFloat(e);
    }
    return row;
}

// Returns false and leaves out alone when the value is no array, so the caller can decide what
// that means. Bad rows inside an array still count as rows, which keeps the row numbers in step.
template <std::size_t N>
bool ReadRows(element value, std::vector<std::array<float, N>>& out) {
    simdjson::dom::array array;
    if (value.get_array().get(array)) return false;
    out.clear();
    out.reserve(array.size());
    for (element e : array) out.push_back(ReadRow<N>(e));
    return true;
}

// Calls `field(key, value)` for each member of an object; nothing for any
// other value. A member repeated later in the object is skipped: only the
// last one counts, as in the general reader, so a last one of the wrong type
// leaves the default and not an earlier value.
template <class F>
void ForEachMember(element value, F&& field) {
    simdjson::dom::object object;
    if (value.get_object().get(object)) return;
    const size_t count = object.size();
    if (count <= 32) {
        // The usual small object: a scan of the rest finds repeats without
        // allocating.
        for (auto it = object.begin(); it != object.end(); ++it) {
            auto later = it;
            bool repeated = false;
            // For {"a": 1, "b": 2, "a": 3} the first "a" meets its repeat and is dropped, so field
            // sees b = 2 and then a = 3. At 32 members this takes at most 496 comparisons.
            for (++later; later != object.end() && !repeated; ++later) repeated = later.key() == it.key();
            if (!repeated) field(it.key(), it.value());
        }
        return;
    }
    std::vector<std::pair<std::string_view, element>> members;
    members.reserve(count);
    for (auto member : object) members.emplace_back(member.key, member.value);
    std::unordered_set<std::string_view> seen;
    seen.reserve(members.size());
    std::vector<bool> last(members.size());
    // Walking backwards, insert succeeds only for the last occurrence of a key, so last marks
    // exactly the members that count. The loop below then runs forwards to keep the order of the
    // text.
    for (size_t i = members.size(); i-- > 0;) last[i] = seen.insert(members[i].first).second;
    for (size_t i = 0; i < members.size(); ++i)
        if (last[i]) field(members[i].first, members[i].second);
}

template <class T, class F>
void ReadList(element value, std::vector<T>& out, F&& readOne) {
    simdjson::dom::array array;
    if (value.get_array().get(array)) return;
    out.clear();
    out.reserve(array.size());
    for (element e : array) {
        // Each element starts from defaults and is added whatever its type, so the list is as long
        // as the array. ReadFeedback, ReadReplay, ReadTip and ReadBlock rely on this fresh item,
        // as they do no reset of their own.
        T item{};
        readOne(e, item);
        out.push_back(std::move(item));
    }
}

void ReadFrame(element value, SSIModel& frame) {
    frame = SSIModel{};
    ForEachMember(value, [&](std::string_view key, element v) {
        if (key == "keypoints") {
            if (!ReadRows(v, frame.keypoints)) frame.keypoints.clear();
        } else if (key == "angle") {
            // Rows are read into a local list so that angle gets a value only if the member is an
            // array. An empty array thus gives an empty list, which stays distinct from no angle
            // at all.
            std::vector<TrackAngle> rows;
            if (ReadRows(v, rows)) {
                frame.angle = std::move(rows);
            } else {
                frame.angle.reset();
            }
        } else if (key == "gravity") {
            frame.gravity = ReadRow<2>(v);
        }
    });
}

void ReadBreakPoint(element value, BreakPoint& b) {
    b = BreakPoint{};
    ForEachMember(value, [&](std::string_view key, element v) {
        if (key == "startTime") Read(v, b.startTime);
        else if (key == "endTime") Read(v, b.endTime);
        else if (key == "interval") Read(v, b.interval);
        else if (key == "index") Read(v, b.index);
        else if (key == "duration") Read(v, b.duration);
        else if (key == "replayInterval") Read(v, b.replayInterval);
        else if (key == "replayDuration") Read(v, b.replayDuration);
        else if (key == "tipsInterval") Read(v, b.tipsInterval);
    });
}

void ReadFeedback(element value, VideoFeedbackUnitRedis& u) {
    ForEachMember(value, [&](std::string_view key, element v) {
        if (key == "unitId") Read(v, u.unitId);
        else if (key == "startTime") Read(v, u.startTime);
        else if (key == "endTime") Read(v, u.endTime);
        else if (key == "bodyReliabilityTotalScore") Read(v, u.bodyReliabilityTotalScore);
        else if (key == "bodyAngleTotalScore") Read(v, u.bodyAngleTotalScore);
        else if (key == "ratio") Read(v, u.ratio);
        else if (key == "sortNo") Read(v, u.sortNo);
    });
}

void ReadReplay(element value, VideoReplayUnitRedis& u) {
    ForEachMember(value, [&](std::string_view key, element v) {
        if (key == "unitId") Read(v, u.unitId);
        else if (key == "blockId") Read(v, u.blockId);
        else if (key == "startTime") Read(v, u.startTime);
        else if (key == "endTime") Read(v, u.endTime);
        else if (key == "transStartTime") Read(v, u.transStartTime);
        else if (key == "transEndTime") Read(v, u.transEndTime);
        else if (key == "bodyReliabilityTotalScore") Read(v, u.bodyReliabilityTotalScore);
        else if (key == "bodyAngleTotalScore") Read(v, u.bodyAngleTotalScore);
        else if (key == "ratio") Read(v, u.ratio);
        else if (key == "ssiFileId") Read(v, u.ssiFileId);
        else if (key == "quality") Read(v, u.quality);
        else if (key == "isValid") Read(v, u.isValid);
        else if (key == "teacherVideoUrl") Read(v, u.teacherVideoUrl);
        else if (key == "sortNo") Read(v, u.sortNo);
        else if (key == "ssiModel") {
            simdjson::dom::object frames;
            if (v.get_object().get(frames)) return;
            u.ssiModel.clear();
            for (auto frame : frames) {
                // Keys normally arrive in time order, so the end is the right hint.
                auto it = u.ssiModel.try_emplace(u.ssiModel.end(), std::string(frame.key));
                // For a repeated time key try_emplace returns the existing entry, and ReadFrame
                // resets it before reading, so the last frame of that key wins. A key out of order
                // is still placed correctly; the hint affects only speed.
                ReadFrame(frame.value, it->second);
            }
        }
    });
}

void ReadTip(element value, VideoTipUnitRedis& t) {
    ForEachMember(value, [&](std::string_view key, element v) {
        if (key == "unitId") Read(v, t.unitId);
        else if (key == "blockId") Read(v, t.blockId);
        else if (key == "time") Read(v, t.time);
        else if (key == "timeStr") Read(v, t.timeStr);
        else if (key == "tipImgUrl") Read(v, t.tipImgUrl);
    });
}

void ReadBlock(element value, DetectBlockRedis& b) {
    ForEachMember(value, [&](std::string_view key, element v) {
        if (key == "sortNo") Read(v, b.sortNo);
        else if (key == "blockId") Read(v, b.blockId);
        else if (key == "feedbacks") ReadList(v, b.feedbacks, ReadFeedback);
        else if (key == "replays") ReadList(v, b.replays, ReadReplay);
        else if (key == "tips") ReadList(v, b.tips, ReadTip);
        else if (key == "errMsg") Read(v, b.errMsg);
        else if (key == "blockMode") Read(v, b.blockMode);
        else if (key == "breakPoint") ReadBreakPoint(v, b.breakPoint);
    });
}

void ReadModel(element value, DetectRedis& m) {
    ForEachMember(value, [&](std::string_view key, element v) {
        if (key == "ssi") Read(v, m.ssi);
        else if (key == "ssiUrlPath") Read(v, m.ssiUrlPath);
        else if (key == "feedbackOffsets") Read(v, m.feedbackOffsets);
        else if (key == "replayOffsets") Read(v, m.replayOffsets);
        else if (key == "detectBlockRediss") ReadList(v, m.detectBlockRediss, ReadBlock);
        else if (key == "tipImgs") {
            simdjson::dom::object tips;
            if (v.get_object().get(tips)) return;
            m.tipImgs.clear();
            for (auto tip : tips) {
                std::string url;
                // A value that is not a string leaves url empty but the key is still stored, as
                // from_json does for tipImgs.
                Read(tip.value, url);
                m.tipImgs[std::string(tip.key)] = std::move(url);
            }
        } else if (key == "rateAngle") Read(v, m.rateAngle);
        else if (key == "rateWeight") Read(v, m.rateWeight);
        else if (key == "intensityRate") Read(v, m.intensityRate);
    });
}

}  // namespace

bool ReadDetectRedisText(std::string_view text, DetectRedis& out, std::string& error) {
    try {
        simdjson::dom::parser parser;
        // simdjson reads some bytes past the end of its input, so the text is copied into a buffer
        // with that padding. The parser owns the parsed tree and must outlive root; the model
        // keeps only copies.
        const simdjson::padded_string padded(text);
        element root;
        if (const auto code = parser.parse(padded).get(root); code != simdjson::SUCCESS) {
            error = simdjson::error_message(code);
            return false;
        }
        if (root.type() != element_type::OBJECT) {
            error = "scoring model is not a JSON object";
            return false;
        }
        // The reset waits until the text has passed both checks, so rejected text leaves out
        // unchanged. An exception during ReadModel can leave it partly filled.
        out = DetectRedis{};
        ReadModel(root, out);
        return true;
    } catch (const std::exception& e) {
        // Only allocation can fail here; the reader itself reports by codes.
        error = e.what();
        return false;
    }
}

}  // namespace Morvexa
