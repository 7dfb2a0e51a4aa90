/*
 * Builds a sample page from the theme kit and uses it from the outside: taps and typing go through
 * UiDriver by object path, and colours are read from a rendered picture. The fixture adds the
 * parts and steps the app once before a test touches them. Screen is shared by all tests, so the
 * fixture resets it both before and after. The icon test works on the font and the name table
 * alone and needs no page.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/CanvasScaler.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/Font.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/UiDriver.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Utf8.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIButtonMessage.h"
#include "engine/popup/UIPopup.h"
#include "support/RenderScreen.h"
#include "ui/theme/PageKit.h"

using namespace engine;

namespace {

// A portrait page at half the app's reference size, built only from the kit.
class PageKitTest : public ::testing::Test {
protected:
    PageKitTest() {
        Screen::Reset();
        // Half of the 1080 x 1920 reference size below, so the scaler works at 0.5 and an offset
        // of -100 given to the kit covers 50 screen pixels.
        Screen::SetResolution(540, 960);
        app = std::make_unique<App>();
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        auto* scaler = canvas->AddComponent<CanvasScaler>();
        scaler->set_uiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
        scaler->set_referenceResolution({1080, 1920});
        canvas->AddComponent<GraphicRaycaster>();
        page = GameObject::Create("Page", canvas);
        theme::SetUpPage(*page);
        bar = theme::AddTitleBar(*page, "Settings");
        column = theme::AddScrollColumn(*page, "List", theme::size::TitleBar, theme::size::TabBar + 700);
        row = theme::AddListRow(*column.content, "Language", "Language", "English", "language");
        input = theme::AddInputRow(*column.content, "Phone", "Phone number", "phone");
        start = theme::AddPrimaryButton(*page, "Start", "Start", {0, -100});
        later = theme::AddSecondaryButton(*page, "Later", "Later", {0, -240});
        card = theme::AddCard(*page, "Course", "Morning stretch", "12 min", {0, -560});
        tabs = theme::AddTabBar(*page);
        home = theme::AddTabItem(tabs, "Home", "Home", "home");
        games = theme::AddTabItem(tabs, "Games", "Games", "sports_esports");
        app->Step();
    }
    ~PageKitTest() override {
        // The app goes first, so its objects are destroyed while the screen size they were laid
        // out for is still set.
        app.reset();
        Screen::Reset();
    }

    TexturePtr Render() { return testing_support::RenderScreen(); }
    // The pixel at the centre of an object, offset by (dx, dy) screen pixels.
    Rgba8 PixelAt(const TexturePtr& p, const std::string& path, float dx = 0, float dy = 0) {
        UiDriver ui(app.get());
        auto point = ui.ScreenPoint(path);
        EXPECT_TRUE(point.has_value()) << path;
        // The failed expectation does not end the test, so an empty point has to be caught here
        // before it is dereferenced.
        if (!point) return {};
        int x = static_cast<int>(point->x + dx), y = static_cast<int>(point->y + dy);
        // Screen y grows upwards while picture rows count from the top, hence the flip: in a
        // picture 960 high, y = 100 is row 859. A positive dy therefore samples above the centre.
        return p->GetPixel(x, p->Height() - 1 - y);
    }
    // Compares red, green and blue only. The tolerance absorbs small rounding and blending
    // differences from the renderer.
    static void ExpectNear(Rgba8 p, Color c, int tolerance = 6) {
        Color32 want = Color32::FromColor(c);
        EXPECT_NEAR(p.r, want.r, tolerance);
        EXPECT_NEAR(p.g, want.g, tolerance);
        EXPECT_NEAR(p.b, want.b, tolerance);
    }

    std::unique_ptr<App> app;
    GameObject* canvas = nullptr;
    GameObject* page = nullptr;
    theme::TitleBar bar;
    theme::ScrollColumn column;
    theme::ListRow row;
    theme::InputRow input;
    Button* start = nullptr;
    Button* later = nullptr;
    theme::Card card;
    theme::TabBar tabs;
    theme::TabItem home, games;
};

TEST(ThemeIcons, NamesGiveTheFontsCodePointsAndTheFontDrawsThem) {
    struct Case {
        const char* name;
        char32_t code;
    };
    // These codes lie in Unicode's private use area, so their meaning comes from the icon font
    // alone. In UTF-8 each takes three bytes; 0xE5C4, for example, becomes EE 97 84.
    for (Case c : {Case{"arrow_back", 0xE5C4}, Case{"home", 0xE88A}, Case{"chevron_right", 0xE5CC},
                   Case{"bluetooth", 0xE1A7}}) {
        EXPECT_TRUE(theme::HasIcon(c.name)) << c.name;
        EXPECT_EQ(theme::Icon(c.name), EncodeUtf8(c.code)) << c.name;
        EXPECT_TRUE(theme::IconFont()->HasCharacter(c.code)) << c.name;
    }
    EXPECT_FALSE(theme::HasIcon("no_such_icon"));
    EXPECT_EQ(theme::Icon("no_such_icon"), "");
    // Ordinary text still draws in an icon label, through the fallbacks.
    EXPECT_TRUE(theme::IconFont()->HasCharacter(U'A'));
}

TEST_F(PageKitTest, EveryPartTakesRealTaps) {
    int starts = 0, laters = 0, rows = 0, cards = 0;
    start->onClick.AddListener([&] { ++starts; });
    later->onClick.AddListener([&] { ++laters; });
    row.button->onClick.AddListener([&] { ++rows; });
    card.button->onClick.AddListener([&] { ++cards; });
    std::vector<std::string> messages;
    // The callback writes to the local vector, and the subscription does not belong to the page,
    // so the test removes it by its id at the end.
    ListenerId sub = UIButtonMessages::Subscribe([&](const UIButtonMessage& m) {
        if (m.isClick()) messages.push_back(m.ButtonName);
    });

    UiDriver ui(app.get());
    EXPECT_TRUE(ui.Tap("Canvas/Page/Start"));
    EXPECT_TRUE(ui.Tap("Canvas/Page/Later"));
    EXPECT_TRUE(ui.Tap("Canvas/Page/List/Viewport/Content/Language"));
    EXPECT_TRUE(ui.Tap("Canvas/Page/Course"));
    // The field's path runs through the scroll view's content, so this also shows that input
    // reaches parts inside the viewport.
    EXPECT_TRUE(ui.Type("Canvas/Page/List/Viewport/Content/Phone/Field", "13800"));
    EXPECT_TRUE(ui.Tap("Canvas/Page/TitleBar/Back"));
    // Exactly one each: a tap that missed its part, or that also reached another one, would show
    // in these counts.
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(laters, 1);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(cards, 1);
    EXPECT_EQ(input.field->text(), "13800");
    // The back button is the kit's back button, so the page's Back() runs.
    ASSERT_FALSE(messages.empty());
    // Back is tapped last, so its message is the last one, whatever the earlier taps sent.
    EXPECT_EQ(messages.back(), PopupKit::backButtonName);
    UIButtonMessages::Unsubscribe(sub);
}

TEST_F(PageKitTest, TabsSwitchAndShowTheCurrentOneInTheAccent) {
    EXPECT_TRUE(home.toggle->isOn());
    EXPECT_FALSE(games.toggle->isOn());
    int switched = 0;
    // Counts only changes to on, so a later change to off would not hide in the total.
    games.toggle->onValueChanged.AddListener([&](bool on) { switched += on ? 1 : 0; });
    UiDriver ui(app.get());
    EXPECT_TRUE(ui.Tap("Canvas/Page/TabBar/Games"));
    app->Step();
    EXPECT_EQ(switched, 1);
    EXPECT_TRUE(games.toggle->isOn());
    EXPECT_FALSE(home.toggle->isOn());
    EXPECT_EQ(games.label->color(), theme::color::Primary);
    EXPECT_EQ(home.label->color(), theme::color::TextSecondary);
}

TEST_F(PageKitTest, PartsDrawInTheThemeColours) {
    TexturePtr p = Render();
    // Beside the labels, so the fill shows.
    ExpectNear(PixelAt(p, "Canvas/Page/Start", 120, 0), theme::color::Primary);
    ExpectNear(PixelAt(p, "Canvas/Page/Later", 120, 0), theme::color::Surface);
    ExpectNear(PixelAt(p, "Canvas/Page/Course/Picture"), theme::color::SurfaceHigh);
    ExpectNear(PixelAt(p, "Canvas/Page/List/Viewport/Content/Language", 0, 20), theme::color::Surface);
    ExpectNear(PixelAt(p, "Canvas/Page", 0, 60), theme::color::Background);
    // The back arrow is drawn: light pixels inside its square.
    UiDriver ui(app.get());
    auto back = ui.ScreenPoint("Canvas/Page/TitleBar/Back");
    ASSERT_TRUE(back);
    int light = 0;
    // Scans the 29 x 29 pixels around the button's centre. The arrow is thin and its exact shape
    // depends on the font, so the test asks for more than 20 light pixels and not for a particular
    // one.
    for (int dy = -14; dy <= 14; ++dy)
        for (int dx = -14; dx <= 14; ++dx) {
            Rgba8 px = p->GetPixel(static_cast<int>(back->x) + dx, p->Height() - 1 - (static_cast<int>(back->y) + dy));
            if (px.r > 180 && px.g > 180 && px.b > 180) ++light;
        }
    EXPECT_GT(light, 20);
}

TEST_F(PageKitTest, PopUpsKeepTheirContractAndTheToastLetsTapsThrough) {
    // Has to come before Create, which looks the pop-ups up by name.
    theme::RegisterPopupLooks();
    UIPopup* loading = PopupKit::Create("Loading");
    ASSERT_NE(loading, nullptr);
    // Texts and images are addressed by number, as in SetText(0, ...), so these counts are what
    // callers of a pop-up rely on.
    EXPECT_EQ(loading->labelCount(), 2u);
    EXPECT_EQ(loading->imageCount(), 1u);

    UIPopup* toast = PopupKit::Create("Toast");
    ASSERT_NE(toast, nullptr);
    ASSERT_EQ(toast->labelCount(), 1u);
    toast->SetText(0, "Saved");
    toast->Show();
    app->RunFor(0.5);
    // A button under the toast still gets the tap.
    UiDriver ui(app.get());
    // Uses the object's actual name, since a created pop-up need not be called plain "Toast". The
    // point is taken before the button exists and is tapped unchanged later.
    auto toastPoint = ui.ScreenPoint("PopupCanvas/" + toast->gameObject()->name() + "/Background");
    ASSERT_TRUE(toastPoint);
    int taps = 0;
    // 1000 x 400 in reference units is 500 x 200 on this screen, large enough to lie under the
    // toast without matching its position exactly.
    auto* under = theme::AddPrimaryButton(*page, "Under", "Under", {0, 0}, {1000, 400});
    under->onClick.AddListener([&] { ++taps; });
    auto* rect = under->gameObject()->GetComponent<RectTransform>();
    // Both anchors at a quarter of the page's height move the button down to where the toast
    // appears; the step after this applies the new placement before the tap.
    rect->SetAnchors({0.5f, 0.25f}, {0.5f, 0.25f});
    app->Step();
    EXPECT_TRUE(ui.TapAt(*toastPoint));
    EXPECT_EQ(taps, 1);
    // Removes the pop-ups while the app still exists, so the next test starts without them.
    PopupKit::Clear();
}

}  // namespace
