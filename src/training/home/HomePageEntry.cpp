/*
 * Builds the home page out of several server replies and rebuilds it, wholly or in part, when its
 * content may have changed. Init requests the areas, OnAreas makes a module for each one, and then
 * favourites and history follow as a chain whose end hides the loading pop. Replies arrive later,
 * so callbacks hold the page weakly and compare the numbers build_ and chain_ they started with.
 * The list objects holds the spawned blocks, and FavoriteAndHistoryParents those that can be
 * replaced alone. Banner taps take a separate path through JudgmentType.
 */
#include "training/home/HomePageEntry.h"

#include "backend/api/MorvexaWebAPI.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/Image.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "framework/EventComponent.h"
#include "platform/analytics/Analytics.h"
#include "services/analytics/AnalyticsSdk.h"
#include "services/mobile/ThirdPartySdkManager.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/GameEntry.h"
#include "shell/SharedEvents.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/deeplink/DeepLinkManager.h"
#include "shell/deeplink/DeepLinkPageHandlers.h"
#include "shell/deeplink/SearchUIMessage.h"
#include "shell/h5/H5UIView.h"
#include "shell/helpers/MorvexaObjectPool.h"
#include "training/course/CourseToShowItemUI.h"
#include "training/home/PictureCarousel.h"
#include "ui/behaviours/DisplayBehaviours.h"
#include "ui/behaviours/DownRefresh.h"
#include "ui/behaviours/SmallWidgets.h"
#include "ui/coursewidgets/CourseWidgets.h"

namespace {

constexpr std::string_view kChannel = "home";

void SetActive(engine::GameObject* go, bool active) {
    if (go) go->SetActive(active);
}
// Switches the whole game object of the component, and does nothing when the component is gone.
template <class T>
void SetActive(const engine::Weak<T>& c, bool active) {
    if (auto* p = c.Get()) p->gameObject()->SetActive(active);
}

// The root counts as being under itself; a null object gives false.
bool IsUnder(const engine::GameObject* go, const engine::GameObject* root) {
    for (; go; go = go->parent())
        if (go == root) return true;
    return false;
}

// "scheme://host[:port]" of an address, lower-cased; empty when it has none.
std::string OriginOf(const std::string& url) {
    auto scheme = url.find("://");
    if (scheme == std::string::npos || scheme == 0) return {};
    auto end = url.find_first_of("/?#", scheme + 3);
    std::string origin = url.substr(0, end);
    if (origin.size() == scheme + 3) return {};
    // User info before the host would make "http://server@elsewhere" pass.
    if (origin.find('@') != std::string::npos) return {};
    // The cast to unsigned char is needed because std::tolower is undefined for negative char
    // values.
    for (auto& ch : origin) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return origin;
}

}  // namespace

// A null card or one without the component is ignored, so the result of Instantiate can be passed
// in unchecked.
void FillCourseCard(engine::GameObject* card, const backend::CourseToShowInfo& info) {
    if (auto* ui = card ? card->GetComponent<CourseToShowItemUI>() : nullptr) ui->SetCourseToShowInfo(info);
}

// ---- area module ----

void HomePageCourseModulesData::SetData(const backend::HomePageListDataItem& item) {
    // The copy is read again by OnButtonClickMessage, which needs the area's name and uuid for the
    // "more" button.
    homePageList = item;
    if (auto* t = titleCN.Get()) t->set_text(item.areaName);
    if (auto* t = titleEN.Get()) t->set_text(item.areaEnglishName);
    // Hidden until Fill knows how many courses there are. If no reply comes, the module keeps its
    // title with no button and no cards.
    if (auto* more = gameObject()->FindChild("Header/GoToArea")) more->SetActive(false);
    engine::Weak<HomePageCourseModulesData> self(this);
    MorvexaWebAPI::GetHomePageCourse(kAsked, item.uuid, 1, [self](const backend::CourseToShowListInfo& reply) {
        // The module was destroyed by a refresh meanwhile: nothing to fill.
        if (auto* module = self.Get()) module->Fill(reply);
    });
}

void HomePageCourseModulesData::Fill(const backend::CourseToShowListInfo& reply) {
    auto courses = reply.data;
    // One course more than is shown was requested, just to learn whether more exist: 7 received
    // means the button appears and 6 cards are made, while 6 received means 6 cards and no button.
    const bool more = courses.size() > static_cast<size_t>(kShown);
    if (more) courses.resize(kShown);
    SetActive(gameObject()->FindChild("Header/GoToArea"), more);
    auto* content = gameObject()->FindChild("Content");
    if (!content) return;
    // Cards are added without removing earlier ones, so Fill is meant to run once for each module.
    for (const auto& info : courses) {
        auto* card = engine::Templates::Instantiate(course, content);
        FillCourseCard(card, info);
    }
}

// ---- home page ----

void HomePageEntry::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    // Drawn below the tab bar.
    gameObject()->SetAsFirstSibling();
    // These callbacks are kept by other objects and may fire after the page is gone, hence the
    // weak reference.
    engine::Weak<HomePageEntry> self(this);
    if (auto* refresh = downRefresh.Get())
        refresh->DropDownEndReleaseStatus.push_back([self] {
            if (auto* page = self.Get()) page->RefreshHomePage();
        });
    if (auto* carousel = pictureCarousel.Get()) {
        // The action is set before InitData and before Init asks for the pictures, so no slide can
        // be tapped without it.
        carousel->picAction = [self](RotationDatas* banner) {
            if (auto* page = self.Get()) page->JudgmentType(banner);
        };
        carousel->InitData();
    }
    Init();
    if (auto* sdk = ThirdPartySdkManager::Instance()) sdk->Init();
    // Without user info at this moment the analytics login is skipped, and nothing on this page
    // tries it again.
    if (auto* user = GameEntry::UserData.Get())
        if (auto info = user->GetUserInfo())
            if (auto analytics = AnalyticsSdk::Get()) analytics->Login(info->userInfo.uuid);
}

// Only requests and counts; it doesn't remove earlier blocks, so RefreshHomePage clears them
// before calling it.
void HomePageEntry::Init() {
    if (auto* stack = GameEntry::UIStack.Get()) stack->ShowLoadingPop(GameEntry::GetLocalText("Loading..."));
    if (auto* carousel = pictureCarousel.Get()) carousel->RefrshPic(kBannerPicType);
    // The first Init gets build 1 and a pull-down gets 2; a late reply still carrying 1 is then
    // dropped in OnAreas, which keeps the areas from appearing twice.
    const int build = ++build_;
    ++chain_;  // a chain of the previous build must not end this one's loading
    engine::Weak<HomePageEntry> self(this);
    MorvexaWebAPI::ShowHomePageList(
        [self, build](const backend::JHomePageList& reply) {
            if (auto* page = self.Get()) page->OnAreas(reply, build);
        },
        [self, build](const backend::ResponseData&) {
            if (auto* page = self.Get()) page->OnAreasFailed(build);
        });
}

void HomePageEntry::OnAreas(const backend::JHomePageList& reply, int build) {
    if (build != build_) return;
    auto* parent = instantiateParent.Get();
    if (!parent) return;
    for (const auto& area : reply.data) {
        auto* module = engine::Templates::Instantiate(courseModules, parent);
        // The same template serves all areas, so once it fails the remaining ones are not tried.
        if (!module) break;
        // Listed before its data is requested, so that a refresh can destroy the module while its
        // courses are still under way.
        objects.emplace_back(module);
        if (auto* data = module->GetComponent<HomePageCourseModulesData>()) data->SetData(area);
    }
    // Blocks are added in the order they are to stand: areas, the total, then favourites and
    // history.
    if (auto* block = engine::Templates::Instantiate(myTotal, parent)) objects.emplace_back(block);
    InsFavoriteAndHistory();
}

void HomePageEntry::OnAreasFailed(int build) {
    if (build != build_) return;
    // Nothing to show; a pull-down asks again.
    if (auto* stack = GameEntry::UIStack.Get()) stack->HideLoadingPop();
    if (auto* s = scroll.Get()) s->movementType = engine::ScrollRect::MovementType::Elastic;
}

// Scrolling is unrestricted while modules are still being added; EndFavouriteChain and
// OnAreasFailed set it back to elastic.
void HomePageEntry::InsFavoriteAndHistory() {
    if (auto* s = scroll.Get()) s->movementType = engine::ScrollRect::MovementType::Unrestricted;
    // Taking a new number makes every reply of an earlier chain stale at once.
    const int chain = ++chain_;
    engine::Weak<HomePageEntry> self(this);
    // The page comes in as a parameter instead of a capture, so the copies stored in pending
    // callbacks hold no pointer to it.
    auto makeModule = [](HomePageEntry& page) -> engine::GameObject* {
        auto* parent = page.instantiateParent.Get();
        auto* module = parent ? engine::Templates::Instantiate(page.favoriteHistoryModules, parent) : nullptr;
        if (module) {
            // Entered in both lists: objects for a full refresh, FavoriteAndHistoryParents for a
            // rebuild of these modules alone.
            page.objects.emplace_back(module);
            page.FavoriteAndHistoryParents.emplace_back(module);
        }
        return module;
    };
    // Asked only once the favourites have arrived, so history stands below them however fast the
    // server answers.
    auto history = [self, chain, makeModule] {
        MorvexaWebAPI::GetUserHistoryCourse(
            1, kFavouritesAsked,
            [self, chain, makeModule](const backend::CourseToShowListInfo& reply) {
                auto* page = self.Get();
                // Tested before makeModule runs; a stale reply would otherwise add a second
                // history module.
                if (!page || chain != page->chain_) return;
                // The module may be null here; filling then does nothing and the chain still comes
                // to its end.
                page->FillFavouriteModule(makeModule(*page), reply, false);
                page->EndFavouriteChain(chain);
            },
            [self, chain](const backend::ResponseData&) {
                if (auto* page = self.Get()) page->EndFavouriteChain(chain);
            });
    };
    MorvexaWebAPI::GetUserCollectCourse(
        1, kFavouritesAsked,
        [self, chain, makeModule, history](const backend::CourseToShowListInfo& reply) {
            auto* page = self.Get();
            if (!page || chain != page->chain_) return;
            page->FillFavouriteModule(makeModule(*page), reply, true);
            history();
        },
        [self, chain](const backend::ResponseData&) {
            // When favourites fail, history is not requested; the chain ends here so that the
            // loading pop doesn't stay up.
            if (auto* page = self.Get()) page->EndFavouriteChain(chain);
        });
}

void HomePageEntry::EndFavouriteChain(int chain) {
    // An older chain must not hide the loading pop or reset the scrolling of a newer one.
    if (chain != chain_) return;
    if (auto* stack = GameEntry::UIStack.Get()) stack->HideLoadingPop();
    if (auto* s = scroll.Get()) s->movementType = engine::ScrollRect::MovementType::Elastic;
}

void HomePageEntry::FillFavouriteModule(engine::GameObject* module, const backend::CourseToShowListInfo& reply,
                                        bool collect) {
    auto* view = module ? module->GetComponent<B02_CollectionAndHistory>() : nullptr;
    if (!view) return;
    const std::string title = GameEntry::GetLocalText(collect ? "collect" : "history");
    if (auto* t = view->tital.Get()) t->set_text(title);
    if (auto* t = view->nullText.Get())
        t->set_text(GameEntry::GetLocalText(collect ? "You have not bookmarked the course"
                                                    : "You have not yet conducted the course training"));
    if (auto* button = view->detailsButton.Get()) {
        // Clearing first keeps one listener on the button, so a click opens the results once.
        button->onClick.RemoveAllListeners();
        const auto kind = collect ? SearchUIMessage::Kind::Collect : SearchUIMessage::Kind::History;
        button->onClick.AddListener([kind] {
            if (auto* stack = GameEntry::UIStack.Get())
                stack->OpenUIForm(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_SearchResults),
                                  SearchUIMessage(kind));
        });
    }
    auto courses = reply.data;
    const bool empty = courses.empty();
    SetActive(view->nullImage, empty);
    SetActive(view->nullText, empty);
    // Three are requested and two shown: a reply of 3 gives two cards and the button, a reply of 2
    // gives two cards without it.
    const bool more = courses.size() > static_cast<size_t>(kFavouritesShown);
    SetActive(view->detailsButton, !empty && more);
    if (more) courses.resize(kFavouritesShown);
    auto* content = module->FindChild("Content");
    if (!content) return;
    for (const auto& info : courses) FillCourseCard(engine::Templates::Instantiate(favoriteHistory, content), info);
}

void HomePageEntry::RebuildFavoriteAndHistory() {
    // No modules yet means that the chain started by Init has still to make them, as on the first
    // opening, so no second chain is started.
    if (FavoriteAndHistoryParents.empty()) return;
    for (auto& module : FavoriteAndHistoryParents) {
        if (auto* go = module.Get()) {
            // The entry is taken out of objects before the module is destroyed, while its pointer
            // can still be matched.
            std::erase_if(objects, [go](const engine::Weak<engine::GameObject>& o) { return o.Get() == go; });
            engine::GameObject::Destroy(go);
        }
    }
    FavoriteAndHistoryParents.clear();
    InsFavoriteAndHistory();
}

void HomePageEntry::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    DeepLinkManager::HomeViewIsOpen = true;
    // A jump request left unanswered from an earlier showing must not keep activity banners
    // locked.
    _canJumpAvtive = true;
    NewcomerCheck();
    RebuildFavoriteAndHistory();
    // OnOpen can run many times; the flag keeps a single subscription, and without an event
    // component the next opening tries again.
    if (!collectSubscribed_) {
        if (auto* events = GameEntry::Event.Get()) {
            engine::Weak<HomePageEntry> self(this);
            // The handler is stored because the same one has to be handed to Unsubscribe.
            collectHandler_ = fw::EventHandler(this, [self](const void*, fw::GameEventArgs&) {
                if (auto* page = self.Get()) page->RebuildFavoriteAndHistory();
            });
            events->Subscribe(OnCollectEvent::EventId(), collectHandler_);
            collectSubscribed_ = true;
        }
    }
}

// Collect events are not heard while the page is closed; the rebuild in OnOpen makes up for them.
void HomePageEntry::OnClose(bool isShutdown, const std::any& userData) {
    if (collectSubscribed_) {
        if (auto* events = GameEntry::Event.Get()) events->Unsubscribe(OnCollectEvent::EventId(), collectHandler_);
        collectSubscribed_ = false;
    }
    UIViewForm::OnClose(isShutdown, userData);
}

void HomePageEntry::OnDestroy() {
    // Covers a page destroyed without having been closed; after OnClose the flag is false and
    // nothing is unsubscribed twice.
    if (collectSubscribed_)
        if (auto* events = GameEntry::Event.Get()) events->Unsubscribe(OnCollectEvent::EventId(), collectHandler_);
    collectSubscribed_ = false;
    UIViewForm::OnDestroy();
}

void HomePageEntry::InternalSetVisible(bool visible) {
    UIViewForm::InternalSetVisible(visible);
    // Position 1 is the top of the content, so the page starts from the top again on hiding as
    // well as on showing.
    if (auto* s = scroll.Get()) s->set_verticalNormalizedPosition(1);
}

void HomePageEntry::NewcomerCheck() {
    MorvexaWebAPI::NewEvaluationGet(
        [](const backend::BoolResponse& reply) {
            // ShowPop is static, so the set-up page opens at most once in a program run, even if
            // the home page is created anew.
            if (!reply.data || ShowPop) return;
            ShowPop = true;
            if (auto* stack = GameEntry::UIStack.Get()) stack->OpenUIForm(UIFormAssetNames::UIView_F03_SelectDate);
        },
        [](const backend::ResponseData&) {});
}

void HomePageEntry::RefreshHomePage() {
    for (auto& block : objects)
        if (auto* go = block.Get()) engine::GameObject::Destroy(go);
    objects.clear();
    // Emptied as well, so that a rebuild during the new build finds no modules and leaves the
    // chain to OnAreas.
    FavoriteAndHistoryParents.clear();
    Init();
}

void HomePageEntry::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    auto* button = msg.buttonObject();
    // Accepts only buttons inside this page, so a click on another page with an equal button name
    // is ignored.
    if (!button || !IsUnder(button, gameObject())) return;
    if (msg.ButtonName == "CourseToShow") {
        ButtonJumpUtility::GoToCourseDetial(msg, this);
    } else if (msg.ButtonName == "GoToArea") {
        // Climbs from the button towards the root until an object carries the module component;
        // continue moves on to the parent.
        for (auto* go = button; go; go = go->parent()) {
            auto* module = go->GetComponent<HomePageCourseModulesData>();
            if (!module) continue;
            const auto& area = module->homePageList;
            if (auto* stack = GameEntry::UIStack.Get())
                stack->OpenUIForm(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_SearchResults),
                                  SearchUIMessage(SearchUIMessage::Kind::AreaUuid, area.areaName, area.uuid, {}, true));
            return;
        }
    }
}

bool HomePageEntry::SameOrigin(const std::string& url, const std::string& server) {
    const std::string a = OriginOf(url);
    // The test for empty matters: two addresses without an origin would both give an empty string
    // and count as equal. Ports are compared as written, so an explicit default port differs from
    // an omitted one.
    return !a.empty() && a == OriginOf(server);
}

void HomePageEntry::OpenWebPage(const std::string& title, const std::string& url) {
    if (!DeepLinkPageHandler_H5::IsWebAddress(url)) {
        engine::Log::Warning("banner address is not a web address; not opened", kChannel);
        return;
    }
    if (auto* stack = GameEntry::UIStack.Get())
        stack->OpenUIForm(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::H5),
                          H5UIView::OpenH5Data(H5UIView::OpenH5Type::URL, title, url));
}

void HomePageEntry::JudgmentType(RotationDatas* banner) {
    if (!banner) return;
    // Copied because the activity request still needs the record after this call has returned.
    const auto data = banner->rotationData;
    // The type decides how skipId is read: a course uuid for 1, the web address itself for 3, an
    // activity id for 5. Other types do nothing.
    switch (data.skipType) {
        case 1:
            MorvexaWebAPI::GetCourseToShowInfoFormCourseUuid(
                data.skipId,
                [](const backend::CourseToShowListInfo& reply) {
                    if (reply.data.empty()) return;
                    if (auto* stack = GameEntry::UIStack.Get())
                        stack->OpenUIForm(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_CourseDetails),
                                          reply.data.front());
                },
                nullptr);
            break;
        case 3:
            if (data.picId != kNoJumpPicId) OpenWebPage(data.picTitle, data.skipId);
            break;
        case 5:
            ActivityJump(data);
            break;
        default:
            break;
    }
}

void HomePageEntry::ActivityJump(const backend::RotationData& banner) {
    // One activity request at a time: further taps are ignored until either callback opens the
    // gate again.
    if (!_canJumpAvtive) return;
    _canJumpAvtive = false;
    engine::Weak<HomePageEntry> self(this);
    MorvexaWebAPI::GetJumpAddressByActivity(
        banner.skipId,
        [self, banner](const backend::StringResponse& reply) {
            auto* page = self.Get();
            if (!page) return;
            // Reset before the reply is examined, so an empty address doesn't leave the banners
            // locked.
            page->_canJumpAvtive = true;
            if (reply.data.empty()) return;
            std::string url = reply.data;
            if (banner.skipId == kTokenActivity) {
                // The token goes only to our own server, never to a host the
                // reply happens to name.
                auto login = GameEntry::UserData ? GameEntry::UserData->GetUserLoginData() : std::nullopt;
                // Without login data or with another origin the page still opens, only without the
                // token.
                if (login && SameOrigin(url, MorvexaWebAPI::ServeAddress()))
                    url += "&token=" + login->token;
                else
                    engine::Log::Warning("activity address is not on the server; opened without the token", kChannel);
            }
            page->OpenWebPage(banner.picTitle, url);
        },
        [self](const backend::ResponseData&) {
            if (auto* page = self.Get()) page->_canJumpAvtive = true;
        });
}
