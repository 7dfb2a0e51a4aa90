/*
 * Checks how a course card is filled from a record and what a tap on its heart toggle sets off.
 * The toggle flips at once and a request goes out; when the server accepts, OnCollectEvent brings
 * other cards of the same course into line, and switching on is reported to analytics. A refusal
 * turns the toggle back. The tests find hearts by path on the fixture's canvas, then wait for the
 * event, the analytics call or the end of the pending state.
 */
#include <gtest/gtest.h>

#include "engine/canvas/Toggle.h"
#include "shell/SharedEvents.h"
#include "training/course/CourseToShowItemUI.h"
#include "ui/coursewidgets/CourseWidgets.h"
#include "training/course/CourseFixture.h"

namespace {

class CourseCardTest : public course_test::CourseFixture {
protected:
    void RegisterTemplates() override { RegisterCourseCardTemplates(); }

    // A card from the list template placed on the test canvas as `name`.
    CourseToShowItemUI* Place(const std::string& name, const backend::CourseToShowInfo& info, float x = 0) {
        // The name becomes part of the path HeartOf builds, so cards alive at the same time need
        // different names. Use x, or move the card afterwards, to keep one card from covering
        // another's heart.
        auto* go = engine::Templates::Instantiate(FitnessPrefabName::CourseToShowItem, canvas);
        go->set_name(name);
        go->GetComponent<engine::RectTransform>()->set_anchoredPosition({x, 0});
        auto* card = go->GetComponent<CourseToShowItemUI>();
        card->SetCourseToShowInfo(info);
        h.Step();
        return card;
    }
    // Follows the node names inside the card template; renaming one there makes the taps miss.
    static std::string HeartOf(const std::string& name) { return "Canvas/" + name + "/CourseToShow/Cover/Collect"; }
    static bool IsOn(CourseToShowItemUI* card) { return card->_collect->isOn(); }

    engine::UiDriver ui;
};

}  // namespace

TEST_F(CourseCardTest, FillsNameCoachJoinedLabelsAndTheBadge) {
    struct Case {
        std::vector<std::string> labels;
        std::string custom, joined;
    };
    // No label gives an empty text, one label stands alone, and three are joined by a middle dot.
    // The custom label varies separately, and its badge is active only when that text is not
    // empty.
    for (const Case& c : {Case{{}, "", ""}, Case{{"Cardio"}, "Hot", "Cardio"},
                          Case{{"Full body", "Cardio", "Beginner"}, "", "Full body·Cardio·Beginner"}}) {
        SCOPED_TRACE(c.joined);
        backend::CourseToShowInfo info;
        info.courseUuid = "course-sample";
        info.courseName = "Sample Moves";
        info.teacherNickName = "Coach Lin";
        info.courseShowLabels = c.labels;
        info.operationCustomLabel = c.custom;
        // Switches the heart on through the fill and not through a tap, which is what the check
        // for no requests at the end relies on.
        info.isCollect = true;
        auto* card = Place("Card", info);
        EXPECT_EQ(card->_coursetName->text(), "Sample Moves");
        EXPECT_EQ(card->_teacherNickName->text(), "Coach Lin");
        EXPECT_EQ(card->_courseLables->text(), c.joined);
        EXPECT_EQ(card->_customLabelObject->activeSelf(), !c.custom.empty());
        if (!c.custom.empty()) {
            EXPECT_EQ(card->_customLabelText->text(), c.custom);
        }
        EXPECT_TRUE(IsOn(card));
        // Each turn uses the name "Card" again, so the old card leaves the canvas before the next
        // one is placed.
        card->gameObject()->SetParent(nullptr);
        engine::GameObject::Destroy(card->gameObject());
        h.Step();
    }
    EXPECT_TRUE(RequestsTo("putCourseCollect").empty()) << "a fill sends nothing";
}

TEST_F(CourseCardTest, SwitchingOnSendsTheToggleAndCollectAnalyticsByLabelCount) {
    struct Case {
        std::string course;
        std::vector<std::string> labels;
        std::string difficulty, type;
    };
    // The first label is reported as the type and the second as the difficulty: {"Arms",
    // "Strength"} gives type "Arms" and difficulty "Strength". A label that is absent is sent as
    // the text "null".
    const std::vector<Case> cases = {{"course-sample", {}, "null", "null"},
                                     {"course-hiit", {"Cardio"}, "null", "Cardio"},
                                     {"course-arms", {"Arms", "Strength"}, "Strength", "Arms"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.course);
        auto info = CardOf(c.course);
        // The tap has to switch the heart on; from a collected course it would switch off and
        // report nothing.
        ASSERT_FALSE(info.isCollect);
        // Changes only this local record, so the label count can be chosen freely whatever the
        // server lists for the course.
        info.courseShowLabels = c.labels;
        Place(c.course, info);
        size_t before = RequestsTo("putCourseCollect").size();
        ASSERT_TRUE(ui.Tap(HeartOf(c.course)));
        // The pointer difference is the index of the case, as c refers into the vector. Calls add
        // up over the turns: the second case has index 1 and waits for 2.
        Wait([&] { return Tracks("course_collect").size() == static_cast<size_t>(&c - &cases[0] + 1); });
        EXPECT_EQ(RequestsTo("putCourseCollect").size(), before + 1);
        auto event = Tracks("course_collect").back();
        EXPECT_EQ(Prop(event, "course_id"), c.course);
        EXPECT_EQ(Prop(event, "course_name"), info.courseName);
        EXPECT_EQ(Prop(event, "course_difficulty"), c.difficulty);
        EXPECT_EQ(Prop(event, "course_type"), c.type);
        EXPECT_EQ(Prop(event, "entrance_first"), "0");
        EXPECT_EQ(Prop(event, "course_equipment"), "1");
    }
    // The server's duration in minutes, as seconds (Arm Sculpt: 12 min).
    EXPECT_EQ(Prop(Tracks("course_collect").back(), "course_time"), "720");
    EXPECT_TRUE(CardOf("course-arms").isCollect) << "the server took the change";
}

TEST_F(CourseCardTest, OtherCardsOfTheCourseFollowWithoutARequestAndOffSendsNoAnalytics) {
    auto info = CardOf("course-core");
    // Two cards of one course stand side by side, and a third of another course is moved out of
    // their way to show that it does not follow.
    auto* first = Place("First", info, -260);
    auto* second = Place("Second", info, 260);
    auto* other = Place("Other", CardOf("course-legs"), 0);
    other->transform()->set_position({0, -600, 0});
    std::vector<bool> heard;
    h.Event()->Subscribe(OnCollectEvent::EventId(), fw::EventHandler(&heard, [&](const void*, fw::GameEventArgs& e) {
                             heard.push_back(static_cast<OnCollectEvent&>(e).CollectState);
                         }));

    ASSERT_TRUE(ui.Tap(HeartOf("First")));
    // Read before any Wait, while the answer is still awaited.
    EXPECT_TRUE(first->collectPending());
    EXPECT_FALSE(ui.Tap(HeartOf("First"))) << "no second flip while the first is out";
    Wait([&] { return heard.size() == 1; });
    EXPECT_TRUE(IsOn(second));
    EXPECT_FALSE(IsOn(other));
    Wait([&] { return Tracks("course_collect").size() == 1; });

    ASSERT_TRUE(ui.Tap(HeartOf("Second")));
    Wait([&] { return heard.size() == 2; });
    // Gives a request from a follower the chance to appear before the requests are counted.
    Settle();
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    // Following works both ways: the first tap moved Second, and this one moved First.
    EXPECT_FALSE(IsOn(first));
    EXPECT_EQ(RequestsTo("putCourseCollect").size(), 2u) << "followers send nothing";
    EXPECT_EQ(Tracks("course_collect").size(), 1u) << "switching off is not reported";
    EXPECT_FALSE(CardOf("course-core").isCollect);
}

TEST_F(CourseCardTest, ARefillShowsTheRecordsOldStateAndARefusedChangeGoesBack) {
    auto info = CardOf("course-yoga");
    auto* card = Place("Card", info);
    ASSERT_TRUE(ui.Tap(HeartOf("Card")));
    Wait([&] { return Tracks("course_collect").size() == 1; });
    EXPECT_TRUE(IsOn(card));
    // Fills the card again from its stored record. The tap changed the toggle and the server but
    // not that record, so the heart goes off although the course is collected.
    card->ShowInfo();
    EXPECT_FALSE(IsOn(card)) << "the record still says what the list fetched";

    backend::CourseToShowInfo unknown = info;
    // The server does not know this course and refuses the change. The copy keeps isCollect false,
    // so the tap is again a switch to on.
    unknown.courseUuid = "course-gone";
    auto* refused = Place("Refused", unknown, 0);
    refused->transform()->set_position({0, -600, 0});
    auto* follower = Place("Follower", unknown, 0);
    follower->transform()->set_position({0, 600, 0});
    int heard = 0;
    h.Event()->Subscribe(OnCollectEvent::EventId(),
                         fw::EventHandler(&heard, [&](const void*, fw::GameEventArgs&) { ++heard; }));
    ASSERT_TRUE(ui.Tap(HeartOf("Refused")));
    EXPECT_TRUE(IsOn(refused));
    // A refusal sends neither event nor analytics, so the end of the pending state is the thing to
    // wait for.
    Wait([&] { return !refused->collectPending(); });
    Settle();
    EXPECT_FALSE(IsOn(refused)) << "the toggle shows what the server kept";
    EXPECT_FALSE(IsOn(follower));
    EXPECT_EQ(heard, 0);
    EXPECT_TRUE(refused->_collect->interactable());
    EXPECT_EQ(Tracks("course_collect").size(), 1u) << "nothing for the refused change";
}

TEST_F(CourseCardTest, TheCardButtonLeadsButtonJumpUtilityToTheCardsRecord) {
    auto info = CardOf("course-sample");
    auto* card = Place("Card", info);
    auto* button = engine::GameObject::Find("Canvas/Card/CourseToShow");
    ASSERT_NE(button, nullptr);
    const auto* record = ButtonJumpUtility::CourseOfCard(button);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->courseUuid, "course-sample");
    // Clones a card that is already filled. Filling the clone must leave the original's text
    // alone, which shows that the copy is bound to its own nodes.
    auto* copy = engine::Templates::Instantiate(*card->gameObject(), canvas);
    auto* cloned = copy->GetComponent<CourseToShowItemUI>();
    ASSERT_NE(cloned, nullptr);
    cloned->SetCourseToShowInfo(CardOf("course-hiit"));
    EXPECT_EQ(cloned->_coursetName->text(), "HIIT Express");
    EXPECT_EQ(card->_coursetName->text(), "Sample Moves");
}
