/*
 * Runs the course details page: it loads one course, lists its sections, previews the chosen
 * section's video and opens further pages and popups from its buttons. OnOpen clears what an
 * earlier course left, subscribes to the player and the section group and sends two requests;
 * ReceiveData then stores the answer, writes the shared data nodes and fills the widgets. A row
 * tap travels from CourseSectionItem through its group's event to OnSelectItem. Other pages may
 * rewrite the data nodes, so the page checks that they hold its own course before relying on them.
 * A serial number drops answers that belong to an earlier open.
 */
#include "training/details/CourseDetailsC04.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "backend/api/MorvexaWebAPI.h"
#include "engine/anim/ui/UiTweens.h"
#include "engine/canvas/Layout.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIPopup.h"
#include "framework/DataNodeComponent.h"
#include "services/analytics/CourseBPM.h"
#include "services/mobile/ThirdPartySdkManager.h"
#include "shell/DataNodeVariables.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/h5/H5UIView.h"
#include "shell/helpers/BrakmoorExtension.h"
#include "shell/helpers/MorvexaObjectPool.h"
#include "training/course/CourseToShowItemUI.h"
#include "battle/lobby/DZ09_BattleDetails.h"
#include "training/details/DetailsStandIns.h"
#include "training/video/VideoManager.h"
#include "ui/coursewidgets/CourseWidgets.h"

namespace {

// May be null, so callers check the result before use.
fw::DataNodeComponent* Nodes() { return GameEntry::DataNode.Get(); }

// Hands the screen timeout back to the system, undoing the NeverSleep that the play button sets.
void SystemSleep() { engine::Screen::set_sleepTimeout(engine::SleepTimeout::SystemSetting); }

// Rounds to a whole number and does not cut: 12.6 gives "13".
std::string Format0(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(value));
    return buffer;
}

}  // namespace

// --- CourseSectionItem ---

void CourseSectionItem::RemoveListeners() {
    // A handle of 0 means no listener. Removal goes by handle, so listeners that other code put on
    // these widgets stay, and a second call finds zeros and does nothing.
    if (auto* t = Toggle.Get(); t && toggleListener_) t->onValueChanged.RemoveListener(toggleListener_);
    if (auto* b = RankBtn.Get(); b && rankListener_) b->onClick.RemoveListener(rankListener_);
    if (auto* b = ExplainBtn.Get(); b && explainListener_) b->onClick.RemoveListener(explainListener_);
    toggleListener_ = rankListener_ = explainListener_ = 0;
}

void CourseSectionItem::SetInfo(const backend::TMorvexaVideo& video, bool selected, engine::ToggleGroup* group) {
    // Rows are pooled and filled again, so the listeners of the previous fill have to go before
    // new ones are added below.
    RemoveListeners();
    Info = video;
    if (auto* t = Toggle.Get()) {
        // The toggle is out of its group while its state is written, so the group can't react to a
        // row that is only half filled.
        t->set_group(nullptr);
        t->SetIsOnWithoutNotify(selected);
        t->set_group(group);
    }
    if (auto* n = Name.Get()) n->set_text(video.videoName);
    if (auto* d = Duration.Get()) d->set_text(video.GetFormatDuration());
    if (auto* tag = SmartTag.Get()) tag->SetActive(video.HasSmartMode());
    if (auto* tag = ARTag.Get()) tag->SetActive(video.HasARMode());
    if (auto* tag = OnlineBattleTag.Get()) tag->SetActive(video.HasOnlineBattleMode());
    if (auto* b = RankBtn.Get()) b->gameObject()->SetActive(video.haveRank());
    // Shown only if the video has at least one entry to explain.
    if (auto* b = ExplainBtn.Get()) b->gameObject()->SetActive(!video.videoResolveTeachingList.empty());

    // The listeners hold a weak handle, so one that fires after the row is gone does nothing.
    engine::Weak<CourseSectionItem> self(this);
    if (auto* t = Toggle.Get())
        toggleListener_ = t->onValueChanged.AddListener([self](bool on) {
            auto* row = self.Get();
            // A toggle going off is the row losing the choice to another one; only the row going
            // on is passed to the group.
            if (!row || !on) return;
            if (auto* g = row->SecitionGroup.Get()) g->OnSelectCourseItemEvent.Invoke(row);
        });
    if (auto* b = RankBtn.Get())
        rankListener_ = b->onClick.AddListener([self] {
            auto* row = self.Get();
            if (!row) return;
            if (auto* g = row->SecitionGroup.Get()) g->OnRankClickEvent.Invoke(row);
            SystemSleep();
        });
    if (auto* b = ExplainBtn.Get())
        explainListener_ = b->onClick.AddListener([self] {
            auto* row = self.Get();
            if (!row) return;
            if (auto* g = row->SecitionGroup.Get()) g->OnExplainClickEvent.Invoke(row);
        });
}

// The video record and the listener handles are not copied: the listeners belong to the source
// row's widgets, and SetInfo gives the copy its own.
std::unique_ptr<engine::Component> CourseSectionItem::Clone() const {
    auto copy = std::make_unique<CourseSectionItem>();
    copy->Toggle = Toggle;
    copy->Name = Name;
    copy->Duration = Duration;
    copy->SmartTag = SmartTag;
    copy->ARTag = ARTag;
    copy->OnlineBattleTag = OnlineBattleTag;
    copy->RankBtn = RankBtn;
    copy->ExplainBtn = ExplainBtn;
    copy->SecitionGroup = SecitionGroup;
    return copy;
}

// SecitionGroup is not remapped here; CreateItem sets it on the rows it spawns.
void CourseSectionItem::RemapReferences(const engine::ReferenceMap& map) {
    engine::RemapReference(Toggle, map);
    engine::RemapReference(Name, map);
    engine::RemapReference(Duration, map);
    engine::RemapReference(SmartTag, map);
    engine::RemapReference(ARTag, map);
    engine::RemapReference(OnlineBattleTag, map);
    engine::RemapReference(RankBtn, map);
    engine::RemapReference(ExplainBtn, map);
}

// --- CourseSecitionGroup ---

void CourseSecitionGroup::CreateItem(const std::vector<backend::TMorvexaVideo>& videos) {
    CousrseSectionItems = videos;
    auto* pool = MorvexaObjectPool::Instance();
    auto* container = gameObject();
    // Rows leave the toggle group before they return to the pool, so a pooled row is not still a
    // member when it is spawned again. With an empty list the method stops after this clearing,
    // which is how OnOpen empties the sections.
    for (auto* toggle : container->GetComponentsInChildren<engine::Toggle>(true)) toggle->set_group(nullptr);
    if (pool) pool->UnSpawnAllChild(FitnessPrefabName::CourseLink, container);
    for (size_t i = 0; i < videos.size(); ++i) {
        auto* go = pool ? pool->Spawn(FitnessPrefabName::CourseLink, container) : nullptr;
        auto* row = go ? go->GetComponent<CourseSectionItem>() : nullptr;
        // Without a pool, or with a prefab that lacks the component, the section is left out and
        // the others still appear.
        if (!row) continue;
        // A pooled row may come back with a scale from its last use or from its new parent.
        go->transform()->localScale = engine::Vec3(1, 1, 1);
        // Each row its own name, so a row can be found by its path.
        go->set_name(std::string(FitnessPrefabName::CourseLink) + std::to_string(i));
        row->SecitionGroup = engine::Weak<CourseSecitionGroup>(this);
        // The first row is marked as chosen without an event, so OnSelectItem does not run for it;
        // ReceiveData starts the first video itself.
        row->SetInfo(videos[i], i == 0, ToggleGroup.Get());
    }
    // The first section counts as chosen, so the training events start with its name and time. For
    // an empty list the fields stay as they are here; the page's SetInfo clears them.
    if (!videos.empty()) {
        CourseBPM::courseBarName = videos.front().videoName;
        CourseBPM::courseBarTime = static_cast<float>(CourseDetailsC04::DurationSeconds(videos.front().duration));
    }
}

std::unique_ptr<engine::Component> CourseSecitionGroup::Clone() const {
    auto copy = std::make_unique<CourseSecitionGroup>();
    copy->ToggleGroup = ToggleGroup;
    return copy;
}

void CourseSecitionGroup::RemapReferences(const engine::ReferenceMap& map) { engine::RemapReference(ToggleGroup, map); }

// --- UserIcons ---

void UserIcons::SetIcons(std::vector<std::string> urls) {
    if (auto* list = osa.Get()) {
        list->SetItems(std::move(urls));
        // Back to the start, to match currentInd below.
        list->SetContentOffset(0);
    }
    currentInd = 0;
    StartRotation();
}

void UserIcons::Clear() {
    // The coroutine is stopped before the list is emptied, so no scroll step runs on the way.
    if (rotation_) StopCoroutine(rotation_);
    rotation_ = {};
    currentInd = 0;
    if (auto* list = osa.Get()) list->SetItems({});
}

void UserIcons::StartRotation() {
    // Stopping the old coroutine first keeps it to one rotation at a time; two would scroll the
    // list at twice the pace.
    if (rotation_) StopCoroutine(rotation_);
    rotation_ = {};
    auto* list = osa.Get();
    // With no icons, or on an inactive object, nothing starts. OnEnable tries again once the
    // object is active.
    if (!list || list->GetItemsCount() == 0 || !gameObject()->activeInHierarchy()) return;
    rotation_ = StartCoroutine(Rotate());
}

void UserIcons::OnEnable() {
    if (!rotation_) StartRotation();
}

engine::Routine UserIcons::Rotate() {
    for (;;) {
        co_await engine::WaitSeconds(kStepSeconds);
        auto* list = osa.Get();
        if (!list) co_return;
        const int count = list->GetItemsCount();
        // When the icons fit in view there is nothing to scroll, but the loop goes on waiting, as
        // the list may be replaced by a longer one.
        if (count <= kVisible) continue;
        list->SmoothScrollTo(currentInd, kScrollSeconds);
        // Wraps at the end: with five icons the scroll targets run 0, 1, 2, 3, 4 and then 0 again.
        currentInd = currentInd + 1 >= count ? 0 : currentInd + 1;
    }
}

// The copy gets the list handle only and starts with an index and a rotation of its own.
std::unique_ptr<engine::Component> UserIcons::Clone() const {
    auto copy = std::make_unique<UserIcons>();
    copy->osa = osa;
    return copy;
}

void UserIcons::RemapReferences(const engine::ReferenceMap& map) { engine::RemapReference(osa, map); }

// --- VideoControlPanel, ShowHidePanel ---

void VideoControlPanel::Switch() {
    auto* group = _canvasGroup.Get();
    if (!IsShow) {
        IsShow = true;
        // Activated before the fade starts, as an inactive panel would show nothing of it.
        gameObject()->SetActive(true);
        if (group) engine::DOFade(group, 1.0f, _duration);
        return;
    }
    IsShow = false;
    // The fade ends later, when the panel may be gone, so the callback holds a weak handle. Hiding
    // waits for the end of the fade; without a canvas group it happens at once.
    engine::Weak<engine::GameObject> self(gameObject());
    if (group)
        engine::DOFade(group, 0.0f, _duration)->OnComplete([self] {
            if (auto* go = self.Get()) go->SetActive(false);
        });
    else
        gameObject()->SetActive(false);
}

std::unique_ptr<engine::Component> VideoControlPanel::Clone() const {
    auto copy = std::make_unique<VideoControlPanel>();
    copy->_canvasGroup = _canvasGroup;
    // The flag is copied with the panel, so the first Switch on the copy goes the same way as it
    // would on the source.
    copy->IsShow = IsShow;
    copy->_duration = _duration;
    return copy;
}

void VideoControlPanel::RemapReferences(const engine::ReferenceMap& map) { engine::RemapReference(_canvasGroup, map); }

// Works like VideoControlPanel::Switch but switches Content on and off in place of its own object,
// so this component can stay active while the content is hidden.
void ShowHidePanel::Switch() {
    auto* group = _canvasGroup.Get();
    if (!IsShow) {
        IsShow = true;
        if (auto* c = Content.Get()) c->SetActive(true);
        if (group) engine::DOFade(group, 1.0f, _duration);
        return;
    }
    IsShow = false;
    // Captures the content's handle by value, so the callback needs nothing from the panel itself.
    auto content = Content;
    if (group)
        engine::DOFade(group, 0.0f, _duration)->OnComplete([content] {
            if (auto* c = content.Get()) c->SetActive(false);
        });
    else if (auto* c = Content.Get())
        c->SetActive(false);
}

std::unique_ptr<engine::Component> ShowHidePanel::Clone() const {
    auto copy = std::make_unique<ShowHidePanel>();
    copy->Content = Content;
    copy->_canvasGroup = _canvasGroup;
    copy->IsShow = IsShow;
    copy->_duration = _duration;
    return copy;
}

void ShowHidePanel::RemapReferences(const engine::ReferenceMap& map) {
    engine::RemapReference(Content, map);
    engine::RemapReference(_canvasGroup, map);
}

// --- CourseDetailsC04 ---

int CourseDetailsC04::DurationSeconds(const std::string& text) {
    // Units go by position from the left, so the first part counts as hours: "01:02:03" gives 3600
    // + 120 + 3 = 3723, and a lone "5" gives 18000. Parts after the third are ignored.
    static constexpr int kUnits[] = {3600, 60, 1};
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t colon = text.find(':', start);
        // Text without a colon becomes a single part, and empty text a single empty part, which
        // gives 0.
        parts.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    double total = 0;
    for (size_t i = 0; i < parts.size() && i < 3; ++i) {
        char* end = nullptr;
        const std::string& p = parts[i];
        // strtod stops at the first character it can't read, so end has to reach the end of the
        // part: "12a" counts as 0, not as 12.
        double v = std::strtod(p.c_str(), &end);
        // A part that is not a number (empty included) counts as nothing.
        if (p.empty() || end != p.c_str() + p.size() || !std::isfinite(v)) v = 0;
        total += v * kUnits[i];
    }
    // Drops any fraction: "0:0:1.9" gives 1.
    return static_cast<int>(total);
}

// Reads the shared nodes and not the page's own members, so it returns a video of whichever course
// was written last; callers that need this page's course check NodesHoldThisCourse first. The
// result is null if a node is missing or the index lies outside the list. It points into the
// node's value, so use it at once and don't keep it across a rewrite of the nodes.
const backend::TMorvexaVideo* CourseDetailsC04::GetSelectedVideoInfo() {
    auto* node = Nodes();
    auto* info = node ? node->GetData<VarCourseDetailsInfo>(DataNoteConfig::CurrentCourseDetailsInfo) : nullptr;
    auto* index = node ? node->GetData<fw::VarInt32>(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex) : nullptr;
    if (!info || !index) return nullptr;
    if (index->Value < 0 || static_cast<size_t>(index->Value) >= info->Value.videoList.size()) return nullptr;
    return &info->Value.videoList[static_cast<size_t>(index->Value)];
}

void CourseDetailsC04::ClearHeader() {
    if (auto* i = CoverImage.Get()) i->set_sprite(nullptr);
    if (auto* i = TeacherIcon.Get()) i->set_sprite(nullptr);
    for (auto* t : {CourseName.Get(), Calories.Get(), Difficulty.Get(), CourseDuration.Get(), CourseDetails.Get(),
                    TeacherName.Get(), TeacherInfo.Get()})
        if (t) t->set_text("");
}

void CourseDetailsC04::OnOpen(const std::any& userData) {
    // Tells InternalSetVisible that the next showing belongs to this open and is not a return from
    // another page.
    _firstOpen = true;
    ++serial_;
    // While this is empty, the start, share, web page and battle buttons do nothing, so none of
    // them can act on the previous course.
    CourseDetailsInfo.reset();
    index_ = 0;
    ClearHeader();
    if (auto* s = pageScroll.Get()) s->set_verticalNormalizedPosition(1);
    UpdateBattleButton(nullptr);
    // ReceiveData shows the button again once the course turns out to have videos.
    if (auto* b = _StartCourseButton.Get()) b->SetActive(false);
    // No sections and no cards of an earlier course while this one loads.
    if (auto* g = SecitionGroup.Get()) g->CreateItem({});
    if (auto* icons = userIcons.Get()) icons->Clear();

    // Clears what an earlier open may have left, so opening twice without a close can't double the
    // handlers.
    Unsubscribe();
    if (auto* b = PlayBtn.Get())
        playListener_ = b->onClick.AddListener([] {
            const auto* video = GetSelectedVideoInfo();
            auto* player = GameEntry::Video.Get();
            if (!video || !player) return;
            player->PlayVideo(video->videoFileUrl, true);
            // Holds the screen awake while the user watches; the play-complete handler below gives
            // it back to the system.
            engine::Screen::set_sleepTimeout(engine::SleepTimeout::NeverSleep);
        });
    if (auto* b = PauseBtn.Get())
        pauseListener_ = b->onClick.AddListener([] {
            if (auto* player = GameEntry::Video.Get()) player->PauseVideoX();
        });
    if (auto* player = GameEntry::Video.Get()) {
        engine::Weak<CourseDetailsC04> self(this);
        // Play and pause buttons take turns: exactly one of the two is switched on by each player
        // event, whoever started or paused the video.
        auto show = [self](bool playing) {
            auto* page = self.Get();
            if (!page) return;
            if (auto* b = page->PlayBtn.Get()) b->gameObject()->SetActive(!playing);
            if (auto* b = page->PauseBtn.Get()) b->gameObject()->SetActive(playing);
        };
        // Unsubscribe finds these by position (pause, play, complete) and expects three, so keep
        // the order and the count the same in both places.
        videoSubscriptions_.push_back(player->OnPauseEvent.Subscribe([show] { show(false); }));
        videoSubscriptions_.push_back(player->OnPlayEvent.Subscribe([show] { show(true); }));
        videoSubscriptions_.push_back(player->OnPlayCompleteEvent.Subscribe([] { SystemSleep(); }));
    }
    if (auto* g = SecitionGroup.Get()) {
        engine::Weak<CourseDetailsC04> self(this);
        // The same rule by position holds here: choice, rank, explain.
        sectionSubscriptions_.push_back(g->OnSelectCourseItemEvent.AddListener([self](CourseSectionItem* row) {
            if (auto* page = self.Get()) page->OnSelectItem(row);
        }));
        sectionSubscriptions_.push_back(g->OnRankClickEvent.AddListener([](CourseSectionItem* row) {
            if (auto* stack = GameEntry::UIStack.Get())
                stack->PushAndOpen(UIFormAssetNames::UIView_F02_4_1_ScoreLeaderboard, std::string(row->Info.uuid));
        }));
        sectionSubscriptions_.push_back(g->OnExplainClickEvent.AddListener([](CourseSectionItem* row) {
            if (auto* stack = GameEntry::UIStack.Get())
                stack->PushAndOpen(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_CourseResolve),
                                   row->Info);
        }));
    }

    // The pointer form of any_cast gives null for another type where the reference form would
    // throw. The page then goes on with a blank record.
    if (const auto* card = std::any_cast<backend::CourseToShowInfo>(&userData)) {
        _courseToShowInfo = *card;
    } else {
        engine::Log::Error("course details opened without a course card", "CourseDetailsC04");
        _courseToShowInfo = {};
    }

    engine::Weak<CourseDetailsC04> self(this);
    // Captured by value to compare with serial_ on arrival. A request sent at serial 5 finds 6
    // after a close and 7 after opening again, and is dropped in both cases.
    const int serial = serial_;
    MorvexaWebAPI::GetCourseTransInfo(
        _courseToShowInfo.courseUuid,
        [self, serial](const backend::CourseDetailsResponseData& reply) {
            auto* page = self.Get();
            if (page && page->serial_ == serial) page->ReceiveData(reply);
        },
        [self, serial](const backend::ResponseData& failure) {
            auto* page = self.Get();
            if (!page || page->serial_ != serial) return;
            // A page covered by another one keeps quiet about its failure. The server's own
            // message goes first, the general text stands in when there is none.
            if (auto* stack = GameEntry::UIStack.Get(); stack && page->Visible())
                stack->ShowToastPop(failure.msg.empty() ? GameEntry::GetLocalText("Course details could not be loaded")
                                                        : failure.msg);
        });
    // Runs beside the details request, so either answer may come first; both handlers therefore
    // rebuild the layout themselves.
    MorvexaWebAPI::GetCourseListByCourseLabeslUuid(
        2, 1, 1, _courseToShowInfo.courseShowLabelUuids, [self, serial](const backend::CourseToShowListInfo& reply) {
            auto* page = self.Get();
            if (page && page->serial_ == serial) page->ShowRecommendations(reply);
        });

    UIViewForm::OnOpen(userData);
    SystemSleep();
}

void CourseDetailsC04::ReceiveData(const backend::CourseDetailsResponseData& reply) {
    // Has to come first: WriteNodes returns without it, and SetInfo looks at its video list.
    CourseDetailsInfo = reply;
    // Matches the first row, which CreateItem marks as chosen.
    index_ = 0;
    WriteNodes();
    const auto& videos = reply.data.videoList;
    SetInfo(reply.data.courseInfo);
    if (auto* g = SecitionGroup.Get()) g->CreateItem(videos);
    if (auto* icons = userIcons.Get()) icons->SetIcons(reply.data.userAvatarUrlList);
    if (auto* title = _SectionsTitle.Get()) title->SetActive(!videos.empty());
    if (auto* b = _StartCourseButton.Get()) b->SetActive(!videos.empty());
    // A covered page must not start its video over the page on top. InternalSetVisible starts it
    // when this page comes back.
    if (auto* player = GameEntry::Video.Get(); player && !videos.empty() && Visible())
        player->PlayVideo(videos.front().videoFileUrl, false);
    UpdateBattleButton(videos.empty() ? nullptr : &videos.front());
    // Texts, rows and hidden titles have changed size by now, so the layout is rebuilt last.
    RebuildLayout();
}

// The three nodes are written together, so the index refers to the video list stored beside it.
// Before the page has its answer nothing is written.
void CourseDetailsC04::WriteNodes() {
    auto* node = Nodes();
    if (!node || !CourseDetailsInfo) return;
    node->SetData(DataNoteConfig::CurrentCourseToShowInfo, fw::MakeVar<VarCourseToShowInfo>(_courseToShowInfo));
    node->SetData(DataNoteConfig::CurrentCourseDetailsInfo, fw::MakeVar<VarCourseDetailsInfo>(CourseDetailsInfo->data));
    node->SetData(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex, fw::MakeVar<fw::VarInt32>(index_));
}

// Both the details and the card must match this page's own. It is false before the answer has
// come, and a true result also means that Nodes() is not null.
bool CourseDetailsC04::NodesHoldThisCourse() const {
    auto* node = Nodes();
    auto* info = node ? node->GetData<VarCourseDetailsInfo>(DataNoteConfig::CurrentCourseDetailsInfo) : nullptr;
    auto* card = node ? node->GetData<VarCourseToShowInfo>(DataNoteConfig::CurrentCourseToShowInfo) : nullptr;
    return info && card && CourseDetailsInfo && info->Value.courseInfo.uuid == CourseDetailsInfo->data.courseInfo.uuid &&
           card->Value.courseUuid == _courseToShowInfo.courseUuid;
}

void CourseDetailsC04::SetInfo(const backend::TMorvexaCourse& course) {
    if (auto* t = CourseName.Get()) t->set_text(course.courseName);
    // The total is divided by 1000 for display: 153200 shows as "153".
    if (auto* t = Calories.Get()) t->set_text(Format0(course.totalCalorie / 1000));
    if (auto* t = Difficulty.Get()) t->set_text(course.courseDifficulty);
    if (auto* t = CourseDuration.Get()) t->set_text(Format0(course.totalDuration));
    TextSL::SetTextWithEllipsis(CourseDetails.Get(), course.courseDesc);
    if (auto* i = TeacherIcon.Get()) BrakmoorExtension::SetWebImage(i, course.teacherFileUrl);
    // With no cover url the image stays empty, as ClearHeader left it.
    if (auto* i = CoverImage.Get(); i && !course.coverFileUrl.empty())
        BrakmoorExtension::SetWebImage(i, course.coverFileUrl);
    if (auto* t = TeacherName.Get()) t->set_text(course.teacherName);
    if (auto* t = TeacherInfo.Get()) t->set_text(course.teacherDesc);

    CourseBPM::entranceFirst = "0";
    CourseBPM::entranceSecond = "0";
    CourseBPM::courseName = course.courseName;
    CourseBPM::courseId = _courseToShowInfo.courseUuid;
    // Taken from the text just shown, so it works on the rounded number: "12" gives 720. Without
    // the text widget it is 0.
    CourseBPM::courseTime = std::strtof(CourseDuration ? CourseDuration->text().c_str() : "0", nullptr) * 60;
    CourseBPM::courseEquipment = "1";
    CourseBPM::courseDifficulty = course.courseDifficulty;
    CourseBPM::coursePosition = "1";
    CourseBPM::recommendPurpose = "1";
    CourseBPM::courseType =
        _courseToShowInfo.courseShowLabels.empty() ? "null" : _courseToShowInfo.courseShowLabels.front();
    // A course without videos leaves nothing of an earlier one in the
    // section fields of the training events.
    if (CourseDetailsInfo && CourseDetailsInfo->data.videoList.empty()) {
        CourseBPM::courseBarName.clear();
        CourseBPM::courseBarTime = 0;
    }
    // Takes its values from the CourseBPM fields, so it has to come after they are filled in.
    CourseBPM::CourseDetailview();
}

void CourseDetailsC04::ShowRecommendations(const backend::CourseToShowListInfo& reply) {
    auto* parent = CourseRecommendParent.Get();
    auto* pool = MorvexaObjectPool::Instance();
    if (!parent || !pool) return;
    // Cards of an earlier answer go back to the pool first, or they would stand beside the new
    // ones.
    pool->UnSpawnAllChild("CourseToShowItem1", parent);
    // Shows two cards at most; a shorter answer shows fewer and an empty one none.
    for (size_t i = 0; i < reply.data.size() && i < 2; ++i) {
        auto* go = pool->Spawn("CourseToShowItem1", parent);
        auto* card = go ? go->GetComponent<CourseToShowItemUI>() : nullptr;
        if (!card) continue;
        go->transform()->localScale = engine::Vec3(1, 1, 1);
        go->set_name("CourseToShowItem1_" + std::to_string(i));
        // A pooled card may still hold another course. This call replaces its record, texts and
        // toggle listener, and raises its fill count so that late answers for the old course leave
        // it alone.
        card->SetCourseToShowInfo(reply.data[i]);
    }
    RebuildLayout();
}

void CourseDetailsC04::RebuildLayout() {
    auto* root = gameObject()->GetComponent<engine::RectTransform>();
    // Inner groups are rebuilt before the page's own rect, so the last pass measures them with
    // their new sizes.
    for (auto* group : gameObject()->GetComponentsInChildren<engine::HorizontalLayoutGroup>())
        engine::LayoutRebuilder::ForceRebuildLayoutImmediate(group->gameObject()->GetComponent<engine::RectTransform>());
    for (auto* group : gameObject()->GetComponentsInChildren<engine::VerticalLayoutGroup>())
        engine::LayoutRebuilder::ForceRebuildLayoutImmediate(group->gameObject()->GetComponent<engine::RectTransform>());
    if (root) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(root);
}

// Null stands for no video and hides the button.
void CourseDetailsC04::UpdateBattleButton(const backend::TMorvexaVideo* video) {
    if (auto* b = _OnlineBattleButton.Get()) b->SetActive(video && video->HasOnlineBattleMode());
}

void CourseDetailsC04::OnSelectItem(CourseSectionItem* row) {
    if (!row || !CourseDetailsInfo) return;
    const auto& videos = CourseDetailsInfo->data.videoList;
    // The row holds its own copy of the video, so its place in the list is found by uuid. A row
    // whose video is not in this course is ignored.
    auto it = std::find_if(videos.begin(), videos.end(),
                           [&](const backend::TMorvexaVideo& v) { return v.uuid == row->Info.uuid; });
    if (it == videos.end()) return;
    index_ = static_cast<int>(it - videos.begin());
    // A page below another details page may hold the nodes of that one:
    // the choice is made on this course, so it takes them back first.
    if (!NodesHoldThisCourse()) WriteNodes();
    // Needed when the nodes already held this course and WriteNodes was skipped; after WriteNodes
    // it just stores the same index again.
    if (auto* node = Nodes())
        node->SetData(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex, fw::MakeVar<fw::VarInt32>(index_));
    if (auto* player = GameEntry::Video.Get()) {
        player->Stop();
        player->PlayVideo(row->Info.videoFileUrl, false);
    }
    UpdateBattleButton(&*it);
    engine::Log::Info("刷新课程按钮", "CourseDetailsC04");
    // Reported to the server without waiting for an answer: neither success nor failure is
    // handled.
    MorvexaWebAPI::RecordClickVideo(CourseDetailsInfo->data.courseInfo.uuid, row->Info.uuid, nullptr, nullptr);
    SystemSleep();
    engine::Log::Info("点击了" + (row->Name ? row->Name->text() : row->Info.videoName) + "环节", "CourseDetailsC04");
    // The name as shown on the row, or the one in the record if the row has no name widget.
    CourseBPM::courseBarName = row->Name ? row->Name->text() : row->Info.videoName;
    CourseBPM::courseBarTime = static_cast<float>(DurationSeconds(row->Info.duration));
}

void CourseDetailsC04::ShowCreateOnlineBattleRoomPopup(const backend::TMorvexaVideo& videoInfo) {
    auto* popup = engine::PopupKit::Create(DZ09_BattleDetails::PopupName);
    if (!popup) return;
    if (auto* details = popup->gameObject()->GetComponent<DZ09_BattleDetails>()) {
        DZ09_BattleDetails::DZ09OpenData data;
        data.CourseUUID = _courseToShowInfo.courseUuid;
        data.VideoUUID = videoInfo.uuid;
        data.HasRoom = false;
        // Set before Show, so the popup has its course and video by the time it appears.
        details->SetOpenData(data);
    }
    popup->Show();
}

// Buttons are told apart by object name, so renaming one in a template cuts it off from its branch
// without any error. The base class sees the message first, also for names not listed here.
void CourseDetailsC04::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    const std::string& name = msg.ButtonName;
    auto* stack = GameEntry::UIStack.Get();
    if (name == ButtonJumpUtility::kCourseCardButton) {
        ButtonJumpUtility::GoToCourseDetial(msg, this);
    } else if (name == "PlayVideo") {
        if (auto* player = GameEntry::Video.Get()) player->PlayVideo();
    } else if (name == "H5") {
        if (stack && CourseDetailsInfo)
            stack->PushAndOpen(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::H5),
                               H5UIView::OpenH5Data(CourseDetailsInfo->data.courseInfo.courseDetail));
    } else if (name == "BluetoothPop") {
        if (auto* popup = engine::PopupKit::Create(DetailsStandIns::BluetoothPopup)) popup->Show();
    } else if (name == "StartCourse") {
        // Only with this page's own answer, and only for a video of it.
        if (!CourseDetailsInfo || !stack) return;
        // The training page is opened without arguments, so the nodes must hold this course before
        // it appears, and the check for a chosen video below has to read them after this.
        if (!NodesHoldThisCourse()) WriteNodes();
        if (!GetSelectedVideoInfo()) return;
        stack->PushAndOpen(UIFormAssetNames::View_D01);
    } else if (name == "share") {
        if (CourseDetailsInfo)
            GameEntry::ShareCourse(CourseDetailsInfo->data.courseInfo.courseName, CourseDetailsInfo->data.courseInfo.uuid);
    } else if (name == "CreateOnlineBattle") {
        if (!CourseDetailsInfo) return;
        // Same order as for StartCourse: restore the nodes first, then read the chosen video from
        // them, or the popup could get another course's video.
        if (!NodesHoldThisCourse()) WriteNodes();
        if (const auto* video = GetSelectedVideoInfo()) ShowCreateOnlineBattleRoomPopup(*video);
    } else if (name == "ScreencastHelp") {
        if (auto* sdk = ThirdPartySdkManager::Instance()) sdk->OpenCastPage();
    }
}

void CourseDetailsC04::InternalSetVisible(bool visible) {
    // The player is shared through GameEntry, so it is stopped on showing as well as on hiding;
    // whichever page is visible then starts its own video.
    if (auto* player = GameEntry::Video.Get()) player->Stop();
    UIViewForm::InternalSetVisible(visible);
    if (!visible) return;
    engine::Screen::set_orientation(engine::ScreenOrientation::Portrait);
    // On the first showing after OnOpen there is nothing to resume: ReceiveData starts the video
    // when the answer comes. The code below is for a return from another page.
    if (_firstOpen) {
        _firstOpen = false;
        return;
    }
    if (!CourseDetailsInfo) return;
    if (NodesHoldThisCourse()) {
        // A training page may have moved to another video of this course.
        if (auto* idx = Nodes()->GetData<fw::VarInt32>(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex))
            index_ = idx->Value;
    } else {
        // Another details page rewrote the nodes: this course takes them back.
        WriteNodes();
    }
    const auto& videos = CourseDetailsInfo->data.videoList;
    // The index may come from a node that another page wrote, so its range is checked before use.
    // This also covers a course without videos.
    if (index_ < 0 || static_cast<size_t>(index_) >= videos.size()) return;
    if (auto* player = GameEntry::Video.Get()) player->PlayVideo(videos[static_cast<size_t>(index_)].videoFileUrl, false);
    UpdateBattleButton(&videos[static_cast<size_t>(index_)]);
}

void CourseDetailsC04::Unsubscribe() {
    if (auto* b = PlayBtn.Get(); b && playListener_) b->onClick.RemoveListener(playListener_);
    if (auto* b = PauseBtn.Get(); b && pauseListener_) b->onClick.RemoveListener(pauseListener_);
    playListener_ = pauseListener_ = 0;
    if (auto* player = GameEntry::Video.Get()) {
        // The list is either empty, if there was no player when the page opened, or holds the
        // three handles in the order OnOpen pushed them.
        if (videoSubscriptions_.size() == 3) {
            player->OnPauseEvent.Unsubscribe(videoSubscriptions_[0]);
            player->OnPlayEvent.Unsubscribe(videoSubscriptions_[1]);
            player->OnPlayCompleteEvent.Unsubscribe(videoSubscriptions_[2]);
        }
    }
    videoSubscriptions_.clear();
    if (auto* g = SecitionGroup.Get(); g && sectionSubscriptions_.size() == 3) {
        g->OnSelectCourseItemEvent.RemoveListener(sectionSubscriptions_[0]);
        g->OnRankClickEvent.RemoveListener(sectionSubscriptions_[1]);
        g->OnExplainClickEvent.RemoveListener(sectionSubscriptions_[2]);
    }
    // Emptied even if the group is gone, so the next OnOpen starts from position 0 again.
    sectionSubscriptions_.clear();
}

void CourseDetailsC04::OnClose(bool isShutdown, const std::any& userData) {
    UIViewForm::OnClose(isShutdown, userData);
    // Calling this here and again in the next OnOpen does no harm, since it leaves zeros and empty
    // lists behind.
    Unsubscribe();
    ++serial_;  // answers still out belong to no open any more
    _courseToShowInfo = {};
}
