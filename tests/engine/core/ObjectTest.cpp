/*
 * Checks object lifecycle, lookup, hierarchy, templates, scenes, the main-thread queue and the
 * clock against a real App that is advanced by hand, one frame per Step. Probe components append
 * their callbacks as tagged strings to the list behind g_events, and the tests compare that list
 * with the expected order. ObjectTest points g_events at a vector of its own for each test, so a
 * Probe needs that fixture. Each test makes its App before any object. Work that the engine
 * defers, such as Start, Destroy and scene loads, shows only after the next Step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"

using namespace engine;

namespace {

// Components are created by AddComponent without arguments, so the list reaches them through this
// global. It is null outside an ObjectTest, and the Probe callbacks use it unchecked.
std::vector<std::string>* g_events = nullptr;

struct Probe : Component {
    // On an active object Awake and OnEnable have already run when AddComponent returns, so a tag
    // set on the result names only the later events.
    std::string tag = "p";
    void Awake() override { g_events->push_back(tag + ":Awake"); }
    void OnEnable() override { g_events->push_back(tag + ":OnEnable"); }
    void Start() override { g_events->push_back(tag + ":Start"); }
    void Update() override { g_events->push_back(tag + ":Update"); }
    void LateUpdate() override { g_events->push_back(tag + ":LateUpdate"); }
    void OnDisable() override { g_events->push_back(tag + ":OnDisable"); }
    void OnDestroy() override { g_events->push_back(tag + ":OnDestroy"); }
};

// Looks for its neighbour during Awake, so found is set only if the Probe is already on the object
// at that moment.
struct Finder : Component {
    Probe* found = nullptr;
    void Awake() override { found = GetComponent<Probe>(); }
};

class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override { g_events = &events; }
    // The App is a local of the test body and is gone by now, so callbacks fired while it is torn
    // down still find the list.
    void TearDown() override { g_events = nullptr; }
    std::vector<std::string> events;
};

}  // namespace

TEST_F(ObjectTest, LifecycleOrder) {
    App app;
    GameObject* go = GameObject::Create("a");
    go->AddComponent<Probe>();
    // Awake and OnEnable run inside AddComponent, while Start waits for the first frame.
    EXPECT_EQ(events, (std::vector<std::string>{"p:Awake", "p:OnEnable"}));
    app.Step();
    EXPECT_EQ(events, (std::vector<std::string>{"p:Awake", "p:OnEnable", "p:Start", "p:Update", "p:LateUpdate"}));
    events.clear();
    go->SetActive(false);
    // A frame spent inactive adds no events. Switching back on repeats OnEnable but not Awake.
    app.Step();
    go->SetActive(true);
    EXPECT_EQ(events, (std::vector<std::string>{"p:OnDisable", "p:OnEnable"}));
    events.clear();
    GameObject::Destroy(go);
    EXPECT_TRUE(go->IsAlive()) << "destroy is deferred to the end of the frame";
    app.Step();
    // The object still gets the whole frame before it goes. No second Start appears although it
    // was switched off and on since the first one.
    EXPECT_EQ(events, (std::vector<std::string>{"p:Update", "p:LateUpdate", "p:OnDisable", "p:OnDestroy"}));
}

TEST_F(ObjectTest, InactiveObjectWakesOnFirstActivationAndNeverUpdates) {
    App app;
    GameObject* parent = GameObject::Create("parent");
    // The child's own flag stays true, but it counts as active only when its parents are too. Its
    // Awake is held back until the parent is switched on.
    parent->SetActive(false);
    GameObject* child = GameObject::Create("child", parent);
    child->AddComponent<Probe>();
    app.Step();
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    parent->SetActive(true);
    app.Step();
    EXPECT_EQ(events, (std::vector<std::string>{"p:Awake", "p:OnEnable", "p:Start", "p:Update", "p:LateUpdate"}));
}

TEST_F(ObjectTest, WeakHandleReadsGoneAfterDestroy) {
    App app;
    GameObject* go = GameObject::Create("a");
    // Both handles are taken while the object lives. Destroying the object must clear the handle
    // to its component as well, not just the one to the object itself.
    Weak<GameObject> weakObject(go);
    Weak<Probe> weakProbe(go->AddComponent<Probe>());
    GameObject::DestroyImmediate(go);
    EXPECT_EQ(weakObject.Get(), nullptr);
    EXPECT_EQ(weakProbe.Get(), nullptr);
}

TEST_F(ObjectTest, FindByNameAndPathAndType) {
    App app;
    GameObject* canvas = GameObject::Create("Canvas");
    GameObject* page = GameObject::Create("Page", canvas);
    GameObject* button = GameObject::Create("LoginButton", page);
    button->AddComponent<Probe>();
    EXPECT_EQ(GameObject::Find("Canvas/Page/LoginButton"), button);
    EXPECT_EQ(GameObject::Find("LoginButton"), button);
    EXPECT_EQ(canvas->FindChild("Page/LoginButton"), button);
    EXPECT_EQ(button->Path(), "Canvas/Page/LoginButton");
    EXPECT_NE(GameObject::FindObjectOfType<Probe>(), nullptr);
    // Only the page is switched off. The button keeps its own flag, yet both Find and the default
    // type search must now skip it.
    page->SetActive(false);
    EXPECT_EQ(GameObject::Find("Canvas/Page/LoginButton"), nullptr) << "Find sees active objects only";
    EXPECT_EQ(canvas->FindChild("Page/LoginButton"), button) << "FindChild sees inactive ones too";
    EXPECT_EQ(GameObject::FindObjectOfType<Probe>(), nullptr);
    EXPECT_NE(GameObject::FindObjectOfType<Probe>(true), nullptr);
    // An active object of the same name behind the inactive one is found.
    GameObject* shown = GameObject::Create("Page", canvas);
    GameObject* shownButton = GameObject::Create("LoginButton", shown);
    EXPECT_EQ(GameObject::Find("Canvas/Page/LoginButton"), shownButton);
    EXPECT_EQ(GameObject::Find("Canvas/Page//LoginButton"), shownButton) << "an empty step is skipped";
}

TEST_F(ObjectTest, SiblingOrderAndReparenting) {
    App app;
    GameObject* root = GameObject::Create("root");
    GameObject* a = GameObject::Create("a", root);
    GameObject* b = GameObject::Create("b", root);
    GameObject* c = GameObject::Create("c", root);
    // The children go from a, b, c to c, a, b, and then to c, b, a once a moves last. Taking b out
    // leaves c and a under the root.
    c->SetAsFirstSibling();
    EXPECT_EQ(root->GetChild(0), c);
    a->SetAsLastSibling();
    EXPECT_EQ(root->GetChild(2), a);
    b->SetParent(a);
    EXPECT_EQ(b->parent(), a);
    EXPECT_EQ(root->childCount(), 2u);
    // b is already a child of a, so this would make each the parent of the other and cut both off
    // from the root. The old parent stays in place.
    a->SetParent(b);  // a cycle is refused
    EXPECT_EQ(a->parent(), root);
}

TEST_F(ObjectTest, TemplatesBuildWholeTreeBeforeAwake) {
    App app;
    Templates::Register("Assets/Row.prefab", [](GameObject& root) {
        // If Awake ran inside AddComponent here, as it does on a plain active object, Finder would
        // find nothing. The build function has to return before the components wake.
        root.AddComponent<Finder>();  // added before the Probe it looks for
        root.AddComponent<Probe>()->tag = "row";
        GameObject::Create("Label", &root);
    });
    GameObject* one = Templates::Instantiate("Assets/Row.prefab");
    ASSERT_NE(one, nullptr);
    // The name is the last part of the template path without its extension, so "Assets/Row.prefab"
    // gives "Row".
    EXPECT_EQ(one->name(), "Row");
    EXPECT_NE(one->GetComponent<Finder>()->found, nullptr);
    EXPECT_NE(one->FindChild("Label"), nullptr);
    GameObject* two = Templates::Instantiate(*one);
    EXPECT_EQ(two->name(), "Row(Clone)");
    EXPECT_NE(two->GetComponent<Probe>(), one->GetComponent<Probe>());
    EXPECT_EQ(Templates::Instantiate("Assets/Missing.prefab"), nullptr);
    // Templates are registered through static calls and not on this App, so they are cleared here
    // to keep later tests from seeing them.
    Templates::Clear();
}

TEST_F(ObjectTest, SingleAndAdditiveLoadsKeepAcrossLoadObjects) {
    App app;
    // The functions registered here build their scene's objects when it is loaded, and each load
    // below is followed by a Step before its objects are looked up.
    app.Scenes().Register("A", [](Scene&) { GameObject::Create("inA")->AddComponent<Probe>()->tag = "a"; });
    app.Scenes().Register("B", [](Scene&) { GameObject::Create("inB"); });
    app.Scenes().Register("Menu", [](Scene&) { GameObject::Create("inMenu"); });
    app.Scenes().LoadScene("A");
    app.Step();
    ASSERT_NE(GameObject::Find("inA"), nullptr);
    // Created while A is the active scene. Without DontDestroyOnLoad it would be expected to go
    // with A when B replaces it.
    GameObject* keep = GameObject::Create("keeper");
    GameObject::DontDestroyOnLoad(keep);
    app.Scenes().LoadScene("Menu", LoadSceneMode::Additive);
    app.Step();
    EXPECT_NE(GameObject::Find("inA"), nullptr);
    EXPECT_NE(GameObject::Find("inMenu"), nullptr);
    EXPECT_EQ(app.Scenes().GetActiveScene()->name(), "A") << "an additive load does not change the active scene";
    bool unloaded = false;
    app.Scenes().UnloadScene("Menu", [&] { unloaded = true; });
    app.Step();
    EXPECT_TRUE(unloaded);
    EXPECT_EQ(GameObject::Find("inMenu"), nullptr);
    events.clear();
    app.Scenes().LoadScene("B");
    app.Step();
    EXPECT_EQ(GameObject::Find("inA"), nullptr);
    EXPECT_NE(GameObject::Find("inB"), nullptr);
    EXPECT_EQ(GameObject::Find("keeper"), keep);
    ASSERT_GE(events.size(), 2u);
    // Only the last two events are compared, so the old scene's objects may or may not update once
    // more during the frame of the switch.
    EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()),
              (std::vector<std::string>{"a:OnDisable", "a:OnDestroy"}));
}

TEST(MainThreadQueue, WorkersPostAndTheLoopRunsInOrder) {
    App app;
    std::vector<int> order;
    std::thread worker([&] {
        // The worker only posts. The vector is filled by the loop during Step, so it needs no
        // lock.
        for (int i = 0; i < 100; ++i) app.Queue().Post([&order, i] { order.push_back(i); });
    });
    // Joining first makes the next check meaningful: all 100 jobs are queued by then, and still
    // none has run.
    worker.join();
    EXPECT_TRUE(order.empty());
    app.Step();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
}

TEST(AppClock, ScaledUnscaledAndFrameCount) {
    App app;
    app.Step(0.5f);
    // The new scale applies to later frames only. Scaled time is 0.5 + 0.5 * 0.5 = 0.75, while
    // unscaled time is 0.5 + 0.5 = 1.0.
    app.SetTimeScale(0.5f);
    app.Step(0.5f);
    EXPECT_EQ(app.time().frameCount, 2);
    EXPECT_DOUBLE_EQ(app.time().unscaledTime, 1.0);
    EXPECT_DOUBLE_EQ(app.time().time, 0.75);
    EXPECT_FLOAT_EQ(app.time().deltaTime, 0.25f);
    // The real-time clock follows the seconds passed to Step, not the wall clock, so the result
    // does not depend on how fast the test runs.
    EXPECT_DOUBLE_EQ(app.time().realtimeSinceStartup, 1.0);
}

namespace {
// A transform with a field of its own. Clone has to build the derived type and copy extra by hand,
// since CopyFrom is only asked for what the base knows.
struct WideTransform : engine::Transform {
    float extra = 0;
    std::unique_ptr<engine::Component> Clone() const override {
        auto t = std::make_unique<WideTransform>();
        t->CopyFrom(*this);
        t->extra = extra;
        return t;
    }
};
}  // namespace

TEST(Templates, CopyOfAnObjectKeepsItsKindOfTransform) {
    engine::App app;
    engine::GameObject* original = engine::GameObject::Create("row");
    original->ReplaceTransform<WideTransform>()->extra = 7;
    // Set after ReplaceTransform, so the position belongs to the new transform and has to reach
    // the copy through Clone.
    original->transform()->localPosition = {1, 2, 0};
    engine::GameObject* copy = engine::Templates::Instantiate(*original);
    auto* wide = dynamic_cast<WideTransform*>(copy->transform());
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->extra, 7);
    EXPECT_EQ(wide->localPosition, (engine::Vec3{1, 2, 0}));
    // The cloned transform must belong to the new object and not point back to the original.
    EXPECT_EQ(wide->gameObject(), copy);
}
