/*
 * Lets the user pick sports experience, training purposes and body parts not to move, each in its
 * own pop-up opened from a row of the page. A click takes the pop-up, loads it with the option
 * list and the stored choice, and shows it. Saving passes the picked positions to a callback that
 * writes them to the user data and then refreshes the user info. The pop-ups know nothing of the
 * user data; the callback is their link to it. The register function has to run before a click can
 * find a pop-up, since both sides meet by template name.
 */
#include "account/settings/MovementInformation.h"

#include "account/settings/PopDialog.h"

#include "engine/core/Templates.h"
#include "engine/popup/PopupKit.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "ui/theme/PageKit.h"

namespace {

using engine::GameObject;

std::string L(const std::string& key) { return GameEntry::GetLocalText(key); }

}  // namespace

void ExperienceSportsPop::Start() { BindSave(this, bound_); }
// Fills the pop-up for one use: the new callback replaces the one from an earlier opening.
// BindSave is called here as well as in Start, with the same bound_ flag, so the order of the two
// calls doesn't matter.
void ExperienceSportsPop::SetPopValue(const std::optional<backend::ExperienceSports>& options, int selectIndex,
                                      std::function<void(int)> callback) {
    BindSave(this, bound_);
    OnChangeHeight = std::move(callback);
    if (auto* list = SelectExperienceSports.Get()) list->SetExperienceSports(options, selectIndex);
}
void ExperienceSportsPop::OnSaveBtnClick() {
    auto* list = SelectExperienceSports.Get();
    // Reports before hiding. Without a list the callback still runs, with position 0.
    if (OnChangeHeight) OnChangeHeight(list ? list->GetValue() : 0);
    HidePopupOf(this);
}

void SportPurposePop::Start() { BindSave(this, bound_); }
void SportPurposePop::SetPopValue(const std::optional<backend::SportPurpose>& options,
                                  const std::vector<int>& selectedIndex, std::function<void(std::vector<int>)> callback) {
    BindSave(this, bound_);
    OnChangeHeight = std::move(callback);
    if (auto* list = SelectSportPurpose.Get()) list->SetSportPurpose(options, selectedIndex);
}
// Several purposes can be picked, so the callback gets a vector; it is empty when the list is
// gone.
void SportPurposePop::OnSaveBtnClick() {
    auto* list = SelectSportPurpose.Get();
    if (OnChangeHeight) OnChangeHeight(list ? list->GetValue() : std::vector<int>{});
    HidePopupOf(this);
}

void DontMovePartsPop::Start() { BindSave(this, bound_); }
void DontMovePartsPop::SetPopValue(const std::optional<backend::DontMoveParts>& options,
                                   const std::vector<int>& selectedIndex,
                                   std::function<void(std::vector<int>)> callback) {
    BindSave(this, bound_);
    OnChangeHeight = std::move(callback);
    // This list's setter is also called SetSportPurpose, though it takes the DontMoveParts
    // options.
    if (auto* list = SelectDontMoveParts.Get()) list->SetSportPurpose(options, selectedIndex);
}
void DontMovePartsPop::OnSaveBtnClick() {
    auto* list = SelectDontMoveParts.Get();
    if (OnChangeHeight) OnChangeHeight(list ? list->GetValue() : std::vector<int>{});
    HidePopupOf(this);
}

// ---- Page ----

void MovementInformationForm::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    engine::Weak<MovementInformationForm> self(this);
    auto bind = [&self](engine::Button* button, void (MovementInformationForm::*click)()) {
        if (!button) return;
        // The listener copies the weak pointer instead of using bind's reference to it, because it
        // outlives OnInit. A click after the page is destroyed then does nothing.
        button->onClick.AddListener([self, click] {
            if (auto* me = self.Get()) (me->*click)();
        });
    };
    bind(ExperienceSportsBtn.Get(), &MovementInformationForm::ClickExperienceSports);
    bind(TrainingPurposeBtn.Get(), &MovementInformationForm::ClickSportPurpose);
    bind(DontMovePartsBtn.Get(), &MovementInformationForm::ClickDontMoveParts);
}

// Without user data or a pop-up the click has no effect. The choice is loaded before Show, so the
// list doesn't appear with old values.
void MovementInformationForm::ClickExperienceSports() {
    auto* user = GameEntry::UserData.Get();
    auto* pop = TakePop<ExperienceSportsPop>("ExperienceSports");
    if (!user || !pop) return;
    pop->SetPopValue(user->GetSysExperienceSports(), user->GetExperienceSports(), [](int index) {
        // Looks the user data up again, as the save comes long after the click and the pointer
        // taken then may be stale. The callback captures nothing of the page, so it works even if
        // the page has gone.
        if (auto* u = GameEntry::UserData.Get()) u->SaveExperienceSports(index);
        RefreshUserInfo();
    });
    pop->GetComponent<engine::UIPopup>()->Show();
}

void MovementInformationForm::ClickSportPurpose() {
    auto* user = GameEntry::UserData.Get();
    auto* pop = TakePop<SportPurposePop>("SportPurpose");
    if (!user || !pop) return;
    pop->SetPopValue(user->GetSysSportPurpose(), user->GetSportPurpose(), [](std::vector<int> indices) {
        if (auto* u = GameEntry::UserData.Get()) u->SaveSportPurpose(indices);
        RefreshUserInfo();
    });
    pop->GetComponent<engine::UIPopup>()->Show();
}

void MovementInformationForm::ClickDontMoveParts() {
    auto* user = GameEntry::UserData.Get();
    auto* pop = TakePop<DontMovePartsPop>("DontMoveParts");
    if (!user || !pop) return;
    pop->SetPopValue(user->GetSysDontMoveParts(), user->GetDontMoveParts(), [](std::vector<int> indices) {
        if (auto* u = GameEntry::UserData.Get()) u->SaveDontMoveParts(indices);
        RefreshUserInfo();
    });
    pop->GetComponent<engine::UIPopup>()->Show();
}

// ---- Templates ----

void RegisterMovementInformationTemplates() {
    // The button fields must be set before OnInit, which skips a null button and so would leave
    // that row dead.
    engine::Templates::Register(UIFormAssetNames::UIView_E02_4_MovementInformation, [](GameObject& root) {
        theme::SetUpPage(root);
        theme::AddTitleBar(root, L("Movement information"));
        auto* column = theme::AddScrollColumn(root, "List", theme::size::TitleBar + theme::space::M, 0).content;
        auto* form = root.AddComponent<MovementInformationForm>();
        form->UIDirection = UIDirection::Vertical;
        form->ExperienceSportsBtn = theme::AddListRow(*column, "ExperienceSportsBtn", L("Sports experience"), {},
                                                      "directions_run").button;
        form->TrainingPurposeBtn =
            theme::AddListRow(*column, "TrainingPurposeBtn", L("Training purpose"), {}, "flag").button;
        form->DontMovePartsBtn =
            theme::AddListRow(*column, "DontMovePartsBtn", L("Parts not to move"), {}, "accessibility").button;
    });
    // The name must stay equal to the one ClickExperienceSports passes to TakePop; the same goes
    // for the two pop-ups below.
    RegisterDialogPop<ExperienceSportsPop>("ExperienceSports", "Sports experience", {1000, 1400},
                                           [](GameObject& list, ExperienceSportsPop& pop) {
                                               pop.SelectExperienceSports = BuildExperienceSportsUIComp(list);
                                           });
    RegisterDialogPop<SportPurposePop>("SportPurpose", "Training purpose", {1000, 1400},
                                       [](GameObject& list, SportPurposePop& pop) {
                                           pop.SelectSportPurpose = BuildSportPurposeUIComp(list);
                                       });
    RegisterDialogPop<DontMovePartsPop>("DontMoveParts", "Parts not to move", {1000, 1400},
                                        [](GameObject& list, DontMovePartsPop& pop) {
                                            pop.SelectDontMoveParts = BuildDontMovePartsUIComp(list);
                                        });
}
