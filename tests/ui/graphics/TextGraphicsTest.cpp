/*
 * Checks where glyph quads land when TextSpacing sits on a label, and how UnicodeInlineText turns
 * escapes into UTF-8 while its stored text stays as it was. The spacing tests build a label under
 * a canvas, read its mesh with the spacing component off and then on, and compare the x shift of
 * each quad. The decoding table calls Decode directly and needs no canvas, so it is a plain TEST
 * without the fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/TextGenerator.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "ui/graphics/TextSpacing.h"
#include "ui/graphics/UnicodeInlineText.h"

namespace {

class TextGraphicsTest : public ::testing::Test {
protected:
    TextGraphicsTest() {
        canvasObject = engine::GameObject::Create("Canvas");
        canvasObject->AddComponent<engine::Canvas>();
        engine::EnsureRectTransform(canvasObject);
    }
    template <typename T>
    T* Label(const std::string& text, engine::TextAnchor anchor = engine::TextAnchor::UpperLeft) {
        engine::GameObject* go = engine::GameObject::Create("Label", canvasObject);
        engine::EnsureRectTransform(go)->set_sizeDelta({400, 200});
        T* label = go->AddComponent<T>();
        label->set_text(text);
        label->set_alignment(anchor);
        return label;
    }
    // x of the first corner of every quad.
    static std::vector<float> QuadX(const engine::Mesh& mesh) {
        std::vector<float> xs;
        // A quad is four vertices in a row, so i runs 0, 4, 8. Testing i + 3 against the size
        // skips an incomplete last group, and an empty mesh gives an empty result without unsigned
        // wrap-around.
        for (size_t i = 0; i + 3 < mesh.vertices.size(); i += 4) xs.push_back(mesh.vertices[i].position.x);
        return xs;
    }
    // How far each quad moved once the spacing is switched on.
    static std::vector<float> Moves(engine::Text* text, TextSpacing* spacing) {
        spacing->set_enabled(false);
        // The baseline is copied out of the mesh before the spacing goes on, so the second GetMesh
        // call cannot alter it. The component is left enabled on return.
        std::vector<float> before = QuadX(text->GetMesh());
        spacing->set_enabled(true);
        std::vector<float> after = QuadX(text->GetMesh());
        // ASSERT cannot be used in a function that returns a value, so the loop below is bounded
        // by both sizes and a mismatch reads nothing out of range.
        EXPECT_EQ(before.size(), after.size());
        std::vector<float> moved;
        for (size_t i = 0; i < before.size() && i < after.size(); ++i) moved.push_back(after[i] - before[i]);
        return moved;
    }

    // Constructed before the constructor body runs, so an app exists when the canvas object is
    // created.
    engine::App app;
    engine::GameObject* canvasObject = nullptr;
};

void ExpectMoves(const std::vector<float>& actual, const std::vector<float>& expected) {
    // Has to stop on a mismatch, because the loop indexes both vectors by the size of the first.
    // It leaves this helper only; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-3) << "quad " << i;
}

TEST_F(TextGraphicsTest, LetterSpacingMovesEachCharacterByItsIndexInTheLine) {
    struct Case {
        std::string text;
        engine::TextAnchor anchor;
        float spacing;
        std::vector<float> moves;
    };
    // The anchor decides which part of a line stays put. Four characters at spacing 1 widen a line
    // by 3, so centring starts at -1.5; at spacing 2 they widen it by 6, so right alignment starts
    // at -6 and the last character does not move. In the centred two-line case the first line has
    // three quads and starts at -1, the second has two and starts at -0.5.
    const std::vector<Case> cases = {
        {"abcd", engine::TextAnchor::UpperLeft, 1, {0, 1, 2, 3}},
        {"abcd", engine::TextAnchor::MiddleCenter, 1, {-1.5f, -0.5f, 0.5f, 1.5f}},
        {"abcd", engine::TextAnchor::LowerRight, 2, {-6, -4, -2, 0}},
        // The first line owns the line feed's quad; the second does not.
        {"ab\ncd", engine::TextAnchor::UpperLeft, 1, {0, 1, 2, 0, 1}},
        {"ab\ncd", engine::TextAnchor::UpperCenter, 1, {-1, 0, 1, -0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto* text = Label<engine::Text>(c.text, c.anchor);
        auto* spacing = text->gameObject()->AddComponent<TextSpacing>();
        spacing->_textSpacing = c.spacing;
        ExpectMoves(Moves(text, spacing), c.moves);
        engine::GameObject::DestroyImmediate(text->gameObject());
    }
}

TEST_F(TextGraphicsTest, LetterSpacingSplitsTheLinesAnEscapeDecodingTextDraws) {
    auto* text = Label<UnicodeInlineText>("\\u0041\\u0042\nc");
    auto* spacing = text->gameObject()->AddComponent<TextSpacing>();
    // The stored string is much longer than the four characters drawn, so these moves come out
    // only if lines are split on the decoded text. No spacing is set, so the steps of 1 rest on
    // the component's default.
    ExpectMoves(Moves(text, spacing), {0, 1, 2, 0});
}

TEST_F(TextGraphicsTest, LinesCoverSixStreamEntriesPerCharacter) {
    TextSpacing::Line line(12, 3);
    // Three characters at six entries each give 18, and the end index is inclusive: 12 + 18 - 1 =
    // 29.
    EXPECT_EQ(line.StartVertexIndex(), 12);
    EXPECT_EQ(line.VertexCount(), 18);
    EXPECT_EQ(line.EndVertexIndex(), 29);
}

TEST(UnicodeInlineTextDecode, EscapesBecomeTheirCharacters) {
    struct Case {
        std::string in;
        std::string out;
    };
    // EF BF BD is U+FFFD, the replacement character, given once for each surrogate without a
    // partner. The valid pair combines as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes
    // four bytes in UTF-8.
    const std::vector<Case> cases = {
        {"\\u4E2D", "\xE4\xB8\xAD"},                        // 中
        {"a\\u4e2Dz", "a\\u4e2Dz"},                         // letters past F: not a number, kept
        {"x\\u4E2D \\u0041!", "x\xE4\xB8\xAD A!"},
        {"\\uD83D\\uDE00", "\xF0\x9F\x98\x80"},             // the two halves of one emoji
        {"\\u1F600", "\xEF\x98\x80"},                        // low 16 bits: U+F600
        {"\\uD83D!", "\xEF\xBF\xBD!"},                       // a lone half
        {"\\uDE00\\uD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},      // halves in the wrong order
        {"\\u1234567890", "\\u1234567890"},                  // beyond 32 bits: kept
        {"\\u", "\\u"},
        {"no escapes", "no escapes"},
    };
    for (const Case& c : cases) EXPECT_EQ(UnicodeInlineText::Decode(c.in), c.out) << c.in;
}

TEST_F(TextGraphicsTest, UnicodeInlineTextDrawsTheDecodedTextAndKeepsTheStoredOne) {
    auto* text = Label<UnicodeInlineText>("\\u4E2D\\u0041");
    const engine::Mesh& mesh = text->GetMesh();
    EXPECT_EQ(mesh.vertices.size(), 8u);  // two characters, not twelve
    EXPECT_EQ(text->text(), "\\u4E2D\\u0041");
    // Swapping the text in and out while drawing marks nothing dirty.
    auto revision = text->meshRevision();
    text->GetMesh();
    EXPECT_EQ(text->meshRevision(), revision);
    // The layout measures the stored text.
    auto* plain = Label<engine::Text>("\\u4E2D\\u0041");
    EXPECT_FLOAT_EQ(text->preferredWidth(), plain->preferredWidth());
    text->set_text("\\u0042");
    text->GetMesh();
    // A real edit must raise the revision. It is read after GetMesh, so the check holds whether
    // the setter or the rebuild raises it.
    EXPECT_GT(text->meshRevision(), revision);
}

}  // namespace
