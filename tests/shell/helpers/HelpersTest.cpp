// The pose-side tools, picture helpers, text and layout helpers, web images
// into image controls, and the named row pool.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "backend/cache/WebTextureManager.h"
#include "engine/canvas/Canvas.h"
#include "engine/canvas/Font.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/Sprite.h"
#include "engine/core/App.h"
#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/io/DataFolder.h"
#include "engine/media/ImageCodec.h"
#include "platform/http/FakeHttpClient.h"
#include "shell/helpers/BrakmoorExtension.h"
#include "shell/helpers/MorvexaExtension.h"
#include "shell/helpers/MorvexaObjectPool.h"
#include "shell/helpers/MorvexaTools.h"
#include "shell/helpers/TextureExtensions.h"

namespace fs = std::filesystem;

namespace {

TEST(MorvexaTools, AvatarLineTableHasThirteenPairsOverFifteenPoints) {
    const auto& pairs = Morvexa::Tools::DrawLinePoint();
    // A fatal check, because pairs[7] is read further down and a shorter table would be indexed
    // past its end.
    ASSERT_EQ(pairs.size(), 13u);
    std::map<int, int> uses;
    for (auto [a, b] : pairs) {
        // Both ends have to lie in 0 to 14, so that code indexing fifteen points with them stays
        // in range.
        EXPECT_TRUE(a >= 0 && a <= 14 && b >= 0 && b <= 14);
        ++uses[a];
        ++uses[b];
    }
    // Thirteen pairs give 26 line ends, and four of them must fall on point 1. Together with the
    // exact pair at index 7, this catches changed links or a changed order that the size and range
    // checks would let through.
    EXPECT_EQ(uses[1], 4);
    EXPECT_EQ(pairs[7], std::make_pair(1, 14));
    EXPECT_EQ(Morvexa::Tools::GetWallComingNoteAsset("Song1"), "Assets/Morvexa/WallComing/SheetMusicData/Notes/Song1.json");
    EXPECT_EQ(Morvexa::Tools::GetWallComingAudioAsset("Song1"), "Assets/Morvexa/WallComing/SheetMusicData/Music/Song1.ogg");
    EXPECT_EQ(Morvexa::Tools::GetWallComingWallAsset("W"), "Assets/Morvexa/WallComing/SheetMusicData/Walls/W.prefab");
}

TEST(MorvexaTools, MainCameraDepthNeedsACameraObject) {
    engine::App app;
    // The calls meet the conditions one at a time: no object, an object without a Camera, then
    // both. The result tells the caller whether a depth was set.
    EXPECT_FALSE(Morvexa::Tools::ChangeMainCameraDepth(3));
    auto* cam = engine::GameObject::Create("Main Camera");
    EXPECT_FALSE(Morvexa::Tools::ChangeMainCameraDepth(3));
    cam->AddComponent<engine::Camera>();
    EXPECT_TRUE(Morvexa::Tools::ChangeMainCameraDepth(3));
    EXPECT_FLOAT_EQ(cam->GetComponent<engine::Camera>()->depth, 3) << "the camera's own drawing order";
    std::string copied;
    // The hook outlives this test and captures a local by reference, so it is cleared right after
    // use; a later CopyText would otherwise write to a string that is gone.
    Morvexa::Tools::ClipboardWriter = [&](const std::string& s) { copied = s; };
    Morvexa::Tools::CopyText("room 123");
    Morvexa::Tools::ClipboardWriter = nullptr;
    EXPECT_EQ(copied, "room 123");
}

// --- Pictures ---

engine::TexturePtr Numbered(int w, int h) {
    // Red holds the column and green the row, so a pixel tells where it came from after a crop or
    // a round trip: (3, 2) is stored as {3, 2, 7, 255}. The casts keep this unique up to 256
    // columns and rows.
    auto t = std::make_shared<engine::Texture>(w, h);
    for (int y = 0; y < h; ++y)  // y counts from the top here
        for (int x = 0; x < w; ++x)
            t->SetPixel(x, y, {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7, 255});
    return t;
}

TEST(TextureExtensions, CropCountsRowsFromTheBottomAndRefusesBlocksOutside) {
    auto src = Numbered(6, 5);
    // The arguments are x, y, width and height, with y measured from the bottom. In a picture 5
    // high, y 0 and height 2 take rows 3 and 4 from the top; x 1 and width 3 take columns 1 to 3.
    auto crop = TextureExtensions::SpTexture2D(src.get(), 1, 0, 3, 2);
    ASSERT_TRUE(crop);
    ASSERT_EQ(crop->Width(), 3);
    ASSERT_EQ(crop->Height(), 2);
    // Bottom row of the crop is the source's bottom row (row 4 from the top).
    EXPECT_EQ(crop->GetPixel(0, 1), (engine::Rgba8{1, 4, 7, 255}));
    // The crop's top right corner: column 1 + 2 = 3, and row 5 - 0 - 2 = 3 from the top.
    EXPECT_EQ(crop->GetPixel(2, 0), (engine::Rgba8{3, 3, 7, 255}));
    // One overshoot per call: 4 + 3 = 7 passes the width of 6, 4 + 2 = 6 passes the height of 5,
    // and the last x is negative. The answer is a null picture, not a block clipped to the source.
    EXPECT_FALSE(TextureExtensions::SpTexture2D(src.get(), 4, 0, 3, 1));
    EXPECT_FALSE(TextureExtensions::SpTexture2D(src.get(), 0, 4, 1, 2));
    EXPECT_FALSE(TextureExtensions::SpTexture2D(src.get(), -1, 0, 1, 1));
    auto copy = TextureExtensions::ToTexture2D(src.get());
    ASSERT_TRUE(copy);
    // Equal pixels in a different texture object, so that drawing into the copy leaves the source
    // as it was.
    EXPECT_NE(copy, src);
    EXPECT_EQ(copy->Pixels(), src->Pixels());
}

TEST(TextureExtensions, SaveAndLoadPng) {
    engine::TempDataFolder data;
    std::string file = data.File("shot.png").string();
    // A null picture has to be refused before the file is opened for writing, or an empty file
    // would be left behind. The load that follows then covers a path that does not exist.
    EXPECT_FALSE(TextureExtensions::SaveFile(nullptr, file));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(TextureExtensions::LoadTexture2D(file));
    auto src = Numbered(4, 3);
    ASSERT_TRUE(TextureExtensions::SaveFile(src.get(), file));
    auto back = TextureExtensions::LoadTexture2D(file);
    ASSERT_TRUE(back);
    // PNG is lossless, so the bytes must match exactly. As green carries the row number, this
    // would also show a picture turned upside down on the way.
    EXPECT_EQ(back->Pixels(), src->Pixels());
}

// --- Text helpers ---

TEST(MorvexaExtension, DisplayWidthTable) {
    // Width is added up per code point, not per byte: 1 up to U+00FF, 2 from U+4E00 to U+9FA5, and
    // 0 for the cases outside both ranges. So "ab中文" gives 1 + 1 + 2 + 2 = 6. The byte escapes
    // place cases exactly on the edges of these ranges.
    struct Case {
        const char* text;
        int width;
    } cases[] = {
        {"", 0}, {"abc", 3}, {"ab中文", 6}, {"é", 1}, {"\xC3\xBF", 1} /* U+00FF */, {"\xC4\x80", 0} /* U+0100 */,
        {"\xE4\xB8\x80", 2} /* U+4E00 */, {"\xE9\xBE\xA5", 2} /* U+9FA5 */, {"\xE9\xBE\xA6", 0} /* U+9FA6 */,
        {"😀", 0}, {"「」", 0}, {"a😀b", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(MorvexaExtension::CalculatePlaces(c.text), c.width) << c.text;
}

TEST(MorvexaExtension, InterceptTakesTheCharacterThatPassesTheLimit) {
    // Characters are taken until their width reaches the limit, and the one that crosses it stays.
    // For "中文字" and 3, 中 makes 2 and 文 makes 4, so the cut comes after 文; with 2, the first
    // character is already enough. The result can thus be one place wider than the limit.
    struct Case {
        const char* text;
        int limit;
        const char* result;
    } cases[] = {
        {"中文字", 3, "中文"}, {"中文字", 2, "中"}, {"abcdef", 4, "abcd"}, {"a中b", 2, "a中"},
        {"abc", 0, ""}, {"abc", -2, ""}, {"ab", 10, "ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(MorvexaExtension::InterceptPlaces(c.text, c.limit), c.result) << c.text;
}

TEST(MorvexaExtension, EllipsisByCountKeepsExactlyTheCount) {
    // This limit counts characters, neither places nor bytes, and the ellipsis uses up one of
    // them: "abcdef" with 4 keeps three letters and "…". A text that is no longer than the count
    // comes back unchanged, and a count of zero or less gives an empty string without an ellipsis.
    struct Case {
        const char* text;
        int count;
        const char* result;
    } cases[] = {
        {"abcdef", 4, "abc…"}, {"abcdef", 6, "abcdef"}, {"abcdef", 9, "abcdef"}, {"中文字幕", 3, "中文…"},
        {"abcdef", 1, "…"}, {"abcdef", 0, ""}, {"abcdef", -3, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MorvexaExtension::SetTextWithEllipsis(c.text, c.count), c.result) << c.text << " " << c.count;
}

TEST(MorvexaExtension, SymbolFilterRejectsTheListedSymbolsOnly) {
    // The filter answers 0 for a rejected character and the character itself otherwise, the same
    // convention as the input field's onValidateInput.
    for (char32_t s : std::u32string_view(MorvexaExtension::Symbols)) EXPECT_EQ(MorvexaExtension::FilterSymbol(s), 0u);
    // The loop above draws its cases from the list itself and would still pass if symbols were
    // lost from it; the fixed size closes that gap.
    EXPECT_EQ(std::u32string_view(MorvexaExtension::Symbols).size(), 27u);
    for (char32_t keep : {U'a', U'Z', U'0', U' ', U':', U';', U'中', U'"'})
        EXPECT_EQ(MorvexaExtension::FilterSymbol(keep), keep);
}

// Gives a test a running app and a Canvas object to hang controls on. Members are built in the
// order of their declaration, so the app exists before the canvas initializer creates its object.
// The canvas pointer is not deleted here.
class WithCanvas : public ::testing::Test {
protected:
    engine::App app;
    engine::GameObject* canvas = [] {
        auto* c = engine::GameObject::Create("Canvas");
        c->AddComponent<engine::Canvas>();
        return c;
    }();
};

TEST_F(WithCanvas, FilterRunsAfterTheFieldsOwnValidation) {
    auto* go = engine::GameObject::Create("Field", canvas);
    auto* field = go->AddComponent<engine::InputField>();
    MorvexaExtension::AddFilterSymbol(nullptr);  // nothing to do
    MorvexaExtension::AddFilterSymbol(field);
    ASSERT_TRUE(field->onValidateInput);
    EXPECT_EQ(field->onValidateInput("", 0, U'@'), 0u);
    EXPECT_EQ(field->onValidateInput("", 0, U'k'), U'k');
    // A hook set before keeps its say: it maps 'x' to '.', which the filter rejects.
    field->onValidateInput = [](const std::string&, int, char32_t c) -> char32_t { return c == U'x' ? U'.' : c; };
    // Assigning the hook replaced the filter added earlier, so it is added again and now wraps the
    // new hook. 'x' first becomes '.' and then 0. If the filter looked at the typed character
    // first, 'x' would pass and a '.' would end up in the field.
    MorvexaExtension::AddFilterSymbol(field);
    EXPECT_EQ(field->onValidateInput("", 0, U'x'), 0u);
    EXPECT_EQ(field->onValidateInput("", 0, U'y'), U'y');
    // Without a hook the content type's rule comes first.
    auto* digits = engine::GameObject::Create("Digits", canvas)->AddComponent<engine::InputField>();
    digits->set_characterValidation(engine::InputField::CharacterValidation::Integer);
    // The symbol filter lets 'a' through, so the 0 below has to come from the Integer rule. Adding
    // the filter must not switch off the field's own check.
    MorvexaExtension::AddFilterSymbol(digits);
    EXPECT_EQ(digits->onValidateInput("", 0, U'a'), 0u);
    EXPECT_EQ(digits->onValidateInput("", 0, U'7'), U'7');
}

TEST_F(WithCanvas, EllipsisByRenderedWidthFitsTheBoxAndNeverCountsBelowZero) {
    auto* go = engine::GameObject::Create("Label", canvas);
    auto* rt = go->ReplaceTransform<engine::RectTransform>();
    auto* text = go->AddComponent<engine::Text>();
    text->set_font(engine::Font::Default());
    text->set_fontSize(20);
    // With wrapping and truncation, what fits depends on the width and the height of the box. A
    // height of 26 has no room for a second line at font size 20.
    text->set_horizontalOverflow(engine::HorizontalWrapMode::Wrap);
    text->set_verticalOverflow(engine::VerticalWrapMode::Truncate);
    rt->set_sizeDelta({120, 26});
    std::string longText = "A message\tthat is\nmuch longer than one line of the box";
    std::string shown = MorvexaExtension::SetTextWithEllipsis(longText, text, "...");
    // Fatal, because the prefix check subtracts 3 from this size. It also makes sure that some of
    // the text was kept besides the dots.
    ASSERT_GT(shown.size(), 3u);
    EXPECT_TRUE(shown.ends_with("...")) << shown;
    EXPECT_EQ(shown.find('\t'), std::string::npos);
    EXPECT_EQ(shown.find('\n'), std::string::npos);
    // Where the cut falls depends on the font's measures, so no length is fixed. The part before
    // the dots only has to be a prefix of the text after tab and line break have become spaces.
    EXPECT_TRUE(std::string("A message that is much").starts_with(shown.substr(0, shown.size() - 3))) << shown;
    EXPECT_EQ(text->text(), "");  // the control is not set
    // A text that fits comes back cleaned.
    EXPECT_EQ(MorvexaExtension::SetTextWithEllipsis("Hi\tyou", text, "..."), "Hi you");
    // A box too small for the end text: no characters of the text, no crash.
    rt->set_sizeDelta({4, 26});
    // If the box held one character, taking off the six of the end text would give -5. The count
    // has to stop at zero, and the end text comes back whole even though it is wider than the box.
    std::string tiny = MorvexaExtension::SetTextWithEllipsis("abcdefgh", text, "......");
    EXPECT_EQ(tiny, "......");
    rt->set_sizeDelta({1, 1});
    EXPECT_NO_THROW(MorvexaExtension::SetTextWithEllipsis("abcdefgh", text, "..."));
}

TEST_F(WithCanvas, RefreshLayoutRebuildsTheGroupsAtOnce) {
    auto* list = engine::GameObject::Create("List", canvas);
    auto* rt = list->ReplaceTransform<engine::RectTransform>();
    rt->set_sizeDelta({100, 300});
    auto* group = list->AddComponent<engine::VerticalLayoutGroup>();
    // With both settings off, the group places the rows but leaves their heights alone, so the
    // gaps checked below follow from the sizes set here.
    group->set_childControlHeight(false);
    group->set_childForceExpandHeight(false);
    std::vector<engine::RectTransform*> rows;
    for (int i = 0; i < 3; ++i) {
        auto* row = engine::GameObject::Create("Row" + std::to_string(i), list)->ReplaceTransform<engine::RectTransform>();
        row->set_sizeDelta({100, 40});
        rows.push_back(row);
    }
    MorvexaExtension::RefreshLayout(list);
    // y grows upwards, so the upper row has the larger value and the gap is positive.
    float gap = rows[0]->anchoredPosition().y - rows[1]->anchoredPosition().y;
    EXPECT_FLOAT_EQ(gap, 40);
    rows[0]->set_sizeDelta({100, 80});
    MorvexaExtension::RefreshLayout(static_cast<engine::Component*>(group));
    // Positions refer to the middle of a row: half of 80 plus half of 40 gives 60. The app is not
    // stepped in between, so the rebuild has to happen inside the call.
    EXPECT_FLOAT_EQ(rows[0]->anchoredPosition().y - rows[1]->anchoredPosition().y, 60);
    // Nothing to rebuild: nothing happens.
    auto* plain = engine::GameObject::Create("Plain", canvas);
    EXPECT_NO_THROW(MorvexaExtension::RefreshLayout(plain));
    MorvexaExtension::ClearClildGameobjects(list->transform());
    // Read without a step in between: the children have to leave their parent within the call, not
    // at the end of the frame.
    EXPECT_EQ(list->childCount(), 0u);
}

// --- Web images ---

std::string Png(int w, int h) {
    // A plain texture is enough, as the tests tell pictures apart by size or presence, not by
    // content.
    engine::Texture t(w, h);
    auto bytes = engine::EncodePng(t);
    return std::string(bytes.begin(), bytes.end());
}

class WebImage : public ::testing::Test {
protected:
    // WebTextureManager keeps its client beyond a single test, so the fake is put in here and
    // taken out in the destructor. This body runs after the member initializers, so http is
    // already set although it is declared further down.
    WebImage() { WebTextureManager::SetHttpClient(http); }
    ~WebImage() override { WebTextureManager::SetHttpClient(nullptr); }
    engine::TempDataFolder data;
    // Has to stay above http and image: the fake client is built on the app's queue, and the image
    // is created in the running app. Destruction goes the other way round, so the app outlasts the
    // fixture's hold on the client.
    std::unique_ptr<engine::App> appPtr = std::make_unique<engine::App>();
    engine::App& app = *appPtr;
    std::shared_ptr<platform::FakeHttpClient> http = std::make_shared<platform::FakeHttpClient>(app.Queue());
    engine::Image* image = engine::GameObject::Create("Icon")->AddComponent<engine::Image>();
};

TEST_F(WebImage, BlankAddressLogsAndLeavesTheImage) {
    auto before = engine::Sprite::Create(std::make_shared<engine::Texture>(2, 2));
    image->set_sprite(before);
    engine::LogCapture log;
    BrakmoorExtension::SetWebImage(image, "   ");
    BrakmoorExtension::SetWebImage(image, "");
    BrakmoorExtension::SetWebImage(nullptr, "http://pictures.test/a.png");
    app.Step();
    size_t errors = 0;
    for (const auto& line : log.Lines()) errors += line.text.find("image or url is null!") != std::string::npos;
    EXPECT_EQ(errors, 3u);
    // Both counts have to be 3: one message per refused call, and no other error beside them.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 3u);
    EXPECT_EQ(image->sprite(), before);
    EXPECT_EQ(http->Requests().size(), 0u);
}

TEST_F(WebImage, ARecycledRowTakesOnlyThePictureItAskedForLast) {
    BrakmoorExtension::SetWebImage(image, "http://pictures.test/old.png");
    app.Step();
    BrakmoorExtension::SetWebImage(image, "http://pictures.test/new.png");
    app.Step();
    ASSERT_EQ(http->PendingCount(), 2u);
    // The new picture comes first, the old one late.
    auto requests = http->Requests();
    ASSERT_EQ(requests[1].url, "http://pictures.test/new.png");
    // AnswerNext serves the oldest open request, so the old picture arrives while the new one is
    // still under way. The image has moved on to another address by then, and this answer must not
    // reach it.
    ASSERT_TRUE(http->AnswerNext(platform::HttpOutcome::Reply(200, Png(5, 5))));  // old, oldest first
    app.Step();
    app.Step();
    EXPECT_FALSE(image->sprite());  // the old picture was dropped
    ASSERT_TRUE(http->AnswerNext(platform::HttpOutcome::Reply(200, Png(9, 3))));
    ASSERT_TRUE(app.RunUntil([&] { return image->sprite() != nullptr; }, 2));
    // The width tells the pictures apart: the old one is 5 wide, the new one 9.
    EXPECT_EQ(image->sprite()->texture()->Width(), 9);
}

TEST_F(WebImage, AFailedOrBlankAddressNeverLeavesThePreviousRecordsPicture) {
    BrakmoorExtension::SetWebImage(image, "http://pictures.test/first.png");
    app.Step();
    ASSERT_TRUE(http->AnswerNext(platform::HttpOutcome::Reply(200, Png(4, 4))));
    ASSERT_TRUE(app.RunUntil([&] { return image->sprite() != nullptr; }, 2));

    BrakmoorExtension::SetWebImage(image, "http://pictures.test/missing.png");
    app.Step();
    ASSERT_TRUE(http->AnswerNext(platform::HttpOutcome::Reply(404, "gone")));
    ASSERT_TRUE(app.RunUntil([&] { return image->sprite() == nullptr; }, 2)) << "no picture is the answer";

    BrakmoorExtension::SetWebImage(image, "http://pictures.test/late.png");
    app.Step();
    // The blank call sends no request but still has to count as the latest one for this image.
    // Otherwise the answer below would put a 6 by 6 picture on a row that has no address.
    BrakmoorExtension::SetWebImage(image, " ");
    ASSERT_TRUE(http->AnswerNext(platform::HttpOutcome::Reply(200, Png(6, 6))));
    // Runs for a fixed time, because the expected outcome is that nothing changes and there is no
    // event to wait for.
    app.RunFor(0.2);
    EXPECT_EQ(image->sprite(), nullptr) << "a blank address supersedes the picture still on its way";
}

TEST_F(WebImage, APictureForADestroyedImageIsLeftAlone) {
    BrakmoorExtension::SetWebImage(image, "http://pictures.test/a.png");
    app.Step();
    // The object goes at once, with its request still open. From here on image points to nothing
    // valid, so the test delivers the answer and reads nothing back.
    engine::GameObject::DestroyImmediate(image->gameObject());
    ASSERT_TRUE(http->AnswerNext(platform::HttpOutcome::Reply(200, Png(2, 2))));
    EXPECT_NO_FATAL_FAILURE(app.RunFor(0.2));
}

// --- Row pool ---

class Pool : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty build function gives a bare object, which is enough: the tests look at
        // identity, parent and active state.
        engine::Templates::Register("CourseToShowItem", [](engine::GameObject&) {});
    }
    // Registered templates outlast a test. Without this, the NoSuchTemplate registered at the end
    // of one test could be found where another expects it to be unknown.
    void TearDown() override { engine::Templates::Clear(); }
    std::unique_ptr<engine::App> app = std::make_unique<engine::App>();
};

TEST_F(Pool, GivenBackRowsAreReusedOldestFirstUnderTheNewParent) {
    auto* pool = MorvexaObjectPool::Instance();
    ASSERT_TRUE(pool);
    auto* listA = engine::GameObject::Create("ListA");
    auto* listB = engine::GameObject::Create("ListB");
    auto* first = pool->Spawn("CourseToShowItem", listA);
    auto* second = pool->Spawn("CourseToShowItem", listA);
    ASSERT_TRUE(first && second && first != second);
    EXPECT_EQ(first->parent(), listA);

    // The rows have to be queued in child order; that is what brings first out ahead of second
    // below.
    pool->UnSpawnAllChild("CourseToShowItem", listA);
    EXPECT_EQ(listA->childCount(), 0u);
    EXPECT_FALSE(first->activeSelf());
    auto* holder = pool->GetPoolParent("CourseToShowItem");
    EXPECT_EQ(holder->name(), "CourseToShowItem Pool");
    EXPECT_FALSE(holder->activeSelf());
    EXPECT_EQ(holder->childCount(), 2u);
    EXPECT_EQ(holder->parent(), pool->gameObject());

    // Spawn undoes the giving back: the row leaves the holder, becomes active and hangs under the
    // list that asked, not the one it came from.
    EXPECT_EQ(pool->Spawn("CourseToShowItem", listB), first);
    EXPECT_TRUE(first->activeSelf());
    EXPECT_EQ(first->parent(), listB);
    EXPECT_EQ(pool->Spawn("CourseToShowItem", listB), second);
    // The queue is empty again: a new copy.
    auto* third = pool->Spawn("CourseToShowItem", listB);
    EXPECT_TRUE(third && third != first && third != second);
    // One holder however many wait.
    pool->UnSpawnAllChild("CourseToShowItem", listB);
    EXPECT_EQ(pool->GetPoolParent("CourseToShowItem"), holder);
    EXPECT_EQ(pool->GetPool("CourseToShowItem").size(), 3u);
    size_t holders = 0;
    // Counted by name, because a second holder would carry the same name while GetPoolParent could
    // still return the first.
    for (const auto& child : pool->gameObject()->children()) holders += child->name() == "CourseToShowItem Pool";
    EXPECT_EQ(holders, 1u);
}

TEST_F(Pool, EdgesDoNothing) {
    auto* pool = MorvexaObjectPool::Instance();
    auto* empty = engine::GameObject::Create("Empty");
    // Neither call may add to the queue. A queued null would later be handed out by Spawn as if it
    // were a row.
    pool->UnSpawnAllChild("CourseToShowItem", empty);
    pool->UnSpawn("CourseToShowItem", nullptr);
    EXPECT_EQ(pool->GetPool("CourseToShowItem").size(), 0u);
    EXPECT_FALSE(pool->GetPrefab("NoSuchTemplate"));
    EXPECT_EQ(pool->Spawn("NoSuchTemplate", empty), nullptr);
    // A template registered later is found next time.
    engine::Templates::Register("NoSuchTemplate", [](engine::GameObject&) {});
    // The failed lookup above must not be remembered, or a template registered since then would
    // stay unknown.
    EXPECT_TRUE(pool->Spawn("NoSuchTemplate", empty));
}

}  // namespace
