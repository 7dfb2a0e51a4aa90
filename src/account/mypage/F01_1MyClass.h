#pragma once

#include <any>
#include <string>
#include <vector>

#include "engine/canvas/Button.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/Text.h"
#include "engine/core/Component.h"
#include "engine/core/MulticastEvent.h"
#include "framework/EventComponent.h"
#include "ui/lists/MorvexaOSAListAdapter.h"

class CourseToShowItemUI;
class CommonAnimationNew;

// The course lists of the my page: favourites or trained courses in pages
// of 6. The live instance is reachable through Instance (a weak handle:
// it reads null once the page is gone).
class F01_1MyClass : public engine::Component {
public:
    enum class ButtonsAction { Favorites = 0, History = 1 };
    static constexpr int kPageSize = 6;

    static inline engine::Weak<F01_1MyClass> Instance;

    engine::Weak<MorvexaOSAListAdapter> oSAListAdapter;
    engine::Weak<engine::GameObject> NullMessge;  // the empty-list note
    engine::Weak<engine::Text> NullMessgeText;
    engine::Weak<engine::GameObject> showChild, parent;
    MulticastEvent<> loadOverAction;
    ButtonsAction btnsAction = ButtonsAction::Favorites;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void OnInit();
    void OnOpen();
    void ShowCollectData();
    void ShowHistoryData();
    void NullMessges(int count, const std::string& message);

private:
    void Show(ButtonsAction action);
    void GetCollectWebData(MorvexaOSAListAdapter::FetchDone done);
    void GetHistoryData(MorvexaOSAListAdapter::FetchDone done);
    void CollectEvent(const fw::GameEventArgs& args);
    fw::EventHandler collectHandler_;
    bool subscribed_ = false;
};

// One row of the course lists: the course card of the row's view.
class F01_OSACourseItem : public engine::Component, public IOSAListItem {
public:
    engine::Weak<CourseToShowItemUI> card;
    void SetData(const std::any& data, int index) override;
};

// The tab buttons above the course lists, recognised by their names.
class F01_1SelectButtonCtrl : public engine::Component {
public:
    std::vector<engine::Weak<engine::Button>> buttons;
    void Start() override;
};

// The pull panel over the lower part of the my page: dragged, it follows
// the pointer between the markers; let go, it snaps alternately to the
// `image` marker (up, over the figures) and the `image1` marker (down)
// through the first point animation of `animationNew`. The panel hangs from
// its top edge (pivot and anchors at the parent's top); `heightRect`, the
// list inside it, is kept as tall as the part of the panel on the page.
class StartDrage : public engine::Component, public engine::IDragHandler, public engine::IEndDragHandler {
public:
    engine::Weak<engine::RectTransform> rt, content, heightRect;
    engine::Weak<engine::RectTransform> image, image1;
    engine::Weak<CommonAnimationNew> animationNew;
    bool IsDownDrag = false;
    // What the page keeps free at its bottom edge (the tab bar).
    float bottomInset = 0;

    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
    void LateUpdate() override;
};
