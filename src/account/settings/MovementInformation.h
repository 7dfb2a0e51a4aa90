#pragma once

#include <functional>
#include <vector>

#include "account/settings/ChoiceLists.h"
#include "engine/canvas/Button.h"
#include "engine/popup/UIPopup.h"
#include "shell/UIViewForm.h"

// The pop-ups of the movement information page. Each holds a choice list
// and hands its value to the callback on save, then hides.
class ExperienceSportsPop : public engine::Component {
public:
    engine::Weak<ExperienceSportsUIComp> SelectExperienceSports;
    engine::Weak<engine::Button> SaveBtn;
    std::function<void(int)> OnChangeHeight;

    void Start() override;
    void SetPopValue(const std::optional<backend::ExperienceSports>& options, int selectIndex,
                     std::function<void(int)> callback);
    void OnSaveBtnClick();

private:
    bool bound_ = false;
};

class SportPurposePop : public engine::Component {
public:
    engine::Weak<SportPurposeUIComp> SelectSportPurpose;
    engine::Weak<engine::Button> SaveBtn;
    std::function<void(std::vector<int>)> OnChangeHeight;

    void Start() override;
    void SetPopValue(const std::optional<backend::SportPurpose>& options, const std::vector<int>& selectedIndex,
                     std::function<void(std::vector<int>)> callback);
    void OnSaveBtnClick();

private:
    bool bound_ = false;
};

class DontMovePartsPop : public engine::Component {
public:
    engine::Weak<DontMovePartsUIComp> SelectDontMoveParts;
    engine::Weak<engine::Button> SaveBtn;
    std::function<void(std::vector<int>)> OnChangeHeight;

    void Start() override;
    void SetPopValue(const std::optional<backend::DontMoveParts>& options, const std::vector<int>& selectedIndex,
                     std::function<void(std::vector<int>)> callback);
    void OnSaveBtnClick();

private:
    bool bound_ = false;
};

// Sports experience, training purposes and body parts not to move, each
// chosen in its pop-up and stored on the server as option positions.
class MovementInformationForm : public UIViewForm {
public:
    engine::Weak<engine::Button> ExperienceSportsBtn, TrainingPurposeBtn, DontMovePartsBtn;

    void OnInit(const std::any& userData) override;
    void ClickExperienceSports();
    void ClickSportPurpose();
    void ClickDontMoveParts();
};

// The page template and the three pop-up templates.
void RegisterMovementInformationTemplates();
