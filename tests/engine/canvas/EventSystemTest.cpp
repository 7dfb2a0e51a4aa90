/*
 * Checks how pointer and key input reaches objects: which graphic a point hits, which handler gets
 * the event, and in which frame a press is visible. Tests work at two levels, with UiDriver
 * tapping objects by path and ProcessPointerDown, Move and Up feeding exact screen points. Screen
 * points are written relative to (640, 360), the centre of the 1280 x 720 screen, where objects
 * sit by default. Recorder writes pointer events to a shared log, and the pollers note the frame
 * numbers in which input reads as pressed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CanvasFixture.h"
#include "engine/canvas/CanvasGroup.h"
#include "engine/canvas/Mask.h"

using namespace engine;

namespace {

class EventSystemTest : public canvas_test::CanvasFixture {};

// Records the pointer events its object receives.
class Recorder : public Component,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
public:
    // Set by the test after the component is added; events before that are dropped. Objects may
    // share one log, which then shows the order of events across them.
    std::vector<std::string>* log = nullptr;
    void Add(const std::string& what) {
        if (log) log->push_back(gameObject()->name() + ":" + what);
    }
    void OnPointerEnter(PointerEventData&) override { Add("enter"); }
    void OnPointerExit(PointerEventData&) override { Add("exit"); }
    void OnPointerDown(PointerEventData&) override { Add("down"); }
    void OnPointerUp(PointerEventData&) override { Add("up"); }
    void OnPointerClick(PointerEventData&) override { Add("click"); }
    void OnBeginDrag(PointerEventData&) override { Add("begin"); }
    void OnDrag(PointerEventData&) override { Add("drag"); }
    void OnEndDrag(PointerEventData&) override { Add("end"); }
};

TEST_F(EventSystemTest, RaycastOrdersHitsBySortingOrderThenDrawingOrder) {
    Image* first = ImageAt("First");
    Image* second = ImageAt("Second");
    GameObject* overlayObject = GameObject::Create("Overlay");
    auto* overlay = overlayObject->AddComponent<Canvas>();
    overlayObject->AddComponent<GraphicRaycaster>();
    overlay->set_sortingOrder(5);
    Image* top = ImageAt("OnOverlay", overlayObject);
    // A nested canvas that sorts below everything, although it is drawn
    // later in its parent's hierarchy.
    GameObject* nested = Rect("Nested")->gameObject();
    // This canvas gets no GraphicRaycaster of its own, yet its graphic is still expected among the
    // hits.
    auto* nestedCanvas = nested->AddComponent<Canvas>();
    nestedCanvas->set_overrideSorting(true);
    nestedCanvas->set_sortingOrder(-1);
    Image* below = ImageAt("Below", nested);

    std::vector<RaycastResult> hits;
    EventSystem::current()->RaycastAll({640, 360}, hits);
    // All four images cover the screen centre. Sorting order decides first (5, then the fixture's
    // canvas, then -1); within one canvas the image drawn later comes first.
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(hits[0].graphic, top);
    EXPECT_EQ(hits[1].graphic, second);
    EXPECT_EQ(hits[2].graphic, first);
    EXPECT_EQ(hits[3].graphic, below);

    // Points outside a graphic's rectangle do not hit it.
    EventSystem::current()->RaycastAll({640 + 51, 360}, hits);
    // The images are 100 wide and reach 50 px to the right of the centre, so 51 misses them. An
    // empty list also shows that RaycastAll replaces the earlier hits.
    EXPECT_TRUE(hits.empty());
}

TEST_F(EventSystemTest, ClickGoesToTheTopmostInteractableControl) {
    int back = 0, front = 0;
    ButtonAt("Back")->onClick.AddListener([&] { ++back; });
    // Shifted by 30, it spans x from 620 to 720 and so covers 640, the centre of the back button.
    Button* frontButton = ButtonAt("Front", nullptr, {30, 0});
    frontButton->onClick.AddListener([&] { ++front; });
    UiDriver ui;

    EXPECT_TRUE(ui.Tap("Canvas/Front"));
    EXPECT_EQ(front, 1);
    // The back button's centre is covered by the front one.
    EXPECT_FALSE(ui.Tap("Canvas/Back"));
    // Tap aims at the named object's centre and reports false when the click lands elsewhere. Here
    // the front button got it, which is why its count rises to 2.
    EXPECT_EQ(back, 0);
    EXPECT_EQ(front, 2);

    // A non-interactable front button still catches the press.
    frontButton->set_interactable(false);
    EXPECT_FALSE(ui.Tap("Canvas/Front"));
    EXPECT_EQ(front, 2);
    EXPECT_EQ(back, 0);

    // Without a raycast target it lets the press through.
    frontButton->GetComponent<Image>()->raycastTarget = false;
    EXPECT_TRUE(ui.Tap("Canvas/Back"));
    EXPECT_EQ(back, 1);
}

TEST_F(EventSystemTest, ClickOnAChildBubblesToTheButton) {
    int clicks = 0;
    Button* button = ButtonAt("Login", nullptr, {}, {200, 80});
    button->onClick.AddListener([&] { ++clicks; });
    auto* label = Rect("Label", button->gameObject(), {}, {180, 60})->gameObject()->AddComponent<Text>();
    label->set_text("Log in");
    UiDriver ui;
    // The label covers the button's centre, so this tap hits the label as well. It still counts as
    // a click on the button, because the click goes up to the nearest handler.
    EXPECT_TRUE(ui.Tap("Canvas/Login"));
    EXPECT_TRUE(ui.Tap("Canvas/Login/Label"));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(EventSystem::current()->lastClickHandler(), button->gameObject());
}

TEST_F(EventSystemTest, CanvasGroupBlocksRaycastsAndInteraction) {
    int clicks = 0;
    GameObject* panel = Rect("Panel", nullptr, {}, {400, 400})->gameObject();
    auto* group = panel->AddComponent<CanvasGroup>();
    ButtonAt("Ok", panel)->onClick.AddListener([&] { ++clicks; });
    int behind = 0;
    // Drawn first, so below the panel's button.
    Button* back = ButtonAt("Behind");
    // Siblings are drawn in order and the new button was added last, so without this it would lie
    // over the panel.
    back->gameObject()->SetAsFirstSibling();
    back->onClick.AddListener([&] { ++behind; });
    UiDriver ui;

    // Interactable and blocksRaycasts are separate: with the first one off the button ignores the
    // click but still stops it from reaching what lies behind.
    group->interactable = false;
    EXPECT_FALSE(ui.Tap("Canvas/Panel/Ok"));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(behind, 0);  // still blocked by the panel's button

    group->interactable = true;
    group->blocksRaycasts = false;
    EXPECT_FALSE(ui.Tap("Canvas/Panel/Ok"));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(behind, 1);  // the press went through to what is behind

    // A nested group that ignores its parents takes hits again.
    GameObject* inner = Rect("Inner", panel, {}, {100, 100})->gameObject();
    auto* innerGroup = inner->AddComponent<CanvasGroup>();
    // Without this the inner button would inherit the panel's blocksRaycasts = false and the press
    // would go through it too.
    innerGroup->ignoreParentGroups = true;
    int innerClicks = 0;
    ButtonAt("InnerOk", inner)->onClick.AddListener([&] { ++innerClicks; });
    EXPECT_TRUE(ui.Tap("Canvas/Panel/Inner/InnerOk"));
    EXPECT_EQ(innerClicks, 1);
}

TEST_F(EventSystemTest, MasksKeepPointsOutsideThemFromTheirChildren) {
    GameObject* view = Rect("View", nullptr, {}, {100, 100})->gameObject();
    view->AddComponent<RectMask2D>();
    int clicks = 0;
    // Half inside the view, half outside.
    ButtonAt("Item", view, {75, 0}, {100, 100})->onClick.AddListener([&] { ++clicks; });
    EventSystem& es = *EventSystem::current();
    // The view spans 590 to 690 and the item 665 to 765. Point 740 is on the item but outside the
    // mask, while 680 below is inside both. Raw pointer calls are used because the item's centre,
    // 715, is itself masked.
    es.ProcessPointerDown({640 + 100, 360});
    es.ProcessPointerUp({640 + 100, 360});
    EXPECT_EQ(clicks, 0);
    es.ProcessPointerDown({640 + 40, 360});
    es.ProcessPointerUp({640 + 40, 360});
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, PointerEventSequenceForTapsAndDrags) {
    std::vector<std::string> log;
    Image* a = ImageAt("A", nullptr, {-100, 0});
    a->gameObject()->AddComponent<Recorder>()->log = &log;
    Image* b = ImageAt("B", nullptr, {100, 0});
    b->gameObject()->AddComponent<Recorder>()->log = &log;
    EventSystem& es = *EventSystem::current();

    es.ProcessPointerDown({540, 360});
    es.ProcessPointerUp({540, 360});
    // The click comes after the release, and it needs press and release on the same object.
    EXPECT_EQ(log, (std::vector<std::string>{"A:enter", "A:down", "A:up", "A:click"}));
    log.clear();

    // A drag that leaves A: no click, enter/exit follow the pointer, the drag
    // stays with A.
    es.ProcessPointerDown({540, 360});
    es.ProcessPointerMove({545, 360});  // below the 10 px threshold
    es.ProcessPointerMove({740, 360});
    es.ProcessPointerUp({740, 360});
    // There is no second "A:enter", because the pointer was still over A after the tap. The 200 px
    // move passes the threshold and raises begin and drag together, after the enter and exit
    // events. On release, "up" precedes "end", both sent to A although the pointer is over B.
    EXPECT_EQ(log, (std::vector<std::string>{"A:down", "A:exit", "B:enter", "A:begin", "A:drag", "A:up", "A:end"}));
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(EventSystemTest, DestroyedObjectsAreNotSentEvents) {
    Button* button = ButtonAt("Gone");
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    EventSystem& es = *EventSystem::current();
    es.ProcessPointerDown({640, 360});
    // Destroyed between press and release, so the event system still remembers it as pressed and
    // has to notice that it is gone.
    GameObject::DestroyImmediate(button->gameObject());
    es.ProcessPointerUp({640, 360});
    EXPECT_EQ(clicks, 0);
    UiDriver ui;
    EXPECT_FALSE(ui.Tap("Canvas/Gone"));
}

TEST_F(EventSystemTest, ButtonBroadcastFollowsEveryClick) {
    std::vector<std::string> seen;
    // The broadcast is shared by all buttons in the process, so this listener is told of buttons
    // created later as well.
    auto id = Button::broadcast().AddListener([&](Button& b, ButtonEventType type) {
        // Other event types arrive through the same channel and are left out.
        if (type == ButtonEventType::Click) seen.push_back(b.gameObject()->name());
    });
    std::vector<std::string> order;
    Button* ok = ButtonAt("Ok", nullptr, {-200, 0});
    ok->onClick.AddListener([&] { order.push_back("own listener"); });
    Button::broadcast().AddListener([&](Button&, ButtonEventType type) {
        if (type == ButtonEventType::Click) order.push_back("broadcast");
    });
    Button* off = ButtonAt("Off", nullptr, {200, 0});
    off->set_interactable(false);
    UiDriver ui;
    ui.Tap("Canvas/Ok");
    ui.Tap("Canvas/Off");
    EXPECT_EQ(seen, std::vector<std::string>{"Ok"});
    // The button's own listeners run before the broadcast, so a broadcast listener sees the state
    // they left behind.
    EXPECT_EQ(order, (std::vector<std::string>{"own listener", "broadcast"}));
    // The listeners hold references to this test's local lists. Left registered, they would write
    // to dead memory on the next button click in another test.
    Button::broadcast().RemoveAllListeners();
    (void)id;
}

// Notes each frame in which its key reads as down.
class KeyPoller : public Component {
public:
    KeyCode key = KeyCode::Q;
    std::vector<int64_t> frames;
    void Update() override {
        if (Input::GetKeyDown(key)) frames.push_back(App::Current()->time().frameCount);
    }
};

TEST_F(EventSystemTest, KeyDownsCountForOneFrame) {
    // The poller's Update runs inside the frame, so it sees what game code would see.
    auto* poller = GameObject::Create("Poller")->AddComponent<KeyPoller>();
    app->Step();
    // Frames are counted from here: the four steps below are before + 1 to before + 4.
    const int64_t before = app->time().frameCount;
    UiDriver ui;
    // Between frames (a test's driver): the next frame sees it, once.
    ui.Key(KeyCode::Q);
    ui.Key(KeyCode::W);
    app->Step();
    app->Step();
    // The second step adds nothing, so a key reported between frames lasts for exactly one frame.
    EXPECT_EQ(poller->frames, std::vector<int64_t>{before + 1});
    // Inside a frame (the window reports its keys from a begin hook): that
    // frame sees it.
    bool press = true;
    app->beginFrameHooks.push_back([&] {
        // The hook runs at the start of each frame; the flag limits it to one key press, so the
        // fourth step has nothing to see.
        if (press) Input::RecordKeyDown(KeyCode::Q);
        press = false;
    });
    app->Step();
    app->Step();
    // The press recorded at the start of frame before + 3 is visible in that same frame and not
    // one later.
    EXPECT_EQ(poller->frames, (std::vector<int64_t>{before + 1, before + 3}));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::W));
}

// Notes each frame in which the primary button reads as pressed.
class PressPoller : public Component {
public:
    std::vector<int64_t> frames;
    void Update() override {
        if (Input::GetMouseButtonDown(0)) frames.push_back(App::Current()->time().frameCount);
    }
};

// Held and newly pressed are different states: GetMouseButton stays true while the button is down,
// whereas GetMouseButtonDown is true just in the first frame after the press.
TEST_F(EventSystemTest, AButtonPressCountsForOneFrameWhileHeld) {
    auto* poller = GameObject::Create("Poller")->AddComponent<PressPoller>();
    EventSystem& es = *EventSystem::current();
    app->Step();
    const int64_t before = app->time().frameCount;
    // No object lies at this point; the button state is recorded whether or not something is hit.
    es.ProcessPointerDown({100, 100});
    app->Step();
    app->Step();  // still held: no second press
    EXPECT_TRUE(Input::GetMouseButton(0));
    es.ProcessPointerUp({100, 100});
    app->Step();
    es.ProcessPointerDown({100, 100});
    app->Step();
    // The steps after the first press are before + 1 (pressed), + 2 (held), + 3 (released) and + 4
    // (pressed again), so a release is needed before a new press counts.
    EXPECT_EQ(poller->frames, (std::vector<int64_t>{before + 1, before + 4}));
    EXPECT_FALSE(Input::GetMouseButtonDown(1));
    es.ProcessPointerUp({100, 100});
}

// Needs no fixture, as the mapping is a static function of the character. Upper and lower case
// give the same key. The characters '@' and '[' stand right before 'A' and right after 'Z' in
// ASCII, so they catch a range that is off by one.
TEST(InputKeys, LettersAndDigitsMapToTheirKeys) {
    struct Case { char c; KeyCode key; };
    for (const Case& c : {Case{'a', KeyCode::A}, Case{'Q', KeyCode::Q}, Case{'z', KeyCode::Z}, Case{'0', KeyCode::Alpha0},
                          Case{'9', KeyCode::Alpha9}, Case{' ', KeyCode::None}, Case{'@', KeyCode::None},
                          Case{'[', KeyCode::None}})
        EXPECT_EQ(Input::KeyForChar(c.c), c.key) << c.c;
}

}  // namespace
