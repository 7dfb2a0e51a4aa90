#pragma once

#include <any>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/popup/UIButtonMessage.h"
#include "engine/popup/UIView.h"
#include "framework/UIFormLogic.h"

class SafeAreaFitter;

enum class UIDirection { None = 0, Horizontal = 1, Vertical = 2 };

// A child part of a page form: it receives the form's lifecycle calls.
class UIViewChildForm : public engine::Component {
public:
    virtual void OnClose(bool /*isShutdown*/, const std::any& /*userData*/) {}
    virtual void OnCover() {}
    virtual void OnDepthChanged(int /*uiGroupDepth*/, int /*depthInUIGroup*/) {}
    virtual void OnInit(const std::any& /*userData*/) {}
    virtual void OnOpen(const std::any& /*userData*/) {}
    virtual void OnPause() {}
    virtual void OnRecycle() {}
    virtual void OnRefocus(const std::any& /*userData*/) {}
    virtual void OnResume() {}
    virtual void OnReveal() {}
    virtual void OnUpdate(float /*elapseSeconds*/, float /*realElapseSeconds*/) {}
    virtual void InternalSetVisible(bool /*visible*/) {}
    virtual void OnButtonClickMessage(const engine::UIButtonMessage& /*msg*/) {}
};

// The base of every page form: passes the lifecycle calls on to its child
// parts, shows only while on top (cover hides, reveal shows), applies the
// page's screen direction whenever it becomes visible, turns the kit's
// button clicks into OnButtonClickMessage and the back action, and sends the
// page-view and click analytics events.
class UIViewForm : public fw::UIFormLogic {
public:
    static constexpr engine::Color bgBlue = engine::Color::FromBytes(36, 42, 56);
    static constexpr engine::Color bgBlack = engine::Color(0, 0, 0, 1);

    engine::Weak<engine::UIView> UIView;
    std::vector<engine::Weak<UIViewChildForm>> _childForm;
    engine::Weak<SafeAreaFitter> _safeArea;
    ::UIDirection UIDirection = ::UIDirection::None;
    bool returnToBlueColorOnExit = false;

    void OnInit(const std::any& userData) override;
    void OnRecycle() override;
    void OnOpen(const std::any& userData) override;
    void OnClose(bool isShutdown, const std::any& userData) override;
    void OnPause() override;
    void OnResume() override;
    void OnCover() override;
    void OnReveal() override;
    void OnRefocus(const std::any& userData) override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;
    void OnDepthChanged(int uiGroupDepth, int depthInUIGroup) override;
    void InternalSetVisible(bool visible) override;

    // The wake hook; pages that override it call the base.
    void Awake() override;
    void OnDestroy() override;

    virtual void OnButtonMessage(const engine::UIButtonMessage& msg);
    virtual void OnButtonBackClickMessage(const engine::UIButtonMessage& msg);
    virtual void OnButtonClickMessage(const engine::UIButtonMessage& msg);
    virtual void Back();
    virtual void OnStartShowUI() {}
    virtual void OnFinishedShowUI() {}
    virtual void OnStartHideUI() {}
    virtual void OnFinishedHideUI() {}

    void ResetUIRect();
    void PushAndOpen(const std::string& formAssetName, const std::any& data = {});
    void SetCameraBackGroundColor(engine::Color color, bool returnToBlueColorOnExit);
    static void SetCameraColor(engine::Color color);
    void SendBuryingBMP();

    // Adds a child part (pages built in code give theirs here).
    void AddChildForm(UIViewChildForm* child) { _childForm.emplace_back(child); }

private:
    template <class Fn>
    void ForEachChild(Fn&& fn);
    bool listening_ = false;
};
