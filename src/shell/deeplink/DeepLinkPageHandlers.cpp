/*
 * Activated deep links become open pages here. Each handler subscribes to the same event shortly
 * after Start; the base compares the link's page code with its own and passes the JSON to
 * JumpPage. Tabs and plain pages open at once, while area, course and video links first ask the
 * server and open their page from the reply. Such a reply can arrive after the handler is gone, so
 * callbacks that need the handler hold it weakly. Some pages get their input through the DataNode
 * component, which is filled before the page opens.
 */
#include "shell/deeplink/DeepLinkPageHandlers.h"

#include <cctype>
#include <exception>

#include "backend/api/MorvexaWebAPI.h"
#include "backend/records/JsonBinding.h"
#include "engine/core/GameObject.h"
#include "framework/DataNodeComponent.h"
#include "framework/EventComponent.h"
#include "framework/FrameworkComponent.h"
#include "framework/Variable.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/DataNodeVariables.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/deeplink/DeepLinkManager.h"
#include "shell/deeplink/SearchUIMessage.h"
#include "shell/h5/H5UIView.h"

namespace {

// Same lookup as in the link manager, so handlers subscribe on the bus where the links are fired.
fw::EventComponent* Bus() {
    if (auto* e = GameEntry::Event.Get()) return e;
    return fw::Registry::Get<fw::EventComponent>();
}

// Gives none when the JSON cannot be read as T; callers must test for that before using a field.
template <class T>
std::optional<T> ParsePara(const std::string& json) {
    return backend::ParseRecord<T>(json, backend::JsonReader::Full);
}

void PushAndOpen(const std::string& form, const std::any& data = {}) {
    if (auto* stack = GameEntry::UIStack.Get()) stack->PushAndOpen(form, data);
}

void OpenTab(const std::string& form) {
    if (auto* stack = GameEntry::UIStack.Get()) stack->OpenTab(form);
}

// The server answered and refused (a removed course or area comes back as
// the server's own code): the content is gone. No reply (-1), an HTTP error
// status or an unreadable reply are failures that show nothing.
bool ServerSaysGone(const backend::ResponseData& r) {
    // Codes 100 to 599 are taken as HTTP statuses: 404 or 500 returns false, while a code such as
    // 1201 goes on to the message check.
    if (r.code == -1 || (r.code >= 100 && r.code < 600)) return false;
    // rfind from position 0 matches only at the very start, so this asks whether the message
    // begins with "data error:".
    return r.msg.rfind("data error:", 0) != 0;
}

// A request can succeed and still bring no course; callers treat an empty uuid as a course that
// does not exist.
bool IsValidCourseReply(const backend::CourseDetailsResponseData& reply) {
    return !reply.data.courseInfo.uuid.empty();
}

}  // namespace

// ---- base ----

void DeepLinkPageHandler_Base::Start() { StartCoroutine(SubscribeLater()); }

// A link fired before the two frames have passed is not heard by this handler. The bus is looked
// up after the wait, and without one the handler stays unsubscribed.
engine::Routine DeepLinkPageHandler_Base::SubscribeLater() {
    co_await engine::WaitFrame();
    co_await engine::WaitFrame();
    if (auto* bus = Bus())
        bus->Subscribe(DeepLinkActivatedEvent::EventId(),
                       fw::EventHandler::Bind(this, &DeepLinkPageHandler_Base::OnDeeplink));
}

// Builds the same binding as SubscribeLater and asks the bus for it. The const_cast is there
// because OnDeeplink is not a const method.
bool DeepLinkPageHandler_Base::Subscribed() const {
    auto* bus = Bus();
    auto* self = const_cast<DeepLinkPageHandler_Base*>(this);
    return bus && bus->Check(DeepLinkActivatedEvent::EventId(),
                             fw::EventHandler::Bind(self, &DeepLinkPageHandler_Base::OnDeeplink));
}

void DeepLinkPageHandler_Base::OnDestroy() {
    auto handler = fw::EventHandler::Bind(this, &DeepLinkPageHandler_Base::OnDeeplink);
    // The object may be destroyed before SubscribeLater got as far as subscribing, so the bus is
    // asked first.
    if (auto* bus = Bus(); bus && bus->Check(DeepLinkActivatedEvent::EventId(), handler))
        bus->Unsubscribe(DeepLinkActivatedEvent::EventId(), handler);
}

// Every handler sees every activated link and drops those with another page code. An exception
// from JumpPage is logged here instead of passing into the bus, but a server reply that runs later
// is outside this try.
void DeepLinkPageHandler_Base::OnDeeplink(const void*, fw::GameEventArgs& e) {
    auto* link = dynamic_cast<DeepLinkActivatedEvent*>(&e);
    if (!link || link->Page.empty() || link->Page != page()) return;
    try {
        JumpPage(link->DeeplinkParam);
    } catch (const std::exception& ex) {
        GameEntry::LogError(std::string("Deeplink handler error: ") + ex.what());
    }
}

// ---- tabs and plain pages ----

void DeepLinkPageHandler_B02_HomePage::JumpPage(const std::string&) { OpenTab(DeepLinkPages::HomePage); }
void DeepLinkPageHandler_DZ05_OnlineBattleTap::JumpPage(const std::string&) { OpenTab(DeepLinkPages::OnlineBattle); }
void DeepLinkPageHandler_G01_GameTap::JumpPage(const std::string&) { OpenTab(DeepLinkPages::GameHome); }

void DeepLinkPageHandler_C03_AllCourse::JumpPage(const std::string&) {
    // The title is stored before the page opens, so it is already there when the page starts.
    // Without the data node the page opens all the same.
    if (auto* node = GameEntry::DataNode.Get())
        node->SetData(DataNodeKeys::AreaName, fw::MakeVar<fw::VarString>(GameEntry::GetLocalText("Course list")));
    PushAndOpen(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_CourseList));
}

void DeepLinkPageHandler_F02_1_TimeRank::JumpPage(const std::string&) {
    PushAndOpen(UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F02_1_FitnessTimeRanking));
}

// The link itself names the page. With isTapPage set it follows OpenTab's rules, which can close
// other pages; otherwise it is put on top of the current one.
void DeepLinkPageHandler_OpenPage::JumpPage(const std::string& paraJson) {
    auto para = ParsePara<DeepLinkParaDataBase_OpenPage>(paraJson);
    if (!para) return;
    if (para->isTapPage)
        OpenTab(para->pageAssetBundleName);
    else
        PushAndOpen(para->pageAssetBundleName);
}

// ---- web pages ----

void DeepLinkPageHandler_D00_1_WhatIsSmart::JumpPage(const std::string&) {
    std::string address;
    if (auto* user = GameEntry::UserData.Get()) address = user->GetH5_WhatIsSmartTraining().value_or("");
    PushAndOpen(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::H5),
                H5UIView::OpenH5Data(H5UIView::OpenH5Type::URL, GameEntry::GetLocalText("WhatIsSmartTraining"),
                                     address, true));
}

bool DeepLinkPageHandler_H5::IsWebAddress(const std::string& url) {
    auto startsWith = [&](const char* prefix) {
        std::string p(prefix);
        if (url.size() <= p.size()) return false;
        for (size_t i = 0; i < p.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

void DeepLinkPageHandler_H5::JumpPage(const std::string& paraJson) {
    auto para = ParsePara<DeepLinkParaDataBase_H5>(paraJson);
    if (!para) return;
    // Only http and https addresses reach the web page; other schemes end here, and the log line
    // leaves the address out.
    if (!IsWebAddress(para->url)) {
        GameEntry::LogError("Deeplink H5: not a web address");
        return;
    }
    PushAndOpen(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::H5),
                H5UIView::OpenH5Data(H5UIView::OpenH5Type::URL, para->title, para->url, para->multiLanguage));
}

// ---- course area ----

void DeepLinkPageHandler_B02_1_CourseArae::JumpPage(const std::string& paraJson) {
    auto para = ParsePara<DeepLinkParaData_CourseArea>(paraJson);
    // An unreadable link or one without an area is dropped silently, before any request is made.
    if (!para || para->areaUuid.empty()) return;
    engine::Weak<DeepLinkPageHandler_B02_1_CourseArae> self(this);
    std::string areaUuid = para->areaUuid;
    // Captures nothing, so the toast can still appear after this handler has been destroyed.
    auto removed = [] {
        if (auto* stack = GameEntry::UIStack.Get())
            stack->ShowToastPop(GameEntry::GetLocalText("The zone has been removed"));
    };
    MorvexaWebAPI::GetAreaInfo(
        areaUuid,
        [self, areaUuid, removed](const backend::AreaInfoResponse& reply) {
            // A successful reply without a uuid or a name also counts as a removed area.
            if (reply.data.uuid.empty() || reply.data.areaName.empty()) return removed();
            if (auto* h = self.Get()) h->OpenAreaPage(areaUuid);
        },
        [removed](const backend::ResponseData& r) {
            if (ServerSaysGone(r)) removed();
        });
}

// Asks for the area a second time and builds the search page's message from this newer reply. With
// no failure callback, an error here leaves the user on the page they were on.
void DeepLinkPageHandler_B02_1_CourseArae::OpenAreaPage(const std::string& areaUuid) {
    MorvexaWebAPI::GetAreaInfo(
        areaUuid,
        [](const backend::AreaInfoResponse& reply) {
            PushAndOpen(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_SearchResults),
                        SearchUIMessage(SearchUIMessage::Kind::AreaUuid, reply.data.areaName, reply.data.uuid, {},
                                        true));
        },
        nullptr);
}

// ---- course details ----

void DeepLinkPageHandler_C04_CourseDetail::JumpPage(const std::string& paraJson) {
    auto para = ParsePara<DeepLinkParaDataBase_CourseDetail>(paraJson);
    if (!para) {
        GameEntry::LogError("Deeplink Para Error:DeepLinkParaDataBase_CourseDetail param:" + paraJson);
        return;
    }
    std::string courseUuid = para->courseUuid;
    // The first request only settles whether the course still exists. The second fetches the
    // course card that the details page receives as its data, so the page opens after two
    // successful replies.
    MorvexaWebAPI::GetCourseTransInfo(
        courseUuid,
        [courseUuid](const backend::CourseDetailsResponseData& reply) {
            if (!IsValidCourseReply(reply)) return PushAndOpen(DeepLinkPages::AreaNotExists);
            MorvexaWebAPI::GetCourseToShowInfoFormCourseUuid(
                courseUuid,
                [](const backend::CourseToShowListInfo& cards) {
                    // An empty card list opens nothing, and it also keeps front() from being
                    // called on an empty container.
                    if (cards.data.empty()) return;
                    PushAndOpen(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_CourseDetails),
                                cards.data.front());
                },
                [](const backend::ResponseData&) {});
        },
        [](const backend::ResponseData& r) {
            if (ServerSaysGone(r)) PushAndOpen(DeepLinkPages::AreaNotExists);
        });
}

// ---- course video ----

std::string DeepLinkPageHandler_D01_SelectModel::TargetPage() const { return DeepLinkPages::SelectModel; }
// The video handlers share JumpPage below, which asks TargetPage for the page to open once the
// video is found.
std::string DeepLinkPageHandler_D02_1_PlayNormalVideo::TargetPage() const { return DeepLinkPages::PlayNormal; }

void DeepLinkPageHandler_CourseVideo::JumpPage(const std::string& paraJson) {
    // `para` is a member, so the next link overwrites it, with none if that link cannot be read.
    // The reply callback must therefore use its own captured copy of the video id.
    para = ParsePara<DeepLinkParaData_D01_SelectModel>(paraJson);
    if (!para || para->courseUuid.empty() || para->videoUuid.empty()) return;
    engine::Weak<DeepLinkPageHandler_CourseVideo> self(this);
    MorvexaWebAPI::GetCourseTransInfo(
        para->courseUuid,
        // The video of this link, not of whatever link came next.
        [self, videoUuid = para->videoUuid](const backend::CourseDetailsResponseData& reply) {
            // The handler is needed for TargetPage. As it is checked first, a late reply does
            // nothing at all once the handler is gone.
            auto* h = self.Get();
            if (!h) return;
            if (!IsValidCourseReply(reply)) return PushAndOpen(DeepLinkPages::AreaNotExists);
            const auto& videos = reply.data.videoList;
            // The page gets a position, not an id: with videos a, b, c a link to b gives 1. -1
            // means not found, which is logged and opens nothing.
            int index = -1;
            for (size_t i = 0; i < videos.size(); ++i)
                if (videos[i].uuid == videoUuid) {
                    index = static_cast<int>(i);
                    break;
                }
            if (index < 0) {
                GameEntry::LogError("Not find videoUuid in VideoList,videoUuid is:" + videoUuid);
                return;
            }
            if (auto* node = GameEntry::DataNode.Get()) {
                // The index counts within this reply's videoList, so details and index are stored
                // together; an index kept with another reply's details could point to a different
                // video.
                node->SetData(DataNoteConfig::CurrentCourseDetailsInfo, fw::MakeVar<VarCourseDetailsInfo>(reply.data));
                node->SetData(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex, fw::MakeVar<fw::VarInt32>(index));
            }
            PushAndOpen(h->TargetPage());
        },
        [](const backend::ResponseData& r) {
            if (ServerSaysGone(r)) PushAndOpen(DeepLinkPages::AreaNotExists);
        });
}

// The manager and the handlers share one host object, so they start and end with it. A new page
// handler has to be added here too, or links with its page code find no one to open them.
void AddDeepLinkComponents(engine::GameObject& host) {
    host.AddComponent<DeepLinkManager>();
    host.AddComponent<DeepLinkPageHandler_B02_HomePage>();
    host.AddComponent<DeepLinkPageHandler_B02_1_CourseArae>();
    host.AddComponent<DeepLinkPageHandler_C03_AllCourse>();
    host.AddComponent<DeepLinkPageHandler_C04_CourseDetail>();
    host.AddComponent<DeepLinkPageHandler_D00_1_WhatIsSmart>();
    host.AddComponent<DeepLinkPageHandler_D01_SelectModel>();
    host.AddComponent<DeepLinkPageHandler_D02_1_PlayNormalVideo>();
    host.AddComponent<DeepLinkPageHandler_DZ05_OnlineBattleTap>();
    host.AddComponent<DeepLinkPageHandler_F02_1_TimeRank>();
    host.AddComponent<DeepLinkPageHandler_G01_GameTap>();
    host.AddComponent<DeepLinkPageHandler_H5>();
    host.AddComponent<DeepLinkPageHandler_OpenPage>();
}
