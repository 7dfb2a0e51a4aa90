#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Button;
class Graphic;
class RectTransform;
class Slider;
class Text;
class Image;
}  // namespace engine
namespace fw {
class UIFormLogic;
}

// How pages show the belt's heart rate. The belt reports -1 for a
// notification too short to hold a rate and 0 while no belt sends; neither
// is a reading, and every text or dial that shows the rate goes through
// here so none shows "-1bpm" or draws a negative dial.
struct HeartRateDisplay {
    // The current rate of the published belt component; a test or a page
    // may plug another source in. 0 without a belt component.
    static inline std::function<int()> Source;
    static int RawHeartRate();

    // A rate a page may show or compute with: positive values only.
    static std::optional<int> Reading(int rawRate) {
        if (rawRate > 0) return rawRate;
        return std::nullopt;
    }
    static std::optional<int> CurrentReading() { return Reading(RawHeartRate()); }
    // The rate for a number field or dial: 0 for "no reading".
    static int ValueOrZero(int rawRate) { return Reading(rawRate).value_or(0); }
    // The rate as shown in a text: the decimal number, "0" without reading.
    static std::string Text(int rawRate) { return std::to_string(ValueOrZero(rawRate)); }
};

// The live heart rate followed by `hz` ("72bpm"), rebuilt once more than
// `UpdateTime` seconds of game time have gathered.
class HeartText : public engine::Component {
public:
    std::string hz = "bpm";
    float UpdateTime = 1;
    float _currentTime = 0;
    engine::Weak<engine::Text> _heartText;

    void Start() override;
    void Update() override;

private:
    void Refresh();
};

// Turns its object by `RotatePositon` x `rotateSpeed` degrees every frame.
class LoadingImageRotate : public engine::Component {
public:
    engine::Vec3 RotatePositon{0, 0, 0};
    float rotateSpeed = 1;

    void Update() override;
    std::unique_ptr<engine::Component> Clone() const override;
};

// Shows the user's camera picture mirrored left to right.
class MirrorUserImage : public engine::Component {
public:
    void OnEnable() override;
    void Update() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<MirrorUserImage>(); }
};

// Shows the course video unmirrored.
class MirrorARVideo : public engine::Component {
public:
    void Start() override;
};

// Reads what the user data store says for the display behaviours; the
// published store while unset.
struct DisplaySettings {
    static inline std::function<std::optional<std::string>()> AphorismsSource;
    static inline std::function<bool()> ConciseModeSource;
    static std::optional<std::string> Aphorisms();
    static bool IsConciseMode();
};

// The day's motto in the text on its object, each time it is enabled.
class SetAphorisms : public engine::Component {
public:
    void OnEnable() override;
};

// Hides the graphic on its object in concise course-screen mode.
class AutoSetConciseMode : public engine::Component {
public:
    engine::Weak<engine::Graphic> img;

    void Start() override;
    void Update() override;
};

// Base of the rich-text message pop-ups.
class DetailPopBase : public engine::Component {
public:
    engine::Weak<engine::Text> _msgText;
    engine::Weak<fw::UIFormLogic> _uIForm;

    void SetMsg(const std::string& msg, fw::UIFormLogic* uIForm);
    // First part black, each further part ("|"-separated) after a blank
    // line in the given size.
    static std::string SynthesisMsg(const std::string& synthesisMsg, int twoLineTextSize);
};

// What the screen-cast permission pop-up uses of the Android tool bridge.
class IScreenCastBridge {
public:
    virtual ~IScreenCastBridge() = default;
    // False once the user has denied the phone-state permission.
    virtual bool IsOpenSetting() const = 0;
    virtual void OpenCastPageTrue() = 0;
    virtual void OpenSettings() = 0;
};

// The screen-cast sound-permission pop-up.
class MemberNumberPop_Call : public DetailPopBase {
public:
    static constexpr const char* PopupName = "UIPopup_MemberNumber_Call";
    static constexpr const char* DeniedTextKey =
        "Please click Allow this permission in Settings to ensure sound plays properly after projection.";

    // The bridge; the app's scenes set it. Without one the confirm button
    // does nothing and the flag reads true.
    static inline std::function<IScreenCastBridge*()> Bridge;

    engine::Weak<engine::Button> _confirmBtn;
    engine::Weak<engine::Button> _CancelBtn;
    engine::Weak<engine::Text> title;

    void Start() override;
    void OnConfirm();
};

// Placeholders kept for the page templates that carry them.
class SmartPopup : public engine::Component {
public:
    void GotoSmart() {}
    void WhatSmart() {}
};

class Save1 : public engine::Component {
public:
    engine::Weak<engine::Slider> slider;
    engine::Weak<engine::RectTransform> handleMove;
    void Start() override;
    void Update() override {}
    void SliderValueChanged(float) {}
};

class Save2 : public engine::Component {
public:
    engine::Weak<engine::Slider> slider;
    engine::Weak<engine::RectTransform> handleMove;
    void Start() override;
    void Update() override {}
    void SliderValueChanged(float) {}
};

class B02_CollectionAndHistory : public engine::Component {
public:
    engine::Weak<engine::Text> tital;
    engine::Weak<engine::Button> detailsButton;
    engine::Weak<engine::Image> nullImage;
    engine::Weak<engine::Text> nullText;
};

class CarouselBar : public engine::Component {};
