#pragma once

#include <functional>
#include <string>
#include <vector>

#include "backend/records/CourseRecords.h"
#include "backend/records/HomeRecords.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/ScrollRect.h"
#include "engine/canvas/Text.h"
#include "framework/Event.h"
#include "shell/UIViewForm.h"

class DownRefresh;
class PictureCarousel;
class RotationDatas;

// Fills a course card object (a "CourseToShowItem" copy) with its course.
void FillCourseCard(engine::GameObject* card, const backend::CourseToShowInfo& info);

// One area module of the home page: its title and up to six course cards,
// with the "more" button when the area holds more.
class HomePageCourseModulesData : public engine::Component {
public:
    static constexpr int kAsked = 7;
    static constexpr int kShown = 6;

    backend::HomePageListDataItem homePageList;
    engine::Weak<engine::Text> titleCN;
    engine::Weak<engine::Text> titleEN;
    std::string course = "CourseToShowItem";  // the card template

    void SetData(const backend::HomePageListDataItem& item);
    void Fill(const backend::CourseToShowListInfo& reply);
};

// The home tab: the banner carousel, one module per course area, the
// myTotal block and the latest favourites and trained courses.
class HomePageEntry : public UIViewForm {
public:
    static constexpr int kBannerPicType = 6;
    static constexpr int kFavouritesAsked = 3;
    static constexpr int kFavouritesShown = 2;
    static constexpr int kNoJumpPicId = 87;
    static constexpr const char* kTokenActivity = "457290eed5be4d4ab8129901c4457d71";

    std::string courseModules = "HomePageCourseModules";
    std::string favoriteHistoryModules = "HomePageFavoriteHistory";
    std::string favoriteHistory = "CourseToShowItem";
    std::string myTotal = "HomePageMyTotal";
    engine::Weak<PictureCarousel> pictureCarousel;
    engine::Weak<engine::GameObject> instantiateParent;
    engine::Weak<engine::ScrollRect> scroll;
    engine::Weak<DownRefresh> downRefresh;
    std::vector<engine::Weak<engine::GameObject>> objects;
    std::vector<engine::Weak<engine::GameObject>> FavoriteAndHistoryParents;
    bool _canJumpAvtive = true;
    static inline bool ShowPop = false;

    void OnInit(const std::any& userData) override;
    void OnOpen(const std::any& userData) override;
    void OnClose(bool isShutdown, const std::any& userData) override;
    void InternalSetVisible(bool visible) override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;
    void Back() override {}
    void OnDestroy() override;

    void Init();
    void RefreshHomePage();
    void JudgmentType(RotationDatas* banner);
    void InsFavoriteAndHistory();

    // Whether `url` has the scheme, host and port of `server`: only then
    // may the login token ride along.
    static bool SameOrigin(const std::string& url, const std::string& server);

private:
    void OnAreas(const backend::JHomePageList& reply, int build);
    void OnAreasFailed(int build);
    void FillFavouriteModule(engine::GameObject* module, const backend::CourseToShowListInfo& reply, bool collect);
    void EndFavouriteChain(int chain);
    void RebuildFavoriteAndHistory();
    void ActivityJump(const backend::RotationData& banner);
    void OpenWebPage(const std::string& title, const std::string& url);
    void NewcomerCheck();

    // Only the latest page build and the latest favourites chain build;
    // replies of older ones are dropped.
    int build_ = 0;
    int chain_ = 0;
    bool collectSubscribed_ = false;
    fw::EventHandler collectHandler_;
};

// The home page, module and block templates.
void RegisterHomePageTemplates();
