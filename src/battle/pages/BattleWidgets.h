#pragma once

// Small behaviours of the battle screens: the start countdown of the pop-up
// "OnlineBattleCountDown", the own microphone button, the owner's mute-all
// button and the live video's download rate.

#include <functional>
#include <string>

#include "engine/canvas/Button.h"
#include "engine/canvas/Text.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

class StartOnlineBattleCountDown : public engine::Component {
public:
    engine::Weak<engine::Text> CountDownTime;

    // Shows `time`, takes one off each second and calls `onComplete` at 0
    // (at once for 0 or less, the text then unchanged).
    void StartCountDown(int time, std::function<void()> onComplete);
    bool IsCounting() const { return running_.IsRunning(); }

private:
    engine::Routine Count(int time, std::function<void()> onComplete);
    engine::RoutineHandle running_;
};

// Both microphone buttons: an icon glyph, open or closed microphone, kept
// up to date every frame, and an action on click.
class MicroButton : public engine::Component {
public:
    engine::Weak<engine::Button> microBtn;
    engine::Weak<engine::Text> Img;
    std::string sprOpen = "mic";
    std::string sprClose = "mic_off";

    void Start() override;
    void Update() override { Show(); }
    void OnDestroy() override;

protected:
    virtual bool IsOpen() const = 0;
    virtual void OnClick() = 0;
    void Show();

private:
    uint64_t click_ = 0;
};

// The own microphone: a click switches it.
class MicroState : public MicroButton {
protected:
    bool IsOpen() const override;
    void OnClick() override;
};

// The owner's mute-all: open while any member is unmuted; a click mutes all.
class RoomOwnerMicroState : public MicroButton {
public:
    // True while any member's entry in the mute map says unmuted.
    static bool AnyUnmuted();

protected:
    bool IsOpen() const override { return AnyUnmuted(); }
    void OnClick() override;
};

class UpdateNetSpeed : public engine::Component {
public:
    engine::Weak<engine::Text> netSpeed;

    // rxKBitRate kbit/s as megabytes per second with one decimal and "MB/s".
    static std::string Format(int rxKBitRate);

    void Start() override;
    void Update() override;
};
