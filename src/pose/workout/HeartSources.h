#pragma once

#include <deque>

namespace Morvexa {

// The heart-rate belt as the heart calculation reads it: the current rate in
// beats per minute, 0 when no reading arrived lately or no belt is connected,
// -1 after a notification too short to hold a rate.
class IHeartRateBelt {
public:
    virtual ~IHeartRateBelt() = default;
    virtual int GetHeartRate() = 0;
};

// The profile values the calorie formula needs.
class IHeartProfile {
public:
    virtual ~IHeartProfile() = default;
    virtual int GetSex() = 0;     // 0 man, anything else woman
    virtual int GetAge() = 0;     // whole years
    virtual int GetWeight() = 0;  // grams
};

// A belt that answers a fixed rate, or a scripted sequence of rates (one per
// read, the last one repeating).
class FakeHeartRateBelt : public IHeartRateBelt {
public:
    int heartRate = 0;
    std::deque<int> script;
    int reads = 0;

    int GetHeartRate() override {
        ++reads;
        if (!script.empty()) {
            heartRate = script.front();
            if (script.size() > 1) script.pop_front();
        }
        return heartRate;
    }
};

struct FixedHeartProfile : IHeartProfile {
    int sex = 0;
    int age = 30;
    int weightGrams = 70000;

    FixedHeartProfile() = default;
    FixedHeartProfile(int sex_, int age_, int weightGrams_) : sex(sex_), age(age_), weightGrams(weightGrams_) {}
    int GetSex() override { return sex; }
    int GetAge() override { return age; }
    int GetWeight() override { return weightGrams; }
};

}  // namespace Morvexa
