#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Morvexa {

// One scoring offset of the simpler per-course format.
struct OffsetInternalData {
    std::string startTime;  // time key
    std::string endTime;    // time key
    std::vector<float> ratio;  // one weight per bone
    int distance_pixel = 0;
};

// A list of scoring offsets (JSON: an array of OffsetInternalData objects).
struct OffsetData {
    std::vector<OffsetInternalData> Data;

    // Text that does not parse as a JSON array gives an empty list.
    static OffsetData GetOffsetData(std::string_view jsonStr);
    // `Data` as a JSON array; the empty string when it cannot be written.
    std::string ToJsonString() const;
};

void to_json(nlohmann::json& j, const OffsetInternalData& value);
void from_json(const nlohmann::json& j, OffsetInternalData& value);

}  // namespace Morvexa
