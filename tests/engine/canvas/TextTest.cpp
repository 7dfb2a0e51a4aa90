#include <gtest/gtest.h>

#include "CanvasFixture.h"
#include "engine/canvas/Font.h"

using namespace engine;

namespace {

class TextTest : public canvas_test::CanvasFixture {
protected:
    Text* Label(const std::string& text, Vec2 size, int fontSize = 20) {
        auto* t = Rect("Label", nullptr, {}, size)->gameObject()->AddComponent<Text>();
        t->set_fontSize(fontSize);
        t->set_text(text);
        return t;
    }
    float Width(const std::string& s, int fontSize = 20) {
        TextGenerationSettings settings;
        settings.font = Font::Default();
        settings.fontSize = fontSize;
        TextGenerator g;
        return g.GetPreferredWidth(s, settings);
    }
    float LineHeight(int fontSize = 20) {
        TextGenerationSettings settings;
        settings.font = Font::Default();
        settings.fontSize = fontSize;
        TextGenerator g;
        return g.GetPreferredHeight("Ag", settings);
    }
};

TEST_F(TextTest, DefaultFontCoversTheShippedScripts) {
    FontPtr font = Font::Default();
    ASSERT_TRUE(font->usable());
    EXPECT_TRUE(font->HasCharacter(U'A'));
    EXPECT_TRUE(font->HasCharacter(U'中'));
    EXPECT_TRUE(font->HasCharacter(U'あ'));
    EXPECT_TRUE(font->HasCharacter(U'ก'));
    // Different scripts come from different faces, yet measure as one line.
    float mixed = Width("Aก中");
    EXPECT_NEAR(mixed, Width("A") + Width("ก") + Width("中"), 1e-3f);
    EXPECT_GT(Width("中"), Width("i"));
}

TEST_F(TextTest, VisibleCharacterCountFollowsTheRectangle) {
    const std::string text = "aaaa bbbb cccc dddd eeee";
    float twoWords = Width("aaaa bbbb ");
    float line = LineHeight();
    Text* label = Label(text, {twoWords + 1, line + 0.5f});
    // One line of two words; the blank at the break belongs to it.
    EXPECT_EQ(label->VisibleCharacterCount(), 10);
    label->rectTransform()->set_sizeDelta({twoWords + 1, 2 * line + 0.5f});
    EXPECT_EQ(label->VisibleCharacterCount(), 20);
    label->set_verticalOverflow(VerticalWrapMode::Overflow);
    EXPECT_EQ(label->VisibleCharacterCount(), 24);
    // Too low for a single line: nothing shows.
    label->set_verticalOverflow(VerticalWrapMode::Truncate);
    label->rectTransform()->set_sizeDelta({twoWords + 1, line / 2});
    EXPECT_EQ(label->VisibleCharacterCount(), 0);
    // Without wrapping, lines end only at line feeds.
    label->set_horizontalOverflow(HorizontalWrapMode::Overflow);
    label->set_text("first line that is long\nsecond");
    label->rectTransform()->set_sizeDelta({10, line + 0.5f});
    EXPECT_EQ(label->VisibleCharacterCount(), 24);
}

TEST_F(TextTest, LinesBreakBetweenChineseCharactersAndWordsTooLongForALine) {
    float han = Width("中");
    float line = LineHeight();
    Text* label = Label("中文字符测试", {han * 3.5f, line + 0.5f});
    EXPECT_EQ(label->VisibleCharacterCount(), 3);
    // A word wider than the box is cut where it no longer fits.
    label->set_text("abcdefghijklmnop");
    label->rectTransform()->set_sizeDelta({Width("abcde") + 0.5f, line + 0.5f});
    EXPECT_EQ(label->VisibleCharacterCount(), 5);
    // Counts are code points, tags included.
    label->set_text("<b>中文</b>字符测试");
    label->rectTransform()->set_sizeDelta({Width("<b>中文</b>字") * 2, line + 0.5f});
    label->set_horizontalOverflow(HorizontalWrapMode::Overflow);
    EXPECT_EQ(label->VisibleCharacterCount(), 13);
}

TEST_F(TextTest, ARunOfBlanksWrapsOntoFurtherLinesInsteadOfHanging) {
    float line = LineHeight();
    float blank = Width("a\xE3\x80\x80""b") - Width("ab");  // an ideographic space (trailing blanks are not measured)
    ASSERT_GT(blank, 0);
    std::string blanks;
    for (int i = 0; i < 10; ++i) blanks += "\xE3\x80\x80";
    // "ab" and four blanks fill a line; the rest must go below it.
    Text* label = Label("ab" + blanks, {Width("ab") + 4 * blank + 0.5f, line + 0.5f});
    const int all = 12;
    EXPECT_LT(label->VisibleCharacterCount(), all);
    EXPECT_GE(label->VisibleCharacterCount(), 6);
    label->rectTransform()->set_sizeDelta({Width("ab") + 4 * blank + 0.5f, 4 * line + 0.5f});
    EXPECT_EQ(label->VisibleCharacterCount(), all) << "three lines hold them all";
}

TEST_F(TextTest, RichTextTagsStyleWithoutTakingSpace) {
    EXPECT_NEAR(Width("<color=#ff0000>ab</color>"), Width("ab"), 1e-3f);
    EXPECT_NEAR(Width("<color=red>ab</color>"), Width("ab"), 1e-3f);
    EXPECT_GT(Width("<b>abc</b>"), Width("abc"));
    EXPECT_NEAR(Width("<size=40>ab</size>"), Width("ab", 40), 1e-3f);
    // Unknown values and unclosed tags show as typed.
    EXPECT_GT(Width("<color=nope>ab</color>"), Width("ab") + 10);
    EXPECT_GT(Width("<b>ab"), Width("ab") + 10);

    Text* label = Label("<color=#00ff00>x</color>y", {200, 50});
    label->set_color(Color(1, 1, 1, 0.5f));
    const Mesh& mesh = label->GetMesh();
    // One quad per code point; the coloured x is green at the text's alpha.
    ASSERT_EQ(mesh.vertices.size(), 25u * 4u);
    const UIVertex& x = mesh.vertices[15 * 4];
    EXPECT_EQ(x.color, Color32(0, 255, 0, 128));
    const UIVertex& y = mesh.vertices[24 * 4];
    EXPECT_EQ(y.color, Color32(255, 255, 255, 128));
    // Tag characters have no area.
    EXPECT_EQ(mesh.vertices[0].position, mesh.vertices[2].position);
    EXPECT_NE(x.position, mesh.vertices[15 * 4 + 2].position);
}

TEST_F(TextTest, AlignmentPlacesTheLinesInTheRectangle) {
    Text* label = Label("ab", {300, 100});
    auto inkBounds = [&] {
        const Mesh& m = label->GetMesh();
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (auto& v : m.vertices) {
            x0 = std::fmin(x0, v.position.x);
            x1 = std::fmax(x1, v.position.x);
            y0 = std::fmin(y0, v.position.y);
            y1 = std::fmax(y1, v.position.y);
        }
        return engine::Rect(x0, y0, x1 - x0, y1 - y0);
    };
    label->set_alignment(TextAnchor::UpperLeft);
    engine::Rect upperLeft = inkBounds();
    EXPECT_NEAR(upperLeft.x, -150, 3);
    EXPECT_LT(upperLeft.yMax(), 50.01f);
    EXPECT_GT(upperLeft.yMax(), 30);
    label->set_alignment(TextAnchor::MiddleCenter);
    engine::Rect middle = inkBounds();
    EXPECT_NEAR(middle.center().x, 0, 3);
    EXPECT_NEAR(middle.center().y, 0, 6);
    label->set_alignment(TextAnchor::LowerRight);
    engine::Rect lowerRight = inkBounds();
    EXPECT_NEAR(lowerRight.xMax(), 150, 3);
    EXPECT_LT(lowerRight.y, -30);
}

TEST_F(TextTest, Utf8HelpersCountAndCutByCodePoint) {
    EXPECT_EQ(CodePointCount("ab中文"), 4u);
    EXPECT_EQ(Utf8Prefix("ab中文", 3), "ab中");
    EXPECT_EQ(EncodeUtf8(DecodeUtf8("é😀")), "é😀");
    // Broken bytes decode as one replacement character each, never a crash.
    EXPECT_EQ(DecodeUtf8("a\xff\xc3"), (std::u32string{U'a', 0xFFFD, 0xFFFD}));
    EXPECT_EQ(DecodeUtf8("\xed\xa0\x80").front(), 0xFFFDu);  // an encoded surrogate
}

}  // namespace
