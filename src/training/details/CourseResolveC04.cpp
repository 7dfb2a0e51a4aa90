/*
 * Shows the teaching segments of one course video as selectable rows under a shared player.
 * Opening the page takes a video record from the open data, fills the list with pooled rows and
 * leaves the first segment to be started from a later update. Choosing a row goes from its toggle
 * through OnSelect to the page, which restarts the player on that segment. Play and pause buttons
 * only command the player, and the player's events come back to switch the button faces. The
 * builders at the end assemble the row and the page, and RegisterTemplate files them under the
 * names used for spawning and opening.
 */
#include "training/details/CourseResolveC04.h"
#include "training/course/CourseToShowItemUI.h"
#include "training/details/DetailsKit.h"

#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/h5/H5UIView.h"
#include "shell/helpers/BrakmoorExtension.h"
#include "shell/helpers/MorvexaObjectPool.h"
#include "training/video/VideoManager.h"
#include "ui/behaviours/VideoDisplayGlue.h"
#include "ui/coursewidgets/CourseWidgets.h"
#include "ui/theme/PageKit.h"

// --- CourseResolveItem ---

void CourseResolveItem::Awake() {
    // A second Awake would attach the click and player listeners again and overwrite the ids
    // needed to remove the first set.
    if (bound_) return;
    bound_ = true;
    details_kit::BindPlayPause(PlayBtn.Get(), PauseBtn.Get(), playListener_, pauseListener_);
    if (auto* v = GameEntry::Video.Get()) {
        engine::Weak<CourseResolveItem> self(this);
        onPlay_ = v->OnPlayEvent.Subscribe([self] {
            // The player's events reach each row that has subscribed, so only the row whose toggle
            // is on may turn to its pause face. The pause handler needs no such test, because the
            // play face is right for a row that is not playing.
            auto* row = self.Get();
            if (row && row->Toggle && row->Toggle->isOn()) row->ShowPlaying(true);
        });
        onPause_ = v->OnPauseEvent.Subscribe([self] {
            if (auto* row = self.Get()) row->ShowPlaying(false);
        });
    }
    ShowPlaying(false);
}

// Ends by id what Awake began. The player and its events do not belong to the row, so the
// subscriptions have to be dropped explicitly.
void CourseResolveItem::OnDestroy() {
    if (auto* b = PlayBtn.Get()) b->onClick.RemoveListener(playListener_);
    if (auto* b = PauseBtn.Get()) b->onClick.RemoveListener(pauseListener_);
    if (auto* v = GameEntry::Video.Get()) {
        v->OnPlayEvent.Unsubscribe(onPlay_);
        v->OnPauseEvent.Unsubscribe(onPause_);
    }
}

// The two buttons lie on the same spot of the row, so one is switched off whenever the other is
// switched on.
void CourseResolveItem::ShowPlaying(bool playing) {
    if (auto* b = PlayBtn.Get()) b->gameObject()->SetActive(!playing);
    if (auto* b = PauseBtn.Get()) b->gameObject()->SetActive(playing);
}

// Fits a row, new or reused from the pool, to one segment. The previous toggle listener goes
// first, so nothing done to the toggle below can report the old use of the row.
void CourseResolveItem::Init(const backend::TMorvexaVideoResolveTeaching& segment, engine::ToggleGroup* group,
                             bool selected) {
    auto* toggle = Toggle.Get();
    if (toggle && toggleListener_) toggle->onValueChanged.RemoveListener(toggleListener_);
    toggleListener_ = 0;
    info = segment;
    if (toggle) {
        // The toggle leaves its group while its state is set, so the group's one-at-a-time rule
        // plays no part, and it rejoins with the final state. Setting it without notifying keeps a
        // preselected row from counting as a user's choice.
        toggle->set_group(nullptr);
        toggle->SetIsOnWithoutNotify(selected);
        toggle->set_group(group);
    }
    if (auto* cover = VideoCover.Get()) BrakmoorExtension::SetWebImage(cover, segment.coverUrl);
    if (auto* t = CourseName.Get()) t->set_text(segment.title);
    if (auto* t = VideoDuration.Get()) t->set_text(segment.GetFormatDuration());
    ShowPlaying(false);
    engine::Weak<CourseResolveItem> self(this);
    if (toggle)
        toggleListener_ = toggle->onValueChanged.AddListener([self](bool on) {
            // Only turning on counts as a choice. If row 0 is on and the user taps row 2, row 0
            // gets false and goes back to its play face, while row 2 gets true and calls OnSelect.
            auto* row = self.Get();
            if (!row) return;
            if (!on) {
                row->ShowPlaying(false);
                return;
            }
            if (row->OnSelect) row->OnSelect(row);
        });
}

// Copies the widget handles and nothing else. Listener ids, the bound flag, the segment and
// OnSelect start fresh, so the copy's own Awake binds its own listeners instead of taking over ids
// that belong to the source.
std::unique_ptr<engine::Component> CourseResolveItem::Clone() const {
    auto copy = std::make_unique<CourseResolveItem>();
    copy->Toggle = Toggle;
    copy->VideoCover = VideoCover;
    copy->CourseName = CourseName;
    copy->VideoDuration = VideoDuration;
    copy->PlayBtn = PlayBtn;
    copy->PauseBtn = PauseBtn;
    return copy;
}

// After Clone the handles still point at the source's widgets; this moves them to the matching
// widgets of the copy. A widget handle added to the class needs a line both here and in Clone.
void CourseResolveItem::RemapReferences(const engine::ReferenceMap& map) {
    engine::RemapReference(Toggle, map);
    engine::RemapReference(VideoCover, map);
    engine::RemapReference(CourseName, map);
    engine::RemapReference(VideoDuration, map);
    engine::RemapReference(PlayBtn, map);
    engine::RemapReference(PauseBtn, map);
}

// --- CourseResolveC04 ---

void CourseResolveC04::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    // Opening again without a close in between would otherwise leave two sets of listeners, with
    // the ids of the first set lost. It has to come before the new ids are stored below.
    Unsubscribe();
    if (auto* v = GameEntry::Video.Get()) {
        engine::Weak<CourseResolveC04> self(this);
        // One handler serves both events. It is copied into the subscriptions and holds the page
        // weakly, so an event after the page is gone does nothing.
        auto show = [self](bool playing) {
            auto* page = self.Get();
            if (!page) return;
            if (auto* b = page->PlayBtn.Get()) b->gameObject()->SetActive(!playing);
            if (auto* b = page->PauseBtn.Get()) b->gameObject()->SetActive(playing);
        };
        onPause_ = v->OnPauseEvent.Subscribe([show] { show(false); });
        onPlay_ = v->OnPlayEvent.Subscribe([show] { show(true); });
        subscribed_ = true;
    }
    details_kit::BindPlayPause(PlayBtn.Get(), PauseBtn.Get(), playListener_, pauseListener_);
    // This page has started nothing yet, so it opens with the play face; the player's events
    // change it from here on.
    if (auto* b = PlayBtn.Get()) b->gameObject()->SetActive(true);
    if (auto* b = PauseBtn.Get()) b->gameObject()->SetActive(false);

    // The pointer form of any_cast gives null for open data of another type. The page then works
    // on an empty record, with no rows and no description.
    const auto* video = std::any_cast<backend::TMorvexaVideo>(&userData);
    info = video ? *video : backend::TMorvexaVideo{};
    const auto& segments = info.videoResolveTeachingList;
    if (auto* d = Details.Get()) d->set_text(segments.empty() ? "" : segments.front().detail);
    // Set before the early return below, so the first segment still plays when the pool or the
    // list is missing.
    openFirstOnShow_ = !segments.empty();
    auto* pool = MorvexaObjectPool::Instance();
    auto* list = ListContent.Get();
    if (!pool || !list) return;
    // Rows from an earlier opening go back to the pool first; otherwise they would stay in the
    // list beside the new ones.
    pool->UnSpawnAllChild(FitnessPrefabName::DecompositionTeaching, list);
    engine::Weak<CourseResolveC04> self(this);
    for (size_t i = 0; i < segments.size(); ++i) {
        auto* go = pool->Spawn(FitnessPrefabName::DecompositionTeaching, list);
        auto* row = go ? go->GetComponent<CourseResolveItem>() : nullptr;
        // A row that cannot be spawned is skipped and the rest still appear. Names follow the
        // segment's index, not the number of rows made, so the third segment's row ends in 2 even
        // if the second failed.
        if (!row) continue;
        // A reused row may carry the scale it last had, so the scale is set outright.
        go->transform()->localScale = engine::Vec3(1, 1, 1);
        go->set_name(std::string(FitnessPrefabName::DecompositionTeaching) + std::to_string(i));
        // Only the first row starts selected. Init does this silently, so OnSelectItem is not
        // called and playback is left to OpenFirstSegment.
        row->Init(segments[i], ToggleGroup.Get(), i == 0);
        // Set on each spawn, because Init leaves OnSelect alone and a reused row may still hold
        // the callback of an earlier opening.
        row->OnSelect = [self](CourseResolveItem* r) {
            if (auto* page = self.Get()) page->OnSelectItem(r);
        };
    }
    // The rows have just been added, so the list is laid out at once instead of being shown with
    // its former size until the next layout pass.
    if (auto* rect = list->GetComponent<engine::RectTransform>()) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
}

// The flag is cleared before anything else, so the attempt is made once per opening even when
// there is no segment or no player. The description needs no update here, as OnOpen has already
// set it.
void CourseResolveC04::OpenFirstSegment() {
    openFirstOnShow_ = false;
    if (info.videoResolveTeachingList.empty()) return;
    if (auto* v = GameEntry::Video.Get()) v->PlayVideo(info.videoResolveTeachingList.front().fileUrl, false);
}

// Works from the row's own copy of its segment, so no index into the page's list is needed. The
// running segment is stopped before the new one is requested.
void CourseResolveC04::OnSelectItem(CourseResolveItem* row) {
    if (!row) return;
    if (auto* v = GameEntry::Video.Get()) {
        v->Stop();
        v->PlayVideo(row->info.fileUrl, false);
    }
    if (auto* cover = CoveImage.Get()) BrakmoorExtension::SetWebImage(cover, row->info.coverUrl);
    if (auto* d = Details.Get()) d->set_text(row->info.detail);
}

void CourseResolveC04::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    // This must equal the name BuildPage gives to the title bar action; renaming one side alone
    // would leave the button without effect.
    if (msg.ButtonName != "ScreencastHelp") return;
    auto* config = GameEntry::UserData.Get();
    // With no config component, or no value in it, the address falls back to an empty string and
    // the help page is still opened.
    std::string url = config ? config->GetH5_ScreencastHelp().value_or("") : "";
    if (auto* stack = GameEntry::UIStack.Get())
        stack->PushAndOpen(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::H5),
                           H5UIView::OpenH5Data(H5UIView::OpenH5Type::URL, GameEntry::GetLocalText("ScreencastHelp"),
                                                url, true));
}

void CourseResolveC04::OnUpdate(float elapseSeconds, float realElapseSeconds) {
    UIViewForm::OnUpdate(elapseSeconds, realElapseSeconds);
    // The flag waits through as many updates as it takes for the page to become visible, and
    // OpenFirstSegment then clears it.
    if (openFirstOnShow_ && Visible()) OpenFirstSegment();
}

// The player is stopped on showing as well as on hiding. A segment started during OnOpen could
// therefore be cut off here, which is one more reason to start it from OnUpdate.
void CourseResolveC04::InternalSetVisible(bool visible) {
    if (visible) engine::Screen::set_orientation(engine::ScreenOrientation::Portrait);
    if (auto* v = GameEntry::Video.Get()) v->Stop();
    UIViewForm::InternalSetVisible(visible);
}

// Can be called any number of times: subscribed_ guards the player's ids and a zero listener id
// means nothing is bound. The state is reset even if the player or a button has gone, so a later
// call does not try stale ids.
void CourseResolveC04::Unsubscribe() {
    if (auto* v = GameEntry::Video.Get(); v && subscribed_) {
        v->OnPlayEvent.Unsubscribe(onPlay_);
        v->OnPauseEvent.Unsubscribe(onPause_);
    }
    subscribed_ = false;
    if (auto* b = PlayBtn.Get(); b && playListener_) b->onClick.RemoveListener(playListener_);
    if (auto* b = PauseBtn.Get(); b && pauseListener_) b->onClick.RemoveListener(pauseListener_);
    playListener_ = pauseListener_ = 0;
}

void CourseResolveC04::OnClose(bool isShutdown, const std::any& userData) {
    UIViewForm::OnClose(isShutdown, userData);
    // A page closed before its first visible update must not start the video afterwards.
    openFirstOnShow_ = false;
    Unsubscribe();
}

namespace {

using namespace theme;
using engine::GameObject;
using engine::RectTransform;

RectTransform* Child(GameObject& parent, const std::string& name) {
    return GameObject::Create(name, &parent)->ReplaceTransform<RectTransform>();
}

// A corner radius of half the side turns the square into a circle, and the icon takes 60 percent
// of it: a d of 88 gives a radius of 44 and an icon of 52.8. The icon ignores raycasts so that
// presses land on the button's own surface.
engine::Button* RoundButton(GameObject& parent, const std::string& name, std::string_view icon, float d,
                            engine::Vec2 anchor, engine::Vec2 pos) {
    auto* rect = Child(parent, name);
    rect->SetPlacement(anchor, anchor, {d, d}, pos);
    MakeRounded(*rect->gameObject(), color::Primary, d / 2);
    AddIcon(*rect->gameObject(), "Icon", icon, d * 0.6f, color::OnPrimary)->raycastTarget = false;
    return rect->gameObject()->AddComponent<engine::Button>();
}

void BuildRow(GameObject& root) {
    auto* toggle = details_kit::MakeSelectableRow(root, 200);
    auto* row = root.AddComponent<CourseResolveItem>();
    row->Toggle = engine::Weak<engine::Toggle>(toggle);
    auto& box = *toggle->gameObject();
    auto* coverRect = Child(box, "VideoCover");
    // Half the width, 128, is added to the margin because the position is that of the centre, so
    // the cover's left edge stands space::M inside the row.
    coverRect->SetPlacement({0, 0.5f}, {0, 0.5f}, {256, 144}, {space::M + 128, 0});
    MakeRounded(*coverRect->gameObject(), color::SurfaceHigh, radius::Small)->raycastTarget = false;
    // The downloaded picture gets its own child, so the rounded surface behind it stays in place
    // while there is no image.
    auto* coverPicture = Child(*coverRect->gameObject(), "Picture");
    coverPicture->Stretch();
    auto* cover = coverPicture->gameObject()->AddComponent<WebPicture>();
    cover->raycastTarget = false;
    row->VideoCover = engine::Weak<engine::Image>(cover);
    auto* name = AddLabel(box, "CourseName", "", TextRole::Body);
    name->set_fontStyle(engine::FontStyle::Bold);
    // With anchors at both sides, the width is the row's width less 460, moved right by 90. In a
    // row of 984 that is 524, running from 320 to 844, between the cover and the buttons. The
    // duration uses the same span, 56 lower.
    name->rectTransform()->SetPlacement({0, 0.5f}, {1, 0.5f}, {-460, 48}, {90, 28});
    row->CourseName = engine::Weak<engine::Text>(name);
    auto* duration = AddLabel(box, "VideoDuration", "", TextRole::Caption, color::TextSecondary);
    duration->rectTransform()->SetPlacement({0, 0.5f}, {1, 0.5f}, {-460, 40}, {90, -28});
    row->VideoDuration = engine::Weak<engine::Text>(duration);
    // Both buttons get the same position on purpose, since ShowPlaying leaves one of them active.
    row->PlayBtn = engine::Weak<engine::Button>(RoundButton(box, "PlayBtn", "play_arrow", 88, {1, 0.5f}, {-space::M - 44, 0}));
    row->PauseBtn = engine::Weak<engine::Button>(RoundButton(box, "PauseBtn", "pause", 88, {1, 0.5f}, {-space::M - 44, 0}));
}

void BuildPage(GameObject& root) {
    SetUpPage(root);
    auto* page = root.AddComponent<CourseResolveC04>();
    page->UIDirection = ::UIDirection::Vertical;
    auto bar = AddTitleBar(root, GameEntry::GetLocalText("Teaching segments"));
    AddTitleBarAction(bar, "ScreencastHelp", "cast");

    // The player's picture, the chosen segment's picture over it until it plays.
    auto* videoRect = Child(root, "Video");
    // Hangs from the top edge: the centre lies 304, half the height, below the title bar, so the
    // picture starts right under the bar.
    videoRect->SetPlacement({0, 1}, {1, 1}, {0, 608}, {0, -size::TitleBar - 304});
    videoRect->gameObject()->AddComponent<engine::Image>()->set_color(engine::Color::Black());
    auto* displayRect = Child(*videoRect->gameObject(), "Display");
    displayRect->Stretch();
    auto* display = displayRect->gameObject()->AddComponent<DisplayUGUI>();
    display->raycastTarget = false;
    displayRect->gameObject()->AddComponent<AutoAddMediaPlayerToUGUI>()->displayUGUI =
        engine::Weak<DisplayUGUI>(display);
    auto* coverRect = Child(*videoRect->gameObject(), "CoveImage");
    coverRect->SetPlacement({0, 0}, {0, 0}, {256, 144}, {space::M + 128, space::M + 72});
    auto* cover = coverRect->gameObject()->AddComponent<WebPicture>();
    cover->raycastTarget = false;
    page->CoveImage = engine::Weak<engine::Image>(cover);
    // Created after the display and the cover, so the buttons are drawn above them as later
    // siblings.
    page->PlayBtn = engine::Weak<engine::Button>(
        RoundButton(*videoRect->gameObject(), "PlayBtn", "play_arrow", 160, {0.5f, 0.5f}, {0, 0}));
    page->PauseBtn = engine::Weak<engine::Button>(
        RoundButton(*videoRect->gameObject(), "PauseBtn", "pause", 160, {0.5f, 0.5f}, {0, 0}));

    auto* details = AddLabel(root, "Details", "", TextRole::Caption, color::TextSecondary, engine::TextAnchor::UpperLeft);
    details->rectTransform()->SetPlacement({0, 1}, {1, 1}, {-2 * space::PageMargin, 120},
                                           {0, -size::TitleBar - 608 - space::M - 60});
    page->Details = engine::Weak<engine::Text>(details);

    // Adds up what stands above the list: title bar, video of 608, a gap, the description of 120
    // and another gap. Changing the height of the video or the description means changing this sum
    // too.
    const float top = size::TitleBar + 608 + 2 * space::M + 120;
    auto column = AddScrollColumn(root, "Scroll", top, 0, space::S);
    page->Scroll = engine::Weak<engine::ScrollRect>(column.scroll);
    auto* list = column.content;
    if (auto* layout = list->GetComponent<engine::VerticalLayoutGroup>())
        layout->set_padding({static_cast<int>(space::PageMargin), static_cast<int>(space::PageMargin), 0, 0});
    page->ListContent = engine::Weak<GameObject>(list);
    // The group sits on the list itself. Rows join it in Init, which is what makes choosing one
    // row switch off the other.
    page->ToggleGroup = engine::Weak<engine::ToggleGroup>(list->AddComponent<engine::ToggleGroup>());
}

}  // namespace

// Has to run before the page is opened, since OnOpen spawns its rows under the first of these
// names.
void CourseResolveC04::RegisterTemplate() {
    engine::Templates::Register(FitnessPrefabName::DecompositionTeaching, BuildRow);
    engine::Templates::Register(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_CourseResolve), BuildPage);
}
