#pragma once

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backend/records/CourseRecords.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/ScrollRect.h"
#include "engine/canvas/Sprite.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/Toggle.h"
#include "engine/core/Routine.h"
#include "shell/UIViewForm.h"

class CourseToShowItemUI;

// What the game detail and mask pages open with: one per scene game.
struct GameInfo {
    engine::SpritePtr Cover;
    std::string GameName;
    std::string GameDuration;
    std::string GameDesc;
    std::string Calories;
    std::string Difficulty;
    std::string GameScene;
};

// The games tab: the wall game's cards (the records of `testCreate`), a
// disabled "Stay tuned" card, and one card button per scene game.
class G01_GamesPage : public UIViewForm {
public:
    std::string courseToShowItem = "CourseToShowItem";  // card template
    engine::Weak<engine::GameObject> parent;
    std::vector<engine::Weak<CourseToShowItemUI>> courseToShowItems;
    engine::SpritePtr sp, MoleSP, TorchSP, ReactionFlowSP;
    std::vector<backend::CourseToShowInfo> testCreate;

    void OnInit(const std::any& userData) override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;
    void Back() override {}

    void TestCreate();
    void CreateCourseToShowItems() { TestCreate(); }
    void CreateCourseToShowInfo(const backend::CourseToShowInfo& record, bool interactable);
    void JumpNextPage(const backend::CourseToShowInfo& record);
    // The GameInfo of a scene game's button name; none for other names.
    std::optional<GameInfo> GameInfoOf(const std::string& buttonName) const;
};

// On a wall-game card: a click of the card's button hands its record on.
class G01_ButtonJumpPage : public engine::Component {
public:
    std::function<void(const backend::CourseToShowInfo&)> action;
    void Awake() override;

private:
    engine::Weak<CourseToShowItemUI> card_;
};

// The layout both detail pages share.
class GameDetailLayout : public UIViewForm {
public:
    std::string gameLink = "CourseLink";  // the course section row template
    engine::Weak<engine::GameObject> gameLinkInsParent;
    std::vector<engine::Weak<engine::GameObject>> gameLinks;
    engine::Weak<engine::ToggleGroup> toggleGroup;
    engine::Weak<engine::ScrollRect> ScrollRect;
    engine::Weak<engine::Image> CoverImage;
    engine::Weak<engine::Text> CourseName, Calories, Difficulty, CourseDuration, CourseDetails;
    engine::Weak<engine::Button> startPlay;

protected:
    // One section row named `name` lasting `duration`; its rank and
    // explanation buttons hidden, every toggle of the group off.
    engine::GameObject* BuildGameRow(const std::string& name, const std::string& duration);
};

// The wall game's detail page.
class G02_DetailPage : public GameDetailLayout {
public:
    std::string gameId = "1";
    void OnInit(const std::any& userData) override;
    void OnOpen(const std::any& userData) override;
    void OnReveal() override;
    void BMPStartGame();
    // "01'38" is 98 s; text that is not minutes'seconds reads as 0.
    static float DurationSeconds(const std::string& duration);
};

// A scene game's detail page, opened with its GameInfo.
class View_GameDetail : public GameDetailLayout {
public:
    std::optional<GameInfo> gameInfo;
    void OnInit(const std::any& userData) override;
    void OnOpen(const std::any& userData) override;
    void OnClose(bool isShutdown, const std::any& userData) override;

private:
    engine::Weak<engine::GameObject> row_;
};

// Hosts a scene game: loads the game's scene on top of the pages.
class View_GameMaskUI : public UIViewForm {
public:
    static inline engine::Weak<View_GameMaskUI> Ins;
    std::optional<GameInfo> gameInfo;
    void OnInit(const std::any& userData) override;
    void OnOpen(const std::any& userData) override;
    void InitScene();
};

// Hosts the wall game: loads "WallComing" once; its end opens the score page.
class View_WallComingUI : public UIViewForm {
public:
    static inline engine::Weak<View_WallComingUI> ins;
    static inline const std::string SceneName = "WallComing";
    void OnInit(const std::any& userData) override;
    void OnOpen(const std::any& userData) override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;
    void InitScene();
    void OpenBillingPage();

private:
    engine::Routine InitLoadScene(std::function<void()> done);
    bool loading_ = false;
};

// Registers the hub's page templates and stand-ins, and wires the end
// screen's way back to the mask page.
void RegisterGamesHubTemplates();
