#include "account/settings/MovementInformation.h"

#include "engine/core/Templates.h"
#include "engine/popup/PopupKit.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "ui/theme/PageKit.h"

namespace {

using engine::GameObject;

std::string L(const std::string& key) { return GameEntry::GetLocalText(key); }

// Binds the save button of `pop` once (the pop-up may be filled before it starts).
template <class Pop>
void BindSave(Pop* pop, bool& bound) {
    auto* button = pop->SaveBtn.Get();
    if (bound || !button) return;
    bound = true;
    engine::Weak<Pop> self(pop);
    button->onClick.AddListener([self] {
        if (auto* me = self.Get()) me->OnSaveBtnClick();
    });
}

void HidePopupOf(engine::Component* behaviour) {
    if (auto* popup = behaviour->gameObject()->GetComponent<engine::UIPopup>()) popup->Hide();
}

// Each save is followed by a user-information refresh without callbacks,
// so the cached record follows the change.
void Refresh() {
    if (auto* user = GameEntry::UserData.Get()) user->InitUserData(nullptr, nullptr);
}

template <class Pop>
Pop* TakePop(const std::string& name) {
    auto* popup = engine::PopupKit::Create(name);
    return popup ? popup->gameObject()->GetComponent<Pop>() : nullptr;
}

}  // namespace

void ExperienceSportsPop::Start() { BindSave(this, bound_); }
void ExperienceSportsPop::SetPopValue(const std::optional<backend::ExperienceSports>& options, int selectIndex,
                                      std::function<void(int)> callback) {
    BindSave(this, bound_);
    OnChangeHeight = std::move(callback);
    if (auto* list = SelectExperienceSports.Get()) list->SetExperienceSports(options, selectIndex);
}
void ExperienceSportsPop::OnSaveBtnClick() {
    auto* list = SelectExperienceSports.Get();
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
        button->onClick.AddListener([self, click] {
            if (auto* me = self.Get()) (me->*click)();
        });
    };
    bind(ExperienceSportsBtn.Get(), &MovementInformationForm::ClickExperienceSports);
    bind(TrainingPurposeBtn.Get(), &MovementInformationForm::ClickSportPurpose);
    bind(DontMovePartsBtn.Get(), &MovementInformationForm::ClickDontMoveParts);
}

void MovementInformationForm::ClickExperienceSports() {
    auto* user = GameEntry::UserData.Get();
    auto* pop = TakePop<ExperienceSportsPop>("ExperienceSports");
    if (!user || !pop) return;
    pop->SetPopValue(user->GetSysExperienceSports(), user->GetExperienceSports(), [](int index) {
        if (auto* u = GameEntry::UserData.Get()) u->SaveExperienceSports(index);
        Refresh();
    });
    pop->GetComponent<engine::UIPopup>()->Show();
}

void MovementInformationForm::ClickSportPurpose() {
    auto* user = GameEntry::UserData.Get();
    auto* pop = TakePop<SportPurposePop>("SportPurpose");
    if (!user || !pop) return;
    pop->SetPopValue(user->GetSysSportPurpose(), user->GetSportPurpose(), [](std::vector<int> indices) {
        if (auto* u = GameEntry::UserData.Get()) u->SaveSportPurpose(indices);
        Refresh();
    });
    pop->GetComponent<engine::UIPopup>()->Show();
}

void MovementInformationForm::ClickDontMoveParts() {
    auto* user = GameEntry::UserData.Get();
    auto* pop = TakePop<DontMovePartsPop>("DontMoveParts");
    if (!user || !pop) return;
    pop->SetPopValue(user->GetSysDontMoveParts(), user->GetDontMoveParts(), [](std::vector<int> indices) {
        if (auto* u = GameEntry::UserData.Get()) u->SaveDontMoveParts(indices);
        Refresh();
    });
    pop->GetComponent<engine::UIPopup>()->Show();
}

// ---- Templates ----

namespace {

// The dialog of a choice pop-up: a cover, a panel with the title, the list
// area (returned) and the save button "Panel/SaveBtn".
GameObject* ChoiceDialog(GameObject& root, const std::string& title, engine::Weak<engine::Button>& save) {
    auto* cover = theme::AddPanel(root, "Cover", theme::color::Overlay, 0);
    cover->raycastTarget = true;
    auto* panel = theme::AddPanel(root, "Panel", theme::color::Surface, theme::radius::Large, {1000, 1400});
    auto* heading = theme::AddLabel(*panel->gameObject(), "Title", title, theme::TextRole::Heading,
                                    theme::color::TextPrimary, engine::TextAnchor::MiddleCenter);
    heading->rectTransform()->SetPlacement({0, 1}, {1, 1}, {0, 120}, {0, -70});
    auto* area = GameObject::Create("List", panel->gameObject());
    area->ReplaceTransform<engine::RectTransform>()->Stretch(theme::space::L, 200, theme::space::L, 150);
    save = theme::AddPrimaryButton(*panel->gameObject(), "SaveBtn", L("Save"), {0, -600});
    return area;
}

template <class Pop>
void RegisterChoicePop(const std::string& name, const std::string& titleKey,
                       std::function<void(GameObject& list, Pop& pop)> fill) {
    engine::PopupTemplate pop;
    pop.build = [titleKey, fill](GameObject& root, engine::UIPopup&) {
        auto* behaviour = root.AddComponent<Pop>();
        GameObject* list = ChoiceDialog(root, L(titleKey), behaviour->SaveBtn);
        fill(*list, *behaviour);
    };
    engine::PopupKit::Register(name, pop);
}

}  // namespace

void RegisterMovementInformationTemplates() {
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
    RegisterChoicePop<ExperienceSportsPop>("ExperienceSports", "Sports experience",
                                           [](GameObject& list, ExperienceSportsPop& pop) {
                                               pop.SelectExperienceSports = BuildExperienceSportsUIComp(list);
                                           });
    RegisterChoicePop<SportPurposePop>("SportPurpose", "Training purpose", [](GameObject& list, SportPurposePop& pop) {
        pop.SelectSportPurpose = BuildSportPurposeUIComp(list);
    });
    RegisterChoicePop<DontMovePartsPop>("DontMoveParts", "Parts not to move",
                                        [](GameObject& list, DontMovePartsPop& pop) {
                                            pop.SelectDontMoveParts = BuildDontMovePartsUIComp(list);
                                        });
}
