/*
 * Keeps small battle widgets current by polling the room component instead of listening to it: the
 * microphone buttons read the mute state again on every frame and after a click, and the speed
 * label does the same with the receive statistics. The countdown works differently, as a coroutine
 * that carries its completion callback and runs it once at the end. When the room is gone, the
 * buttons show the closed icon and the rate falls to 0.
 */
#include "battle/pages/BattleWidgets.h"

#include <cstdio>

#include "battle/room/AgoraEngineComponent.h"
#include "shell/GameEntry.h"
#include "ui/theme/Theme.h"

// ---- StartOnlineBattleCountDown ----

void StartOnlineBattleCountDown::StartCountDown(int time, std::function<void()> onComplete) {
    // Stopping the earlier run first leaves a single counter writing the text; the stopped run
    // never reaches its callback.
    StopCoroutine(running_);
    running_ = StartCoroutine(Count(time, std::move(onComplete)));
}

engine::Routine StartOnlineBattleCountDown::Count(int time, std::function<void()> onComplete) {
    if (time > 0) {
        if (auto* text = CountDownTime.Get()) text->set_text(std::to_string(time));
        // The last figure stays up until the pop-up goes.
        while (time > 0) {
            co_await engine::WaitSeconds(1);
            // A start at 3 shows 3, 2 and 1 and calls onComplete after three waits; 0 is never
            // written.
            if (--time > 0)
                if (auto* text = CountDownTime.Get()) text->set_text(std::to_string(time));
        }
    }
    if (onComplete) onComplete();
}

// ---- microphone buttons ----

void MicroButton::Start() {
    if (auto* button = microBtn.Get()) {
        engine::Weak<MicroButton> self(this);
        click_ = button->onClick.AddListener([self] {
            if (auto* me = self.Get()) {
                me->OnClick();
                me->Show();
            }
        });
    }
    Show();
}

void MicroButton::OnDestroy() {
    if (auto* button = microBtn.Get(); button && click_) button->onClick.RemoveListener(click_);
}

void MicroButton::Show() {
    if (auto* img = Img.Get()) img->set_text(theme::Icon(IsOpen() ? sprOpen : sprClose));
}

bool MicroState::IsOpen() const {
    auto* room = GameEntry::AgoraEngineComponent.Get();
    return room && !room->IsMuteLocalAudioStream;
}

void MicroState::OnClick() {
    if (auto* room = GameEntry::AgoraEngineComponent.Get()) room->SwitchMuteLocalAudioStream();
}

bool RoomOwnerMicroState::AnyUnmuted() {
    auto* room = GameEntry::AgoraEngineComponent.Get();
    if (!room) return false;
    for (const auto& [uid, muted] : room->PlayersMuteInfo)
        if (!muted) return true;
    return false;
}

void RoomOwnerMicroState::OnClick() {
    if (auto* room = GameEntry::AgoraEngineComponent.Get()) room->SendChannelMessage_RTMMessageMuteUser(0, true, true);
}

// ---- UpdateNetSpeed ----

std::string UpdateNetSpeed::Format(int rxKBitRate) {
    char buffer[32];
    // Kilobits times 0.125 are kilobytes, and 1024 of those make a megabyte: 8192 gives "1.0MB/s",
    // 400 gives "0.0MB/s".
    std::snprintf(buffer, sizeof buffer, "%.1fMB/s", double(rxKBitRate) * 0.125 / 1024.0);
    return buffer;
}

void UpdateNetSpeed::Start() {
    if (!netSpeed.Get()) netSpeed = engine::Weak<engine::Text>(gameObject()->GetComponent<engine::Text>());
}

void UpdateNetSpeed::Update() {
    auto* room = GameEntry::AgoraEngineComponent.Get();
    if (auto* text = netSpeed.Get()) text->set_text(Format(room ? room->rtcStats.rxKBitRate : 0));
}
