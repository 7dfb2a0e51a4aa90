// The hub's pages built in code, in the theme's looks.

#include "backend/cache/GlobalCoroutine.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "games/hub/GamePictures.h"
#include "games/hub/HubPages.h"
#include "games/shell/GamePose.h"
#include "pose/pointer/PoseAccess.h"
#include "services/analytics/GameBPM.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "ui/theme/PageKit.h"

namespace {

using namespace theme;
using engine::GameObject;
using engine::RectTransform;
using engine::Vec2;

RectTransform* Child(GameObject& parent, const std::string& name) { return AddRect(parent, name); }
GameObject& Block(GameObject& content, const std::string& name, float height) { return AddBlock(content, name, height); }
// Size is added to the span between the anchors: with anchors {0, 0} and {1, 1}, a width of -2 *
// PageMargin means the parent's width less one margin on each side.
engine::Text* Place(engine::Text* text, Vec2 anchorMin, Vec2 anchorMax, Vec2 size, Vec2 pos) {
    return PlaceText(text, anchorMin, anchorMax, size, pos);
}

// A heading line inside the column's margins.
void Heading(GameObject& content, const std::string& name, const std::string& text) {
    auto& block = Block(content, name, 88);
    Place(AddLabel(block, "Text", text, TextRole::Heading), {0, 0}, {1, 1}, {-2 * space::PageMargin, 0}, {0, 0});
}

// Two cards a row, centred in the page width.
GameObject& CardGrid(GameObject& content, const std::string& name, int rows, Vec2 cell) {
    // The height is fixed here as the cells plus the gaps between them: two rows of 420 give 840
    // plus one space::L. The caller's rows must therefore cover the cards at two a row, so three
    // cards need two.
    auto& block = Block(content, name, rows * cell.y + (rows - 1) * space::L);
    auto* grid = block.AddComponent<engine::GridLayoutGroup>();
    grid->set_cellSize(cell);
    grid->set_spacing({space::L, space::L});
    grid->set_constraint(engine::GridLayoutGroup::Constraint::FixedColumnCount);
    grid->set_constraintCount(2);
    grid->set_childAlignment(engine::TextAnchor::UpperCenter);
    return block;
}

// Builds the games tab and fills the fields G01_GamesPage reads later: parent, sp and testCreate
// for its cards, the other pictures for GameInfoOf.
void BuildGamesPage(GameObject& root) {
    SetUpPage(root);
    auto* page = root.AddComponent<G01_GamesPage>();
    page->UIDirection = ::UIDirection::Vertical;
    AddTitleBar(root, GameEntry::GetLocalText("Games"), false);
    // Inset by the title bar above and the tab bar below, so the last cards can be scrolled clear
    // of the tab bar drawn over the page.
    auto column = AddScrollColumn(root, "Scroll", size::TitleBar, size::TabBar, space::M);
    auto& content = *column.content;
    Block(content, "Top", space::S);
    Heading(content, "RhythmTitle", GameEntry::GetLocalText("G01.Rhythm game"));
    // Left empty here: the page's OnInit adds the wall game's card and the "Stay tuned" card,
    // which fill exactly one row.
    page->parent = &CardGrid(content, "Cards", 1, {480, 440});
    Heading(content, "MotionTitle", GameEntry::GetLocalText("G01.Motion games"));
    // Drawn once and kept on the page: the same pictures serve the cards and, through GameInfoOf,
    // the detail page's cover.
    page->sp = DrawGamePicture(GamePicture::Wall);
    page->MoleSP = DrawGamePicture(GamePicture::Mole);
    page->TorchSP = DrawGamePicture(GamePicture::Torch);
    page->ReactionFlowSP = DrawGamePicture(GamePicture::ReactionFlow);
    auto& games = CardGrid(content, "Games", 2, {480, 420});
    struct Entry {
        const char* button;
        const char* name;
        engine::SpritePtr picture;
    };
    for (const Entry& e : {Entry{"Mole", "打地鼠", page->MoleSP}, Entry{"Torch", "传火炬", page->TorchSP},
                           Entry{"ReactionFlow", "节奏点", page->ReactionFlowSP}}) {
        // The first name must be one that GameInfoOf knows, or a click on the card opens nothing.
        auto card = AddCard(games, e.button, GameEntry::GetLocalText(e.name), "03'00");
        card.picture->set_sprite(e.picture);
        // White leaves the picture's own colours untinted.
        card.picture->set_color({1, 1, 1, 1});
    }
    Block(content, "End", space::XL);

    // The wall game's card, as the layout keeps it.
    backend::CourseToShowInfo wall;
    // A course record stands for the game here, so the card's teacher line carries a short
    // description instead of a person.
    wall.courseName = GameEntry::GetLocalText("G01.WallComing");
    wall.courseUuid = "wallcoming";
    wall.teacherNickName = GameEntry::GetLocalText("G01.Dodge the walls to the beat");
    page->testCreate = {wall};
}

// Returns only the value's label, which the page keeps for reading or changing; the unit is set
// once and not handed out.
engine::Text* Stat(GameObject& parent, const std::string& name, float x, const std::string& value,
                   const std::string& unit) {
    auto* col = Child(parent, name);
    // Centred at the fraction x of the parent's width. With a height of 110 and its centre at 60,
    // the column covers 5 to 115 above the lower edge. Inside it the value takes the upper 56 and
    // the unit the lower 40, which leaves 14 between them.
    col->SetPlacement({x, 0}, {x, 0}, {300, 110}, {0, 60});
    auto* v = Place(AddLabel(*col->gameObject(), "Value", value, TextRole::Heading, color::TextPrimary,
                             engine::TextAnchor::MiddleCenter),
                    {0, 1}, {1, 1}, {0, 56}, {0, -28});
    Place(AddLabel(*col->gameObject(), "Unit", unit, TextRole::Small, color::TextSecondary,
                   engine::TextAnchor::MiddleCenter),
          {0, 0}, {1, 0}, {0, 40}, {0, 20});
    return v;
}

// The detail layout both detail pages share.
void BuildDetail(GameObject& root, GameDetailLayout& page, const std::string& minutes, const std::string& calories,
                 const std::string& difficulty, const std::string& description) {
    // Fills the GameDetailLayout handles that the pages' OnInit and OnOpen work with, so it has to
    // run before either. The page component must already exist, as it is passed in by reference.
    page.UIDirection = ::UIDirection::Vertical;
    AddTitleBar(root, GameEntry::GetLocalText("Game details"));
    // One button with space::M above and below. The same value insets the scroll column and sizes
    // the footer, so the footer doesn't cover the end of the list.
    const float bottom = size::ButtonHeight + 2 * space::M;
    auto column = AddScrollColumn(root, "Scroll", size::TitleBar, bottom, space::M);
    page.ScrollRect = column.scroll;
    auto& content = *column.content;

    Block(content, "Top", space::M);
    auto& coverBlock = Block(content, "Cover", 560);
    auto* coverRect = Child(coverBlock, "Picture");
    coverRect->Stretch(space::PageMargin, 0, space::PageMargin, 0);
    MakeRounded(*coverRect->gameObject(), color::Surface, radius::Large);
    auto* picture = Child(*coverRect->gameObject(), "Image");
    picture->Stretch();
    auto* cover = picture->gameObject()->AddComponent<engine::Image>();
    // The picture takes no pointer events, so a drag that begins on it can reach what lies behind.
    cover->raycastTarget = false;
    page.CoverImage = cover;

    auto& nameBlock = Block(content, "Name", 88);
    // Empty until the page's OnOpen sets the name from its payload.
    page.CourseName = Place(AddLabel(nameBlock, "Text", "", TextRole::Title), {0, 0}, {1, 1},
                            {-2 * space::PageMargin, 0}, {0, 0});

    auto& statsBlock = Block(content, "StatsBlock", 140);
    auto* statsRect = Child(statsBlock, "Stats");
    statsRect->Stretch(space::PageMargin, 0, space::PageMargin, 0);
    auto& stats = *statsRect->gameObject();
    MakeRounded(stats, color::Surface, radius::Medium)->raycastTarget = false;
    // The centres 1/6, 1/2 and 5/6 split the width into three equal columns. The minutes label
    // must hold a bare number, since G02_DetailPage::OnOpen parses its text; the unit therefore
    // has a label of its own.
    page.CourseDuration = Stat(stats, "Duration", 1.0f / 6, minutes, GameEntry::GetLocalText("Minutes"));
    page.Calories = Stat(stats, "Calories", 0.5f, calories, GameEntry::GetLocalText("kcal"));
    page.Difficulty = Stat(stats, "Difficulty", 5.0f / 6, difficulty, GameEntry::GetLocalText("Difficulty"));

    // 100 is also the height G02_DetailPage::OnOpen gives the text, so change both together.
    auto& detailsBlock = Block(content, "Details", 100);
    page.CourseDetails = Place(AddLabel(detailsBlock, "Text", description, TextRole::Caption, color::TextSecondary,
                                        engine::TextAnchor::UpperLeft),
                               {0, 1}, {1, 1}, {-2 * space::PageMargin, 100}, {0, -50});

    Heading(content, "SectionTitle", GameEntry::GetLocalText("G02.Levels"));
    auto& sections = *Child(content, "Sections")->gameObject();
    auto* list = sections.AddComponent<engine::VerticalLayoutGroup>();
    list->set_childControlHeight(true);
    list->set_childForceExpandHeight(false);
    list->set_padding({static_cast<int>(space::PageMargin), static_cast<int>(space::PageMargin), 0, 0});
    auto* fitter = sections.AddComponent<engine::LayoutElement>();
    // A fixed height that doesn't grow with the rows; it suits the single row each page shows.
    fitter->set_preferredHeight(168);
    auto* group = sections.AddComponent<engine::ToggleGroup>();
    // BuildGameRow switches all toggles off, a state the group has to allow.
    group->allowSwitchOff = true;
    page.gameLinkInsParent = &sections;
    page.toggleGroup = group;
    Block(content, "End", space::XL);

    auto* footer = Child(root, "Footer");
    // As high as the inset below the column, with its centre at half that height, so it rests on
    // the page's lower edge.
    footer->SetPlacement({0, 0}, {1, 0}, {0, bottom}, {0, bottom / 2});
    footer->gameObject()->AddComponent<engine::Image>()->set_color(color::Surface);
    // Has no action yet; each page adds its own click listener in OnInit.
    page.startPlay = AddPrimaryButton(*footer->gameObject(), "StartPlay", GameEntry::GetLocalText("Start game"), {},
                                      {size::ButtonWidth + 200, size::ButtonHeight});
}

void BuildWallDetail(GameObject& root) {
    SetUpPage(root);
    auto* page = root.AddComponent<G02_DetailPage>();
    // "2" becomes 120 seconds of GameBPM::gameTime when the page opens, and "1" is passed on as
    // the difficulty.
    BuildDetail(root, *page, "2", "60", "1", GameEntry::GetLocalText("G02.Walls come to the beat; pass them with your body."));
    // Comes after BuildDetail, which creates CoverImage. The wall game's cover is fixed, while
    // View_GameDetail takes its cover from the GameInfo.
    page->CoverImage->set_sprite(DrawGamePicture(GamePicture::Wall));
}

void BuildGameDetail(GameObject& root) {
    SetUpPage(root);
    auto* page = root.AddComponent<View_GameDetail>();
    // View_GameDetail::OnOpen replaces only the name, the cover and the level row, so these
    // figures show for every scene game. "3" agrees with the "03'00" that GameInfoOf gives.
    BuildDetail(root, *page, "3", "-", "-", GameEntry::GetLocalText("G02.Move in front of the camera to play."));
}

// The host pages lie under the game scene: a dark page saying what loads.
void BuildHost(GameObject& root, const std::string& line) {
    SetUpPage(root, engine::Color(0.04f, 0.05f, 0.07f, 1));
    AddLabel(root, "Loading", line, TextRole::Body, color::TextSecondary, engine::TextAnchor::MiddleCenter);
}

// Stands in for the wall game's score page until the wall game brings it:
// back leaves the wall game as the real page will.
class ScorePageStandIn : public UIViewForm {
public:
    // Closes the camera, unloads the wall scene if it is loaded, and only then steps back through
    // the pages.
    void Back() override {
        PoseAccess::CloseCamera();
        if (auto* app = engine::App::Current(); app && app->Scenes().GetSceneByName(View_WallComingUI::SceneName))
            app->Scenes().UnloadScene(View_WallComingUI::SceneName);
        // Run on the global host because the steps back close this page, and a routine of its own
        // would end with it.
        if (auto* host = GlobalCoroutine::Instance()) host->StartCoroutine(CloseTwo());
    }

private:
    // Static, so it holds no pointer to the page, which may be gone before the second step back.
    static engine::Routine CloseTwo() {
        co_await engine::WaitSeconds(0.1);
        // Fetched after the wait, so a stack that has gone in the meantime is noticed.
        if (auto* stack = GameEntry::UIStack.Get()) {
            // The score page lies on View_WallComingUI, which lies on the wall game's detail page,
            // so it takes two steps to return to the details.
            stack->Back();
            stack->Back();
        }
    }
};

}  // namespace

// Stores the builders under the page names that PushAndOpen uses; they run when a page is made, so
// call this before the first page opens.
void RegisterGamesHubTemplates() {
    engine::Templates::Register(UIFormAssetNames::UIView_G01_HomePage, BuildGamesPage);
    engine::Templates::Register(UIFormAssetNames::View_G02_GameDetail, BuildWallDetail);
    engine::Templates::Register(UIFormAssetNames::View_GameDetail, BuildGameDetail);
    engine::Templates::Register(UIFormAssetNames::View_GameMaskUI, [](GameObject& root) {
        root.AddComponent<View_GameMaskUI>();
        BuildHost(root, GameEntry::GetLocalText("Loading the game..."));
    });
    engine::Templates::Register(UIFormAssetNames::View_WallComingUI, [](GameObject& root) {
        root.AddComponent<View_WallComingUI>();
        BuildHost(root, GameEntry::GetLocalText("Loading the game..."));
    });
    // A score page registered earlier is kept, so the real one has to come before this call.
    if (!engine::Templates::Has(UIFormAssetNames::UIView_G06_ScorePage))
        engine::Templates::Register(UIFormAssetNames::UIView_G06_ScorePage, [](GameObject& root) {
            SetUpPage(root);
            auto* page = root.AddComponent<ScorePageStandIn>();
            // Horizontal, since it opens over the wall game, which turned the screen to landscape.
            page->UIDirection = ::UIDirection::Horizontal;
            AddTitleBar(root, GameEntry::GetLocalText("Score"));
            AddLabel(root, "Soon", GameEntry::GetLocalText("Coming soon"), TextRole::Body, color::TextSecondary,
                     engine::TextAnchor::MiddleCenter);
        });
    // The end screen goes back through the mask page (when there is one).
    GameSceneHost::Back = [] {
        // Looked up at each call rather than captured, because the page may be created or
        // destroyed after this registration. In the stand-alone menu no mask page is pushed, so
        // the call may end in the warning.
        if (auto* mask = View_GameMaskUI::Ins.Get()) mask->Back();
        else engine::Log::Warning("no game mask page to go back to", "games");
    };
    GameSceneHost::InitScene = [] {
        // Loads the scene named in the GameInfo the mask page still holds; a mask page without one
        // does nothing.
        if (auto* mask = View_GameMaskUI::Ins.Get()) mask->InitScene();
        else engine::Log::Warning("no game mask page to load the game in", "games");
    };
}
