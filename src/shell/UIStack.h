#pragma once

#include <any>
#include <functional>
#include <string>

#include "engine/popup/UIPopup.h"
#include "framework/FrameworkComponent.h"
#include "framework/UIComponent.h"

namespace fw {
class UIFormLogic;
}

// The one place pages open, replace and close each other in the UI group
// "UI", switch tabs, and show the toast and loading pop-ups.
class UIStack : public fw::FrameworkComponent {
public:
    engine::Weak<engine::UIPopup> loadingPop;
    // The page that carries the tab bar answers OpenTab for its tabs (true
    // when it did), so a tab switch never closes the bar itself.
    std::function<bool(const std::string& form)> tabSwitcher;

    fw::UIFormLogic* CurrentPanel() const;
    int CurrentPanelSerialId() const;

    void PushAndOpen(const std::string& openForm, const std::any& openFormData = {});
    void OpenUIForm(const std::string& openForm, const std::any& openFormData = {});
    void CloseAndOpen(const std::string& openForm, const std::any& openFormData = {});
    void Back();
    void CloseCurrentPanel() { Back(); }
    void OpenTab(const std::string& openForm, const std::any& openFormData = {});

    void ShowToastPop(const std::string& msg);
    void ShowToastPopWidthLocalText(const std::string& key);
    void ShowLoadingPop(const std::string& PromptTitle);
    void ShowCalibrationLoading(const std::string& PromptTitle);
    void ShowCourseLoading(const std::string& PromptTitle);
    void HideLoadingPop();

    // The kit's templates "Toast" and "Loading" as this app draws them; the
    // scenes register them once, with "NewVer" (which carries its buttons).
    static void RegisterPopupTemplates();

private:
    enum class LoadingKind { Generic, Calibration, Course };
    void ShowLoading(const std::string& title, LoadingKind kind);
    fw::UIComponent* Ui() const;
};
