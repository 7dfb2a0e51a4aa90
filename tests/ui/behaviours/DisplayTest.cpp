/*
 * Checks the display components by stepping the app and reading back text, transforms and enabled
 * flags. Their input comes through static hooks (heart rate, motto, concise mode, cast bridge),
 * set to lambdas over values that a test changes between steps. The hooks outlive a single test,
 * so the fixture's destructor clears them. The message-splitting test calls a static function and
 * needs no canvas.
 */
#include <gtest/gtest.h>

#include "BehaviourFixture.h"
#include "ui/behaviours/DisplayBehaviours.h"

using namespace engine;
using ui_test::BehaviourFixture;

namespace {

class DisplayTest : public BehaviourFixture {
protected:
    ~DisplayTest() override {
        // The hooks may capture this fixture or locals of a finished test, and a later test must
        // not call through them.
        HeartRateDisplay::Source = nullptr;
        DisplaySettings::AphorismsSource = nullptr;
        DisplaySettings::ConciseModeSource = nullptr;
        MemberNumberPop_Call::Bridge = nullptr;
    }
    int rate = 72;
};

TEST_F(DisplayTest, HeartRateReadingsLeaveOutTheBeltsNonValues) {
    struct Case {
        int raw;
        std::string text;
        bool reading;
    };
    for (Case c : {Case{72, "72", true}, Case{0, "0", false}, Case{-1, "0", false}}) {
        EXPECT_EQ(HeartRateDisplay::Text(c.raw), c.text);
        EXPECT_EQ(HeartRateDisplay::Reading(c.raw).has_value(), c.reading);
        EXPECT_GE(HeartRateDisplay::ValueOrZero(c.raw), 0);
    }
    // No belt component and no source: no reading.
    EXPECT_EQ(HeartRateDisplay::RawHeartRate(), 0);
}

TEST_F(DisplayTest, HeartTextRefreshesOnceMoreThanASecondHasGathered) {
    HeartRateDisplay::Source = [this] { return rate; };
    auto* text = Rect("Heart")->gameObject()->AddComponent<Text>();
    auto* heart = text->gameObject()->AddComponent<HeartText>();
    // A zero-length step shows the first reading without adding to the gathered time, so the sums
    // below start at 0.
    Step(0);
    EXPECT_EQ(text->text(), "72bpm");
    rate = -1;
    // Quarter seconds are exact in binary, so 0.75, 1.0 and 1.25 meet the limit without rounding
    // error.
    RunFor(0.75, 0.25f);  // 0.75 s gathered
    EXPECT_EQ(text->text(), "72bpm");
    Step(0.25f);  // exactly 1 s: not more than UpdateTime
    EXPECT_EQ(text->text(), "72bpm");
    Step(0.25f);  // 1.25 s: refresh, and the time past 1 s is dropped
    EXPECT_EQ(text->text(), "0bpm");
    EXPECT_EQ(heart->_currentTime, 0.0f);
    rate = 95;
    // Gathering restarted from 0, so 1.0 s again lands exactly on the limit and the old text
    // stays.
    RunFor(1.0, 0.25f);
    EXPECT_EQ(text->text(), "0bpm");
    Step(0.25f);
    EXPECT_EQ(text->text(), "95bpm");
}

TEST_F(DisplayTest, TurningAndMirroring) {
    GameObject* spinner = Rect("Loading")->gameObject();
    auto* rot = spinner->AddComponent<LoadingImageRotate>();
    rot->RotatePositon = Vec3(0, 0, -5);
    rot->rotateSpeed = 2;
    for (int i = 0; i < 3; ++i) Step(0.5f);  // per frame, whatever the frame time
    // Three frames of -5 times speed 2 give -30; if the 0.5 s frame time were a factor, it would
    // be -15.
    EXPECT_NEAR(spinner->transform()->localEulerAngles.z, -30.0f, 1e-3);

    GameObject* user = Rect("User")->gameObject();
    user->AddComponent<MirrorUserImage>();
    EXPECT_EQ(user->transform()->localEulerAngles.y, 180.0f);
    // Undoes the turn, to show that the component applies it again on a later step.
    user->transform()->localEulerAngles = Vec3(0, 0, 0);
    Step();
    EXPECT_EQ(user->transform()->localEulerAngles.y, 180.0f);

    GameObject* video = Rect("Video")->gameObject();
    // Starting from 1, the check below would pass with the component doing nothing.
    video->transform()->localScale = Vec3(-1, 1, 1);
    video->AddComponent<MirrorARVideo>();
    Step();
    EXPECT_EQ(video->transform()->localScale.x, 1.0f);
}

TEST_F(DisplayTest, MottoAndConciseMode) {
    std::optional<std::string> motto = "Keep moving";
    bool concise = false;
    DisplaySettings::AphorismsSource = [&] { return motto; };
    DisplaySettings::ConciseModeSource = [&] { return concise; };
    auto* text = Rect("Motto")->gameObject()->AddComponent<Text>();
    text->gameObject()->AddComponent<SetAphorisms>();
    EXPECT_EQ(text->text(), "Keep moving");
    motto.reset();
    // The motto is read again on enabling, so switching off and on brings in the emptied source,
    // which shows as empty text.
    text->gameObject()->SetActive(false);
    text->gameObject()->SetActive(true);
    EXPECT_EQ(text->text(), "");

    Image* img = ImageAt("Decor");
    img->gameObject()->AddComponent<AutoSetConciseMode>();
    Step();
    EXPECT_TRUE(img->enabled());
    concise = true;
    Step();
    EXPECT_FALSE(img->enabled());
    concise = false;
    Step();
    EXPECT_TRUE(img->enabled());
}

TEST(SynthesisMsg, PartsSplitAtBars) {
    struct Case {
        std::string msg;
        std::string expected;
    };
    // The first part is coloured black; each later part follows a blank line in the given size.
    // Empty parts are kept, so "A||C" has an empty sized block in the middle, while a wholly empty
    // message gives an empty string.
    for (const Case& c : {Case{"", ""}, Case{"Hello", "<color=black>Hello</color>"},
                          Case{"Hello|", "<color=black>Hello</color>\n\n<size=40></size>"},
                          Case{"A|B", "<color=black>A</color>\n\n<size=40>B</size>"},
                          Case{"A||C", "<color=black>A</color>\n\n<size=40></size>\n\n<size=40>C</size>"}}) {
        EXPECT_EQ(DetailPopBase::SynthesisMsg(c.msg, 40), c.expected) << c.msg;
    }
    // The empty part before the bar still takes the black slot, so x counts as a later part.
    EXPECT_EQ(DetailPopBase::SynthesisMsg("|x", 28), "<color=black></color>\n\n<size=28>x</size>");
}

class FakeCastBridge : public IScreenCastBridge {
public:
    bool IsOpenSetting() const override { return openSetting; }
    void OpenCastPageTrue() override { ++castPage; }
    void OpenSettings() override { ++settings; }
    bool openSetting = true;
    int castPage = 0;
    int settings = 0;
};

TEST_F(DisplayTest, CastPermissionPopUpTextAndConfirmFollowTheBridgeFlag) {
    for (bool openSetting : {true, false}) {
        // The hook refers to this pass's bridge, so the pop-up that uses it is destroyed before
        // the pass ends.
        FakeCastBridge bridge;
        bridge.openSetting = openSetting;
        MemberNumberPop_Call::Bridge = [&] { return &bridge; };
        GameObject* pop = Rect("Pop")->gameObject();
        auto* title = Rect("Title", pop)->gameObject()->AddComponent<Text>();
        title->set_text("template");
        Button* confirm = ButtonAt("Confirm", pop);
        auto* call = pop->AddComponent<MemberNumberPop_Call>();
        call->title = title;
        call->_confirmBtn = confirm;
        Step();
        EXPECT_EQ(title->text(), openSetting ? "template" : MemberNumberPop_Call::DeniedTextKey);
        confirm->Press();
        EXPECT_EQ(bridge.castPage, openSetting ? 1 : 0);
        EXPECT_EQ(bridge.settings, openSetting ? 0 : 1);
        // Flipping the flag sends the second press to the other page, so each pass ends with one
        // call of each kind.
        bridge.openSetting = !openSetting;  // read at the click
        confirm->Press();
        EXPECT_EQ(bridge.castPage + bridge.settings, 2);
        EXPECT_EQ(bridge.castPage, 1);
        GameObject::DestroyImmediate(pop);
    }
}

TEST_F(DisplayTest, SetMsgShowsTheMessageInSize40) {
    GameObject* pop = Rect("Detail")->gameObject();
    auto* text = Rect("Msg", pop)->gameObject()->AddComponent<Text>();
    auto* detail = pop->AddComponent<DetailPopBase>();
    detail->_msgText = text;
    detail->SetMsg("Title|Body", nullptr);
    EXPECT_EQ(text->text(), "<color=black>Title</color>\n\n<size=40>Body</size>");
}

}  // namespace
