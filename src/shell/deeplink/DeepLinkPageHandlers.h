#pragma once

#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "shell/SharedEvents.h"
#include "shell/deeplink/DeepLinkParaData.h"

namespace engine {
class GameObject;
}

// One handler per page code a deep link can name, each on an object of the
// "Main" scene. Two frames after its object starts it listens to
// DeepLinkActivatedEvent and opens its page when the code matches.
class DeepLinkPageHandler_Base : public engine::Component {
public:
    virtual std::string page() const = 0;
    virtual void JumpPage(const std::string& paraJson) = 0;

    void Start() override;
    void OnDestroy() override;
    void OnDeeplink(const void* sender, fw::GameEventArgs& e);

    bool Subscribed() const;

private:
    engine::Routine SubscribeLater();
};

class DeepLinkPageHandler_B02_HomePage : public DeepLinkPageHandler_Base {
public:
    std::string page() const override { return "B02"; }
    void JumpPage(const std::string& paraJson) override;
};

class DeepLinkPageHandler_B02_1_CourseArae : public DeepLinkPageHandler_Base {
public:
    std::string page() const override { return "B02_1"; }
    void JumpPage(const std::string& paraJson) override;
    void OpenAreaPage(const std::string& areaUuid);
};

class DeepLinkPageHandler_C03_AllCourse : public DeepLinkPageHandler_Base {
public:
    std::string page() const override { return "C03"; }
    void JumpPage(const std::string& paraJson) override;
};

class DeepLinkPageHandler_C04_CourseDetail : public DeepLinkPageHandler_Base {
public:
    std::string page() const override { return "C04"; }
    void JumpPage(const std::string& paraJson) override;
};

class DeepLinkPageHandler_D00_1_WhatIsSmart : public DeepLinkPageHandler_Base {
public:
    std::string page() const override { return "D00_1"; }
    void JumpPage(const std::string& paraJson) override;
};

// Course video links: the course with its videos, then the target page with
// the data nodes of the course and the video's index.
class DeepLinkPageHandler_CourseVideo : public DeepLinkPageHandler_Base {
public:
    std::optional<DeepLinkParaData_D01_SelectModel> para;
    void JumpPage(const std::string& paraJson) override;

protected:
    virtual std::string TargetPage() const = 0;
};

class DeepLinkPageHandler_D01_SelectModel : public DeepLinkPageHandler_CourseVideo {
public:
    std::string page() const override { return "D01"; }

protected:
    std::string TargetPage() const override;
};

class DeepLinkPageHandler_D02_1_PlayNormalVideo : public DeepLinkPageHandler_CourseVideo {
public:
    std::string page() const override { return "D02_1"; }

protected:
    std::string TargetPage() const override;
};

class DeepLinkPageHandler_DZ05_OnlineBattleTap : public DeepLinkPageHandler_Base {
public:
    std::string page() const override { return "DZ05"; }
    void JumpPage(const std::string& paraJson) override;
};

class DeepLinkPageHandler_F02_1_TimeRank : public DeepLinkPageHandler_Base {
public:
    std::string page() const override { return "F02_1"; }
    void JumpPage(const std::string& paraJson) override;
};

class DeepLinkPageHandler_G01_GameTap : public DeepLinkPageHandler_Base {
public:
    std::string page() const override { return "G01"; }
    void JumpPage(const std::string& paraJson) override;
};

// Opens a web address in the in-app web page; only http and https
// addresses are opened (no file or script schemes from a link).
class DeepLinkPageHandler_H5 : public DeepLinkPageHandler_Base {
public:
    std::string page() const override { return "H5"; }
    void JumpPage(const std::string& paraJson) override;
    static bool IsWebAddress(const std::string& url);
};

class DeepLinkPageHandler_OpenPage : public DeepLinkPageHandler_Base {
public:
    std::string page() const override { return "OpenPage"; }
    void JumpPage(const std::string& paraJson) override;
};

// Page paths the handlers open.
struct DeepLinkPages {
    static inline const std::string HomePage = "Assets/_Brakmoor/Prefab/HomePage/UIForm/HomePage.prefab";
    static inline const std::string OnlineBattle =
        "Assets/_Brakmoor/Prefab/OnlineBattle/UIForm/UIView_DZ05_OnllineBattleMainPage.prefab";
    static inline const std::string GameHome = "Assets/_Brakmoor/Prefab/Game/UIForm/UIView_G01_HomePage.prefab";
    static inline const std::string SelectModel = "Assets/_Brakmoor/Prefab/Fitness/UIForm/View_D01.prefab";
    static inline const std::string PlayNormal = "Assets/_Brakmoor/Prefab/Fitness/UIForm/View_D03_1.prefab";
    static inline const std::string AreaNotExists = "Assets/_Brakmoor/Prefab/Fitness/UIForm/View_AreaNotExists.prefab";
};

// Adds the deep-link manager and one handler of every page code to `host`.
void AddDeepLinkComponents(engine::GameObject& host);
