/*
 * Drives the countdown ring, the jump from a course card to its details, the scroll-end event, the
 * ellipsis text and the texture resize without drawing anything. The fixture supplies an App and a
 * canvas to hang widgets on. The tests then move time forward by hand or invoke events directly,
 * so delays and call order are exact. Results are read back from the widgets and from the static
 * CourseBPM fields. Those statics outlive a test, so a test that depends on a clean value clears
 * it first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Utf8.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/Canvas.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/ScrollRect.h"
#include "engine/canvas/Text.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "services/analytics/CourseBPM.h"
#include "shell/GameEntry.h"
#include "ui/coursewidgets/CourseWidgets.h"

namespace {

class CourseWidgetsTest : public ::testing::Test {
protected:
    CourseWidgetsTest() {
        engine::Screen::Reset();
        app = std::make_unique<engine::App>();
        canvasObject = engine::GameObject::Create("Canvas");
        canvasObject->AddComponent<engine::Canvas>();
        engine::EnsureRectTransform(canvasObject);
    }
    // The hooks are static and hold lambdas that capture locals of the test body by reference.
    // Those locals are gone once the test ends, so a hook left set would read dead stack memory in
    // a later test. The kept message is emptied too, before the App goes away.
    ~CourseWidgetsTest() override {
        ButtonJumpUtility::CourseOfCard = nullptr;
        ButtonJumpUtility::RequestCourseDetails = nullptr;
        ButtonJumpUtility::msgBtn = {};
        GameEntry::LocalTextSource = nullptr;
        app.reset();
        engine::Screen::Reset();
    }
    engine::GameObject* Object(const std::string& name, engine::Vec2 size = {100, 100}) {
        engine::GameObject* go = engine::GameObject::Create(name, canvasObject);
        engine::EnsureRectTransform(go)->set_sizeDelta(size);
        return go;
    }

    std::unique_ptr<engine::App> app;
    engine::GameObject* canvasObject = nullptr;
};

}  // namespace

TEST_F(CourseWidgetsTest, CountdownRingCountsDownAndCallsBackOnce) {
    engine::GameObject* ring = Object("Ring");
    auto* bar = ring->AddComponent<CircularProgressBar>();
    bar->ImageBar = Object("Bar")->AddComponent<engine::Image>();
    bar->NumberText = Object("Number")->AddComponent<engine::Text>();
    // Starts inactive, so the check after Show proves that Show itself activates the object.
    ring->SetActive(false);
    int calls = 0;
    bar->Show(5, [&] { ++calls; });
    EXPECT_TRUE(ring->activeSelf());

    std::vector<std::string> numbers;
    // Static state: a reason left by another test would satisfy the check in the loop below.
    CourseBPM::failReason.clear();
    // The loop outlasts the 5 s countdown, which leaves time for a second, unwanted callback to be
    // counted.
    for (int frame = 0; frame < 400; ++frame) {  // 6.7 s at 60 frames a second
        app->Step(1.0f / 60);
        const std::string n = bar->NumberText->text();
        // Stores a number when it differs from the last one, so the list holds the sequence of
        // changes. A skipped or repeated second would show up in the comparison below.
        if (numbers.empty() || numbers.back() != n) numbers.push_back(n);
        // The window between "0" appearing and the callback: the fail reason has to be set by
        // then, because the callback may read it.
        if (calls == 0 && n == "0") {
            EXPECT_EQ(CourseBPM::failReason, CircularProgressBar::kCalibrationFailReason);
        }
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(ring->activeSelf());
    EXPECT_FALSE(CourseBPM::ifSuccess);
    EXPECT_FLOAT_EQ(CourseBPM::calibrateTime, 4);
    EXPECT_GT(bar->ImageBar->fillAmount(), 0.9f);
}

// A hidden ring must drop its countdown, not pause it. No image or text is assigned here, so the
// ring also has to run with both pointers null.
TEST_F(CourseWidgetsTest, HiddenRingNeverCallsBack) {
    engine::GameObject* ring = Object("Ring");
    auto* bar = ring->AddComponent<CircularProgressBar>();
    int calls = 0;
    bar->Show(2, [&] { ++calls; });
    app->RunFor(1.0, 1.0f / 60);
    bar->Hide();
    EXPECT_FLOAT_EQ(bar->_currentTime, -1);
    ring->SetActive(true);  // even if something shows the object again
    // About 1 s of the 2 s was left at Hide, so 3 more seconds would finish a countdown that had
    // merely been paused.
    app->RunFor(3.0, 1.0f / 60);
    EXPECT_EQ(calls, 0);
}

TEST_F(CourseWidgetsTest, CourseCardClickSendsTheCardsAnalytics) {
    engine::GameObject* cardObject = Object("CourseToShow");
    auto* button = cardObject->AddComponent<engine::Button>();
    backend::CourseToShowInfo card;
    card.courseName = "Core";
    card.courseUuid = "c-1";
    card.courseShowLabels = {"Yoga"};
    // Stands in for the card lookup: the one known object gives a pointer to the local card, other
    // objects give null.
    ButtonJumpUtility::CourseOfCard = [&](engine::GameObject* go) { return go == cardObject ? &card : nullptr; };
    std::vector<std::string> asked;
    // Answers inside the call, so the CourseBPM fields are already filled when GoToCourseDetial
    // returns and can be checked without stepping the App.
    ButtonJumpUtility::RequestCourseDetails = [&](const std::string& uuid, auto ok) {
        asked.push_back(uuid);
        backend::CourseDetailsResponseData reply;
        reply.data.courseInfo.totalDuration = 2.5f;
        ok(reply);
    };

    // Same button on the same card, but a different name: the name alone has to keep the request
    // from being sent.
    engine::UIButtonMessage other;
    other.ButtonName = "Back";
    other.Button = button;
    ButtonJumpUtility::GoToCourseDetial(other, nullptr);
    EXPECT_TRUE(asked.empty());

    engine::UIButtonMessage msg;
    msg.ButtonName = "CourseToShow";
    msg.Button = button;
    CourseBPM::courseType.clear();
    ButtonJumpUtility::GoToCourseDetial(msg, nullptr);
    EXPECT_EQ(asked, (std::vector<std::string>{"c-1"}));
    EXPECT_EQ(ButtonJumpUtility::msgBtn.ButtonName, "CourseToShow");
    EXPECT_EQ(CourseBPM::courseName, "Core");
    EXPECT_EQ(CourseBPM::courseId, "c-1");
    EXPECT_EQ(CourseBPM::courseType, "Yoga");
    // The test sets no difficulty on the card, and the text "null" is expected in its place.
    EXPECT_EQ(CourseBPM::courseDifficulty, "null");
    EXPECT_EQ(CourseBPM::entranceFirst, "0");
    EXPECT_EQ(CourseBPM::courseEquipment, "1");
    // The reply's 2.5 is multiplied by 60: 2.5 * 60 = 150.
    EXPECT_FLOAT_EQ(CourseBPM::courseTime, 150);
}

// The event is one-shot: raising it disarms the trigger until SetCanTriggerEnd is called again,
// and arming takes effect after a short delay. The second component of the invoked value is the
// vertical scroll position, with 0 at the end of the list.
TEST_F(CourseWidgetsTest, TwoDragsToTheEndBeforeThePageArrivesRaiseOneEvent) {
    engine::GameObject* listObject = Object("List");
    auto* scroll = listObject->AddComponent<engine::ScrollRect>();
    auto* end = listObject->AddComponent<DragEnd>();
    int raised = 0;
    end->OnDragToEnd.AddListener([&] { ++raised; });
    app->Step();
    scroll->onValueChanged.Invoke({0, 0.05f});
    EXPECT_EQ(raised, 0);  // not armed yet

    end->SetCanTriggerEnd();
    scroll->onValueChanged.Invoke({0, 0.05f});
    EXPECT_EQ(raised, 0);  // arms only 0.01 s later
    app->Step(0.02f);
    scroll->onValueChanged.Invoke({0, 0.5f});
    EXPECT_EQ(raised, 0);  // above the end
    // Both positions lie within the end zone. The first raises the event and disarms it, so the
    // second leaves the count at 1.
    scroll->onValueChanged.Invoke({0, 0.05f});
    scroll->onValueChanged.Invoke({0, 0.0f});
    EXPECT_EQ(raised, 1);

    end->SetCanTriggerEnd();  // the page arrived
    // Arming again has the same 0.01 s delay, so a step of 0.02 s is needed before the next drag
    // counts.
    app->Step(0.02f);
    scroll->onValueChanged.Invoke({0, 0.02f});
    EXPECT_EQ(raised, 2);
}

TEST_F(CourseWidgetsTest, EllipsisTextEndsWithSeeMoreAndNeverGoesNegative) {
    // Maps the one key to a short ending and returns other keys unchanged, so the expected strings
    // don't depend on real translations.
    GameEntry::LocalTextSource = [](const std::string& key) { return key == "see more" ? std::string("more") : key; };
    const std::string ideographicSpace = "\xE3\x80\x80";
    std::string padding;
    for (int i = 0; i < TextSL::kPaddingSpaces; ++i) padding += ideographicSpace;

    auto* big = Object("Big", {4000, 4000})->AddComponent<engine::Text>();
    // Tab and newline each become one space. The box is large enough for the text, the ellipsis
    // and the whole padding, so nothing is cut and "more" is not appended.
    TextSL::SetTextWithEllipsis(big, "a\tb\nc");
    EXPECT_EQ(big->text(), "a b c\xE2\x80\xA6" + padding);

    auto* narrow = Object("Narrow", {200, 40})->AddComponent<engine::Text>();
    const std::string longText(400, 'x');
    TextSL::SetTextWithEllipsis(narrow, longText);
    const std::string& cut = narrow->text();
    ASSERT_GE(cut.size(), 4u);
    // Seven bytes: three for the ellipsis in UTF-8 and four for "more".
    EXPECT_EQ(cut.substr(cut.size() - 7), "\xE2\x80\xA6more");
    EXPECT_LT(cut.size(), longText.size());

    // A short description in a box of a few lines: the padding blanks wrap
    // onto lines below the box, so "see more" closes the visible text.
    auto* description = Object("Description", {600, 100})->AddComponent<engine::Text>();
    description->set_fontSize(24);
    TextSL::SetTextWithEllipsis(description, "A short course.");
    const std::string& shown = description->text();
    // rfind with position 0 is a prefix test: the whole description survives, followed by the
    // ellipsis and at least one blank.
    EXPECT_EQ(shown.rfind("A short course.\xE2\x80\xA6\xE3\x80\x80", 0), 0u) << shown;
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown.substr(shown.size() - 4), "more");
    // Shorter than the text with full padding although "more" adds four bytes, so blanks were
    // removed to make room for the ending.
    EXPECT_LT(shown.size(), std::string("A short course.\xE2\x80\xA6").size() + padding.size());
    // Counts code points, not bytes, because the ellipsis and the blanks take three bytes each.
    // One character of slack is allowed.
    EXPECT_GE(description->VisibleCharacterCount(), static_cast<int>(engine::CodePointCount(shown)) - 1)
        << "the ending is on a visible line";

    // A box that holds less than "see more" itself.
    auto* tiny = Object("Tiny", {4, 4})->AddComponent<engine::Text>();
    TextSL::SetTextWithEllipsis(tiny, longText);
    // Cutting stops once no source character is left, and the ending is still written even though
    // it doesn't fit.
    EXPECT_EQ(tiny->text(), "\xE2\x80\xA6more");
}

// The left half of the source has red 200 and the right half 0. Each target pixel covers a uniform
// 2 by 2 block, so the expected values are exact.
TEST_F(CourseWidgetsTest, ResizeScalesIntoTheTargetAndRefusesATooSmallOne) {
    engine::Texture source(4, 2, "camera");
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) source.SetPixel(x, y, {static_cast<std::uint8_t>(x < 2 ? 200 : 0), 0, 0, 255});
    engine::Texture target(2, 1);
    ResizeTool::Resize(source, target, 2, 1);
    EXPECT_EQ(target.GetPixel(0, 0).r, 200);
    EXPECT_EQ(target.GetPixel(1, 0).r, 0);
    EXPECT_EQ(target.GetPixel(1, 0).a, 255);

    engine::Texture small(1, 1);
    // Has to exist before the call so that it can record the message.
    engine::LogCapture log;
    ResizeTool::Resize(source, small, 2, 1);
    // The target is narrower than the requested 2 by 1, so its pixel stays untouched with alpha 0.
    // The logged message names the source texture, not the target.
    EXPECT_EQ(small.GetPixel(0, 0).a, 0);
    EXPECT_TRUE(log.Contains("Read/Write is not enabled on texture camera"));
}
