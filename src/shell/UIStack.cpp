/*
 * Page requests become calls on the framework's UI component, which is looked up anew each time,
 * so those calls are skipped while it is absent. No page list is kept here: the group itself tells
 * which page is current and how many it holds. Pop-ups take a separate path through PopupKit,
 * using the two templates that RegisterPopupTemplates registers. Of the pop-ups only the loading
 * one is remembered, held weakly in loadingPop, so that a second request while it lives is
 * ignored.
 */
#include "shell/UIStack.h"

#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Text.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/popup/PopupKit.h"
#include "framework/UIComponent.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/UiBuild.h"

fw::UIComponent* UIStack::Ui() const { return GameEntry::UI.Get(); }

fw::UIFormLogic* UIStack::CurrentPanel() const {
    auto* ui = Ui();
    auto* group = ui ? ui->GetUIGroup(MorvexaConfig::UIGroupName) : nullptr;
    return group ? group->CurrentUIForm() : nullptr;
}

// 0 stands for "no current page", whether the component, the group or the page is missing.
int UIStack::CurrentPanelSerialId() const {
    auto* form = CurrentPanel();
    return form ? form->SerialId() : 0;
}

void UIStack::PushAndOpen(const std::string& openForm, const std::any& openFormData) {
    if (openForm.empty()) {
        GameEntry::LogError("UIStack Open UI AssetName is Null!!!");
        return;
    }
    OpenUIForm(openForm, openFormData);
}

void UIStack::OpenUIForm(const std::string& openForm, const std::any& openFormData) {
    if (auto* ui = Ui()) ui->OpenUIForm(openForm, MorvexaConfig::UIGroupName, openFormData);
}

// The name is checked before anything closes, so a request with an empty name leaves the current
// page where it is. With no current page this is a plain open.
void UIStack::CloseAndOpen(const std::string& openForm, const std::any& openFormData) {
    if (openForm.empty()) {
        GameEntry::LogError("UIStack Open UI AssetName is Null!!!");
        return;
    }
    if (auto* ui = Ui()) {
        if (auto* current = CurrentPanel()) ui->CloseUIForm(current, false);
    }
    OpenUIForm(openForm, openFormData);
}

void UIStack::Back() {
    auto* ui = Ui();
    auto* group = ui ? ui->GetUIGroup(MorvexaConfig::UIGroupName) : nullptr;
    if (!group || !group->CurrentUIForm()) return;
    // The last page stays: an empty group would leave the user nothing to
    // look at and no way on.
    if (group->UIFormCount() <= 1) {
        engine::Log::Warning("Back on the last page is ignored");
        return;
    }
    // Reached only with two or more pages in the group, so at least one page remains under the one
    // closed here.
    ui->CloseUIForm(group->CurrentUIForm(), true);
}

// The tab switcher is asked first and gets only the name, not openFormData. Next, a tab already in
// the group is uncovered: with the tab, A and B stacked and B current, B and then A are closed,
// and openFormData is not used. Only a tab not in the group is opened afresh, after all pages are
// closed.
void UIStack::OpenTab(const std::string& openForm, const std::any& openFormData) {
    if (tabSwitcher && tabSwitcher(openForm)) return;
    auto* ui = Ui();
    auto* group = ui ? ui->GetUIGroup(MorvexaConfig::UIGroupName) : nullptr;
    if (!group) return;
    if (group->HasUIForm(openForm)) {
        // The loop ends only because each close gives the group another current page, or none.
        while (group->CurrentUIForm() && group->CurrentUIForm()->UIFormAssetName() != openForm)
            ui->CloseUIForm(group->CurrentUIForm(), true);
        return;
    }
    // A tab that cannot open must not cost the user every page first.
    if (!engine::Templates::Has(openForm)) {
        engine::Log::Error("OpenTab: no page template at " + openForm);
        return;
    }
    while (group->CurrentUIForm()) ui->CloseUIForm(group->CurrentUIForm(), true);
    ui->OpenUIForm(openForm, MorvexaConfig::UIGroupName, openFormData);
}

void UIStack::ShowToastPop(const std::string& msg) {
    engine::UIPopup* toast = engine::PopupKit::Create("Toast");
    if (!toast) return;
    // Every label gets the same message: three labels take three copies. The minimum of one keeps
    // the list from being empty when the template has no labels.
    std::vector<std::string> texts(std::max<size_t>(1, toast->labelCount()), msg);
    toast->SetTexts(texts);
    toast->Show();
}

void UIStack::ShowToastPopWidthLocalText(const std::string& key) { ShowToastPop(GameEntry::GetLocalText(key)); }

void UIStack::ShowLoading(const std::string& title, LoadingKind kind) {
    // The first loading pop-up wins: the title and kind of a later call are dropped while it is
    // alive.
    if (engine::UIPopup::IsAlive(loadingPop)) return;
    engine::UIPopup* pop = engine::PopupKit::Create("Loading");
    if (!pop) return;
    loadingPop = pop;
    pop->SetText(0, title);
    switch (kind) {
        case LoadingKind::Generic:
            pop->SetText(1, "Content");
            // Label 1 is hidden here, so a generic pop-up shows just the title.
            pop->SetLabelVisible(1, false);
            pop->SetImageColor(0, engine::Color(0, 0, 0, 0));
            break;
        case LoadingKind::Calibration:
            pop->SetLabelVisible(0, false);
            pop->SetText(1, GameEntry::GetLocalText("CalibrationLoading"));
            // Alpha 1 makes the cover opaque black, hiding the page behind it; the other two kinds
            // use alpha 0 and leave the page in view.
            pop->SetImageColor(0, engine::Color(0, 0, 0, 1));
            break;
        case LoadingKind::Course:
            pop->SetLabelVisible(0, false);
            pop->SetText(1, GameEntry::GetLocalText("CourseLoading"));
            pop->SetImageColor(0, engine::Color(0, 0, 0, 0));
            break;
    }
    pop->Show();
}

void UIStack::ShowLoadingPop(const std::string& PromptTitle) { ShowLoading(PromptTitle, LoadingKind::Generic); }
void UIStack::ShowCalibrationLoading(const std::string& PromptTitle) {
    ShowLoading(PromptTitle, LoadingKind::Calibration);
}
void UIStack::ShowCourseLoading(const std::string& PromptTitle) { ShowLoading(PromptTitle, LoadingKind::Course); }

void UIStack::HideLoadingPop() {
    if (engine::UIPopup::IsAlive(loadingPop)) loadingPop->Hide();
}


// The order of popup.labels and popup.images set here is what ShowLoading's indexes mean: label 0
// is the title, label 1 the content, image 0 the cover. Change both places together.
void UIStack::RegisterPopupTemplates() {
    using namespace ui_build;
    engine::PopupTemplate toast;
    toast.autoHideSeconds = 2.0f;
    toast.build = [](engine::GameObject& root, engine::UIPopup& popup) {
        AddImage(root, "Background", engine::Color(0, 0, 0, 0.75f), false, {640, 96});
        popup.labels = {AddText(root, "Label", "", 28, {0, 0}, {600, 80})};
    };
    engine::PopupKit::Register("Toast", toast);

    engine::PopupTemplate loading;
    loading.build = [](engine::GameObject& root, engine::UIPopup& popup) {
        engine::Image* cover = AddImage(root, "Cover", engine::Color(0, 0, 0, 0), true);
        AddImage(root, "Spinner", engine::Color(1, 1, 1, 0.9f), false, {96, 96});
        engine::Text* title = AddText(root, "Title", "", 28, {0, -90}, {600, 60});
        engine::Text* content = AddText(root, "Content", "", 26, {0, -150}, {800, 60});
        popup.labels = {title, content};
        popup.images = {cover};
    };
    engine::PopupKit::Register("Loading", loading);
}
