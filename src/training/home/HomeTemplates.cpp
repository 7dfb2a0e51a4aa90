/*
 * Builds the home page and its repeated blocks in code and registers them as templates. Each
 * builder receives a root object, adds the behaviour component, creates the children with the
 * helpers of home_layout and stores the widgets in the component's fields. HomePageEntry and
 * HomePageCourseModulesData later find some children by path, such as "Content" and
 * "Header/GoToArea", so these names are part of the contract between the files. The texts and
 * cards themselves are filled in when the server replies.
 */
#include "training/home/HomeTemplates.h"

#include "engine/canvas/Button.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/Mask.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/ScrollRect.h"
#include "engine/core/Templates.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "training/home/HomePageBottomView.h"
#include "training/home/HomePageEntry.h"
#include "training/home/PictureCarousel.h"
#include "ui/behaviours/DisplayBehaviours.h"
#include "ui/behaviours/DownRefresh.h"
#include "ui/theme/PageKit.h"

namespace home_layout {

// Returns the RectTransform instead of the object, since placement usually comes next; callers
// reach the object through gameObject().
engine::RectTransform* Child(engine::GameObject& parent, const std::string& name) {
    auto* go = engine::GameObject::Create(name, &parent);
    return engine::EnsureRectTransform(go);
}

// The minimum equals the preferred height, so a layout group short of room can't squeeze the row.
engine::LayoutElement* Height(engine::GameObject& go, float height) {
    auto* element = go.AddComponent<engine::LayoutElement>();
    element->set_preferredHeight(height);
    element->set_minHeight(height);
    return element;
}

// Children are stretched to the full width but keep their own height; with forced height
// expansion, spare room would be spread between the rows.
engine::VerticalLayoutGroup* Column(engine::GameObject& go, float spacing) {
    auto* layout = go.AddComponent<engine::VerticalLayoutGroup>();
    layout->set_spacing(spacing);
    layout->set_childControlWidth(true);
    layout->set_childControlHeight(true);
    layout->set_childForceExpandWidth(true);
    layout->set_childForceExpandHeight(false);
    return layout;
}

engine::GameObject* CardGrid(engine::GameObject& parent) {
    // The name must stay "Content": both fill methods look for it and add no cards when it is
    // missing.
    auto* grid = Child(parent, "Content")->gameObject();
    auto* layout = grid->AddComponent<engine::GridLayoutGroup>();
    layout->set_cellSize(kCardSize);
    layout->set_spacing({theme::space::M, theme::space::M});
    layout->set_constraint(engine::GridLayoutGroup::Constraint::FixedColumnCount);
    // With two columns, six area cards make three rows and two favourites make one.
    layout->set_constraintCount(2);
    layout->set_childAlignment(engine::TextAnchor::UpperCenter);
    return grid;
}

// A header row: a title at the left and an optional small button at the right.
engine::GameObject* Header(engine::GameObject& parent, engine::Text** title) {
    // The title goes back through the out parameter because the caller still has to place it and
    // store it in a component.
    auto* header = Child(parent, "Header")->gameObject();
    Height(*header, 96);
    *title = theme::AddLabel(*header, "Title", "", theme::TextRole::Heading);
    return header;
}

engine::Button* HeaderButton(engine::GameObject& header, const std::string& name, const std::string& label) {
    auto* rect = Child(header, name);
    // Anchored at the middle of the right edge and moved left by 110, half of its width of 220, so
    // that it ends flush with the header.
    rect->SetPlacement({1, 0.5f}, {1, 0.5f}, {220, 80}, {-110, 0});
    auto* panel = theme::MakeRounded(*rect->gameObject(), theme::color::SurfaceHigh, theme::radius::Medium);
    auto* button = rect->gameObject()->AddComponent<engine::Button>();
    button->targetGraphic = panel;
    auto* text = theme::AddLabel(*rect->gameObject(), "Text", label, theme::TextRole::Caption, theme::color::TextPrimary,
                                 engine::TextAnchor::MiddleCenter);
    // The label lies over the button and would otherwise be the target of the touch.
    text->raycastTarget = false;
    return button;
}

}  // namespace home_layout

using namespace home_layout;

void RegisterHomePageTemplates() {
    RegisterPictureCarouselTemplates();

    // The builder runs for each area, so all pointers in it are local to one instance.
    engine::Templates::Register("HomePageCourseModules", [](engine::GameObject& root) {
        engine::EnsureRectTransform(&root);
        Column(root, theme::space::S);
        auto* data = root.AddComponent<HomePageCourseModulesData>();
        engine::Text* title = nullptr;
        auto* header = Header(root, &title);
        // Of the header's 96 units this line gets 60 and the English title 36, so they fill it
        // without overlapping. The 240 kept free at the side leaves room for the 220 wide button.
        title->rectTransform()->Stretch(0, 36, 240, 0);
        data->titleCN = title;
        auto* en = theme::AddLabel(*header, "TitleEN", "", theme::TextRole::Caption, theme::color::TextSecondary);
        en->rectTransform()->Stretch(0, 0, 240, 60);
        data->titleEN = en;
        // Starts hidden; Fill shows it when the reply holds more courses than fit.
        HeaderButton(*header, "GoToArea", GameEntry::GetLocalText("More"))->gameObject()->SetActive(false);
        CardGrid(root);
    });

    engine::Templates::Register("HomePageFavoriteHistory", [](engine::GameObject& root) {
        engine::EnsureRectTransform(&root);
        Column(root, theme::space::S);
        auto* view = root.AddComponent<B02_CollectionAndHistory>();
        engine::Text* title = nullptr;
        auto* header = Header(root, &title);
        // There is no second title line here, so this one takes the full height of the header.
        title->rectTransform()->Stretch(0, 0, 240, 0);
        view->tital = title;
        // Unlike the area button, this one is handled by a listener that FillFavouriteModule
        // attaches through the field.
        view->detailsButton = HeaderButton(*header, "Details", GameEntry::GetLocalText("More"));
        // Holds the picture and text for an empty list, whose visibility FillFavouriteModule sets
        // from the reply.
        auto* empty = Child(root, "Empty")->gameObject();
        Height(*empty, 160);
        auto* image = theme::AddPanel(*empty, "NullImage", theme::color::Surface, 48, {96, 96});
        // Raised by 30 from the centre to leave the lower part of the row to the text.
        image->rectTransform()->set_anchoredPosition({0, 30});
        theme::AddIcon(*image->gameObject(), "Icon", theme::Icon("inbox"), 64, theme::color::TextDisabled);
        view->nullImage = image;
        auto* text = theme::AddLabel(*empty, "NullText", "", theme::TextRole::Caption, theme::color::TextSecondary,
                                     engine::TextAnchor::LowerCenter);
        view->nullText = text;
        CardGrid(root);
    });

    engine::Templates::Register("HomePageMyTotal", [](engine::GameObject& root) {
        engine::EnsureRectTransform(&root);
        // The height is set on the root itself, because the root is what the page's column lays
        // out.
        Height(root, 140);
        theme::MakeRounded(root, theme::color::Surface, theme::radius::Large);
        auto* label = theme::AddLabel(root, "Text", GameEntry::GetLocalText("Keep moving every day"),
                                      theme::TextRole::Body, theme::color::TextSecondary,
                                      engine::TextAnchor::MiddleCenter);
        label->raycastTarget = false;
    });

    engine::Templates::Register(UIFormAssetNames::View_HomePage, [](engine::GameObject& root) {
        theme::SetUpPage(root);
        auto* page = root.AddComponent<HomePageEntry>();
        page->UIDirection = UIDirection::Vertical;
        // The tab bar is drawn over this page, so its height is passed on to keep the end of the
        // column clear of it.
        auto column = theme::AddScrollColumn(root, "Scroll", 0, theme::size::TabBar, theme::space::L);
        page->scroll = column.scroll;
        auto* content = column.content;
        // The modules are added to this same content after the carousel and its dots, and so
        // appear below them.
        page->instantiateParent = content;
        auto* layout = content->GetComponent<engine::VerticalLayoutGroup>();
        layout->set_padding({static_cast<int>(theme::space::PageMargin), static_cast<int>(theme::space::PageMargin),
                             static_cast<int>(theme::space::L), static_cast<int>(theme::space::L)});

        // The pull-down header sits in the viewport above the content's top.
        auto* header = Child(*column.scroll->gameObject(), "Refresh");
        // Spans the top edge with a height of 120 and its centre 60 below it, so it fills the
        // uppermost 120 units of the viewport.
        header->SetPlacement({0, 1}, {1, 1}, {0, 120}, {0, -60});
        // As first sibling it is drawn behind the content, which uncovers it when pulled down.
        header->gameObject()->SetAsFirstSibling();
        auto* refresh = header->gameObject()->AddComponent<DownRefresh>();
        refresh->text = theme::AddLabel(*header->gameObject(), "Text", GameEntry::GetLocalText("DropDown"),
                                        theme::TextRole::Caption, theme::color::TextSecondary,
                                        engine::TextAnchor::MiddleCenter);
        refresh->DropDown = GameEntry::GetLocalText("DropDown");
        refresh->LoosenRefresh = GameEntry::GetLocalText("Loosen Refresh");
        refresh->rectTransform = content->GetComponent<engine::RectTransform>();
        refresh->scroll = column.scroll;
        // HomePageEntry::OnInit attaches RefreshHomePage through this field; without it a pull
        // would refresh nothing.
        page->downRefresh = refresh;

        // The banner strip: a horizontal scroll view over the slides.
        auto* carouselRect = Child(*content, "Carousel");
        Height(*carouselRect->gameObject(), kBannerHeight);
        carouselRect->set_sizeDelta({kBannerWidth, kBannerHeight});
        auto* carouselGo = carouselRect->gameObject();
        // Alpha 0 keeps the image invisible, yet it still takes touches, so a drag that begins
        // between slides is caught too.
        carouselGo->AddComponent<engine::Image>()->set_color(engine::Color(1, 1, 1, 0));
        // Cuts off the slides that lie outside the banner's frame.
        carouselGo->AddComponent<engine::RectMask2D>();
        auto* strip = Child(*carouselGo, "Strip");
        strip->SetPlacement({0, 0}, {1, 1}, {0, 0}, {0, 0});
        // With the pivot at the left edge, a wider strip grows to the right and its first slide
        // stays in place.
        strip->set_pivot({0, 0.5f});
        auto* stripScroll = carouselGo->AddComponent<engine::ScrollRect>();
        // The strip moves sideways only; moving up and down belongs to the page's own scroll view.
        stripScroll->vertical = false;
        stripScroll->set_content(strip);
        auto* carousel = carouselGo->AddComponent<PictureCarousel>();
        carousel->parent = strip;
        carousel->HomePageVerticalLayout = layout;
        page->pictureCarousel = carousel;

        auto* dots = Child(*content, "CarouselBar");
        Height(*dots->gameObject(), 24);
        auto* dotRow = dots->gameObject()->AddComponent<engine::HorizontalLayoutGroup>();
        dotRow->set_spacing(12);
        dotRow->set_childAlignment(engine::TextAnchor::MiddleCenter);
        // The row leaves the dots at their own size, and without expansion they stay 12 apart in
        // the middle.
        dotRow->set_childControlWidth(false);
        dotRow->set_childControlHeight(false);
        dotRow->set_childForceExpandWidth(false);
        auto* bar = dots->gameObject()->AddComponent<PictureCarouselBar>();
        bar->insParent = dots->gameObject();
        // The dots are given the same strip that the carousel fills and the scroll view moves, so
        // all three work on one object.
        bar->content = strip;
        carousel->carouselBar = bar;
    });
}

void RegisterHomeTemplates() {
    RegisterMainTabTemplates();
    RegisterHomePageTemplates();
}
