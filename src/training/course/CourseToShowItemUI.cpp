/*
 * Fills a course card from a stored record, sends a favourite flip to the server and keeps cards
 * of the same course in step. The record goes in through SetCourseInfoOnly and reaches the widgets
 * through ShowInfo, which also rewires the favourite toggle. A flip locks that toggle until the
 * server answers; success fires a shared event, which cards subscribed in Awake apply silently.
 * The fill counter ties an answer to the fill it was sent from. The rest builds the two card
 * templates in code and registers them, with the lookup from a tapped button to its card's record.
 */
#include "training/course/CourseToShowItemUI.h"

#include "backend/api/MorvexaWebAPI.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/Templates.h"
#include "framework/EventComponent.h"
#include "services/analytics/CourseBPM.h"
#include "shell/GameEntry.h"
#include "shell/SharedEvents.h"
#include "shell/helpers/BrakmoorExtension.h"
#include "ui/coursewidgets/CourseWidgets.h"
#include "ui/theme/PageKit.h"

std::unique_ptr<engine::Component> WebPicture::Clone() const {
    auto copy = std::make_unique<WebPicture>();
    CopyImageTo(*copy);
    return copy;
}

void WebPicture::OnPopulateMesh(engine::VertexHelper& vh) {
    if (!activeSprite()) {
        // Clearing, and not just returning, leaves no vertices in the helper, so nothing covers
        // the placeholder underneath.
        vh.Clear();
        return;
    }
    engine::Image::OnPopulateMesh(vh);
}

std::string& CourseToShowItemUI::ShareStringBuilder() {
    // Built once, on first use, with room for 30 characters; a longer line just makes it grow.
    // Callers share the one string, so they must clear it before appending and must not rely on
    // its content after another card is filled.
    static std::string builder = [] {
        std::string s;
        s.reserve(30);
        return s;
    }();
    return builder;
}

void CourseToShowItemUI::SetCourseToShowInfo(const backend::CourseToShowInfo& info) {
    SetCourseInfoOnly(info);
    ShowInfo();
}

// The widgets go on showing the previous record until ShowInfo runs; fill_ moves there too, not
// here.
void CourseToShowItemUI::SetCourseInfoOnly(const backend::CourseToShowInfo& info) {
    _courseInfo = info;
    hasInfo_ = true;
}

void CourseToShowItemUI::ShowInfo() {
    if (!hasInfo_) return;
    ++fill_;
    auto* toggle = _collect.Get();
    // Takes off the listener of the previous fill, which would otherwise pile up with each refill.
    // Listeners added to this toggle by other code go as well.
    if (toggle) toggle->onValueChanged.RemoveAllListeners();
    if (auto* t = _coursetName.Get()) t->set_text(_courseInfo.courseName);
    if (auto* t = _teacherNickName.Get()) t->set_text(_courseInfo.teacherNickName);

    std::string& labels = ShareStringBuilder();
    labels.clear();
    // The separator goes in front of each label but the first: A, B, C become "A·B·C", a single
    // label gets no dot, and an empty list blanks the line of the previous record.
    for (size_t i = 0; i < _courseInfo.courseShowLabels.size(); ++i) {
        if (i > 0) labels += DOT;
        labels += _courseInfo.courseShowLabels[i];
    }
    if (auto* t = _courseLables.Get()) t->set_text(labels);

    // Without a custom label the badge is hidden and its old text left in place, as it can't be
    // seen.
    bool badge = !_courseInfo.operationCustomLabel.empty();
    if (auto* b = _customLabelObject.Get()) b->SetActive(badge);
    if (auto* t = _customLabelText.Get(); t && badge) t->set_text(_courseInfo.operationCustomLabel);

    // A refill shows the record as fetched, even while an earlier change of
    // this card is still out (its answer then only reaches the other cards).
    SetPending(false);
    if (toggle) toggle->SetIsOnWithoutNotify(_courseInfo.isCollect);
    if (auto* image = _courseImage.Get()) BrakmoorExtension::SetWebImage(image, _courseInfo.coverOssUuidUrl);
    // Added after the state is written, and the write itself is silent, so filling a card can't
    // pass for a tap.
    if (toggle) toggle->onValueChanged.AddListener([this](bool v) { OnCollectChanged(v); });
}

// Keeps the flag and the toggle's input lock in step; the flag is set even on a card without a
// toggle.
void CourseToShowItemUI::SetPending(bool pending) {
    pending_ = pending;
    if (auto* toggle = _collect.Get()) toggle->set_interactable(!pending);
}

void CourseToShowItemUI::OnCollectChanged(bool value) {
    // Backs up the locked toggle: a change made from code while a request is out is dropped here.
    if (pending_) return;
    SetPending(true);
    // Copied, because the answer has to name the course that was tapped even if the card has taken
    // another record since.
    const std::string uuid = _courseInfo.courseUuid;
    const int fill = fill_;
    engine::Weak<CourseToShowItemUI> self(this);
    // The request carries the course uuid but not the wanted state; the callbacks keep that in
    // value.
    MorvexaWebAPI::CourseCollect(
        uuid,
        [self, uuid, value, fill](const backend::ResponseData&) {
            // The server took the change: every card of the course hears it,
            // even when this card is gone or shows another course by now.
            if (auto* events = GameEntry::Event.Get()) events->Fire(nullptr, OnCollectEvent::Create(uuid, value));
            auto* card = self.Get();
            // Past this point only the tapped card matters. A flip sent at fill 3 whose answer
            // finds fill 4 stops here, since the refill has already unlocked the toggle for its
            // own record.
            if (!card || card->fill_ != fill) return;
            card->SetPending(false);
            auto* toggle = card->_collect.Get();
            // Only adding a favourite goes on to the analytics event; a removal ends here.
            if (!toggle || !toggle->isOn()) return;
            backend::CourseToShowInfo info = card->_courseInfo;
            // Fetched for the course duration. With no failure handler, a failed request means
            // that no analytics event is sent.
            MorvexaWebAPI::GetCourseTransInfo(
                uuid,
                [info](const backend::CourseDetailsResponseData& reply) {
                    // The CourseBPM fields are shared statics and CourseCollect takes no
                    // arguments, so they must be set before that call.
                    CourseBPM::entranceFirst = "0";
                    CourseBPM::entranceSecond = "0";
                    CourseBPM::courseName = info.courseName;
                    CourseBPM::courseId = info.courseUuid;
                    CourseBPM::courseTime = reply.data.courseInfo.totalDuration * 60;
                    CourseBPM::courseEquipment = "1";
                    CourseBPM::coursePosition = "1";
                    CourseBPM::recommendPurpose = "1";
                    const auto& labels = info.courseShowLabels;
                    // Labels are read by position, the first as type and the second as difficulty.
                    // A course with one label reports that label as type and the text "null" as
                    // difficulty.
                    CourseBPM::courseDifficulty = labels.size() >= 2 ? labels[1] : "null";
                    CourseBPM::courseType = labels.empty() ? "null" : labels[0];
                    CourseBPM::CourseCollect();
                },
                nullptr);
        },
        [self, fill, value](const backend::ResponseData&) {
            // The server kept the old state: so does the toggle, silently.
            auto* card = self.Get();
            // After a refill the toggle belongs to the new record, which this old answer must not
            // undo.
            if (!card || card->fill_ != fill) return;
            card->SetPending(false);
            // A failed tap from off to on has value true, so the toggle goes back to false; no
            // listener runs, so no new request starts.
            if (auto* toggle = card->_collect.Get()) toggle->SetIsOnWithoutNotify(!value);
        });
}

void CourseToShowItemUI::Awake() { SubscribeCollectEvents(); }

void CourseToShowItemUI::SubscribeCollectEvents() {
    auto* events = GameEntry::Event.Get();
    // Calling this again while subscribed does nothing, so the card holds at most one
    // subscription.
    if (!events || subscribed_) return;
    engine::Weak<CourseToShowItemUI> self(this);
    collectHandler_ = fw::EventHandler(this, [self](const void*, fw::GameEventArgs& e) {
        auto* card = self.Get();
        // A card that has not been filled has no course to compare with.
        if (!card || !card->hasInfo_) return;
        // The cast holds because the handler is subscribed under OnCollectEvent's id alone.
        const auto& args = static_cast<const OnCollectEvent&>(e);
        if (args.CourseUUID != card->_courseInfo.courseUuid) return;
        if (auto* toggle = card->_collect.Get()) toggle->SetIsOnWithoutNotify(args.CollectState);
    });
    events->Subscribe(OnCollectEvent::EventId(), collectHandler_);
    subscribed_ = true;
}

// Passes the same stored handler that was subscribed; a card that didn't subscribe has nothing to
// undo.
void CourseToShowItemUI::OnDestroy() {
    if (!subscribed_) return;
    if (auto* events = GameEntry::Event.Get()) events->Unsubscribe(OnCollectEvent::EventId(), collectHandler_);
    subscribed_ = false;
}

// Copies the widget handles and the record. The subscription, pending flag, fill count and toggle
// listener are left out: the copy subscribes in its own Awake and gets its listener from its own
// ShowInfo. Until RemapReferences runs, the handles still point to the source card's widgets.
std::unique_ptr<engine::Component> CourseToShowItemUI::Clone() const {
    auto copy = std::make_unique<CourseToShowItemUI>();
    copy->_courseImage = _courseImage;
    copy->_coursetName = _coursetName;
    copy->_teacherNickName = _teacherNickName;
    copy->_courseLables = _courseLables;
    copy->_collect = _collect;
    copy->_customLabelObject = _customLabelObject;
    copy->_customLabelText = _customLabelText;
    copy->_courseInfo = _courseInfo;
    copy->hasInfo_ = hasInfo_;
    return copy;
}

// Redirects the handles taken over by Clone to the copy's own widgets. A new widget handle has to
// be added both there and here, or the copy would write to the source card.
void CourseToShowItemUI::RemapReferences(const engine::ReferenceMap& map) {
    engine::RemapReference(_courseImage, map);
    engine::RemapReference(_coursetName, map);
    engine::RemapReference(_teacherNickName, map);
    engine::RemapReference(_courseLables, map);
    engine::RemapReference(_collect, map);
    engine::RemapReference(_customLabelObject, map);
    engine::RemapReference(_customLabelText, map);
}

namespace {

engine::RectTransform* Child(engine::GameObject& parent, const std::string& name) {
    return engine::GameObject::Create(name, &parent)->ReplaceTransform<engine::RectTransform>();
}

// One card layout for both templates: the cover over the upper part (a
// surface with a dumbbell until the picture arrives), the heart at the
// cover's top right, the badge at its top left, three lines of text below.
void BuildCard(engine::GameObject& root, engine::Vec2 cardSize) {
    using namespace theme;
    auto* rect = root.ReplaceTransform<engine::RectTransform>();
    // The size goes to the rect and to the layout element, so a layout group gives the card the
    // same size it has by itself.
    rect->set_sizeDelta(cardSize);
    auto* le = root.AddComponent<engine::LayoutElement>();
    le->set_preferredWidth(cardSize.x);
    le->set_preferredHeight(cardSize.y);
    auto* card = root.AddComponent<CourseToShowItemUI>();

    // The page's click handler compares the button's name with this constant, so the name must
    // come from it.
    auto* buttonRect = Child(root, ButtonJumpUtility::kCourseCardButton);
    buttonRect->Stretch();
    auto& button = *buttonRect->gameObject();
    MakeRounded(button, color::Surface, radius::Large);
    button.AddComponent<engine::Button>();

    // Height kept free for the text: on a 440 high card the cover gets 440 - 150 = 290, less the
    // margin at its top.
    const float textBlock = 150;
    auto* coverRect = Child(button, "Cover");
    coverRect->Stretch(space::S, textBlock, space::S, space::S);
    auto* placeholder = AddPanel(*coverRect->gameObject(), "Placeholder", color::SurfaceHigh, radius::Medium);
    // The cover's decorations take no pointer hits, so a tap on them reaches the card button.
    placeholder->raycastTarget = false;
    AddIcon(*coverRect->gameObject(), "PlaceholderIcon", "fitness_center", 96, color::TextDisabled)->raycastTarget =
        false;
    // Created after the placeholder and its icon, so the loaded picture is drawn over them.
    auto* pictureRect = Child(*coverRect->gameObject(), "Picture");
    pictureRect->Stretch();
    auto* cover = pictureRect->gameObject()->AddComponent<WebPicture>();
    cover->raycastTarget = false;
    card->_courseImage = engine::Weak<engine::Image>(cover);

    auto* name = AddLabel(button, "Name", "", TextRole::Body);
    name->set_fontStyle(engine::FontStyle::Bold);
    // Offsets are measured to the middle of a box: 24 is half the height of 48, which puts the top
    // of the name one margin below the cover. The badge (70 and 24) and the heart (44) are placed
    // the same way.
    name->rectTransform()->SetPlacement({0, 0}, {1, 0}, {-2 * space::M, 48}, {0, textBlock - space::S - 24});
    card->_coursetName = engine::Weak<engine::Text>(name);
    auto* coach = AddLabel(button, "Coach", "", TextRole::Caption, color::TextSecondary);
    coach->rectTransform()->SetPlacement({0, 0}, {1, 0}, {-2 * space::M, 36}, {0, 72});
    card->_teacherNickName = engine::Weak<engine::Text>(coach);
    auto* labels = AddLabel(button, "Labels", "", TextRole::Small, color::TextSecondary);
    labels->rectTransform()->SetPlacement({0, 0}, {1, 0}, {-2 * space::M, 32}, {0, 32});
    card->_courseLables = engine::Weak<engine::Text>(labels);

    // The badge: a small accent chip with its text.
    auto* badgeRect = Child(*coverRect->gameObject(), "CustomLabel");
    badgeRect->SetPlacement({0, 1}, {0, 1}, {140, 48}, {space::S + 70, -space::S - 24});
    MakeRounded(*badgeRect->gameObject(), color::Primary, radius::Small)->raycastTarget = false;
    auto* badgeText = AddLabel(*badgeRect->gameObject(), "Text", "", TextRole::Small, color::OnPrimary,
                               engine::TextAnchor::MiddleCenter);
    card->_customLabelObject = engine::Weak<engine::GameObject>(badgeRect->gameObject());
    card->_customLabelText = engine::Weak<engine::Text>(badgeText);
    // Hidden until ShowInfo meets a record with a custom label.
    badgeRect->gameObject()->SetActive(false);

    // The heart: an outline glyph, with the filled one as the check mark.
    auto* heartRect = Child(*coverRect->gameObject(), "Collect");
    heartRect->SetPlacement({1, 1}, {1, 1}, {88, 88}, {-space::S - 44, -space::S - 44});
    // Its raycastTarget is left alone, unlike that of the icons on it, so a tap lands on the heart
    // and not on the card button. A radius of 44 on an 88 box makes a circle.
    MakeRounded(*heartRect->gameObject(), engine::Color(0, 0, 0, 0.35f), 44);
    AddIcon(*heartRect->gameObject(), "Off", "favorite_border", 56, color::TextPrimary)->raycastTarget = false;
    auto* on = AddIcon(*heartRect->gameObject(), "On", "favorite", 56, color::Primary);
    on->raycastTarget = false;
    auto* toggle = heartRect->gameObject()->AddComponent<engine::Toggle>();
    toggle->graphic = engine::Weak<engine::Graphic>(on);
    toggle->toggleTransition = engine::Toggle::ToggleTransition::None;
    card->_collect = engine::Weak<engine::Toggle>(toggle);
}

}  // namespace

void RegisterCourseCardTemplates() {
    engine::Templates::Register("CourseToShowItem", [](engine::GameObject& root) { BuildCard(root, {480, 440}); });
    engine::Templates::Register("CourseToShowItem1", [](engine::GameObject& root) { BuildCard(root, {460, 420}); });
    // Climbs from the button to its card. The result is null for a null button, a button outside a
    // card or an unfilled card; otherwise it points into the card itself, so it must not outlive
    // the card, and a refill changes what it shows.
    ButtonJumpUtility::CourseOfCard = [](engine::GameObject* button) -> const backend::CourseToShowInfo* {
        auto* card = button ? button->GetComponentInParent<CourseToShowItemUI>() : nullptr;
        return card && card->hasCourseInfo() ? &card->courseToShowInfo() : nullptr;
    };
}
