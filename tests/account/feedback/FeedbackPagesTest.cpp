/*
 * Tests the feedback form from its validation rules to the rows its submission leaves in the test
 * server's database. The fixture scripts the gallery, makes one picture the server accepts and one
 * above its upload limit, and opens the form. Tests then drive it by taps and typing through
 * FillIn, Pick and Submit, and let the requests finish with Settle. Results are read from three
 * sides: the form's own widgets, the requests the server received, and SQL counts.
 */
#include "account/feedback/FeedbackPages.h"

#include <fstream>
#include <random>

#include "account/records/RecordsFixture.h"
#include "engine/core/Utf8.h"
#include "engine/media/ImageCodec.h"
#include "platform/system/GalleryPick.h"
#include "servers/backend/MessageRoutes.h"
#include "services/mobile/MobileServices.h"
#include "shell/UIFormAssetNames.h"

using namespace records_test;

namespace {

// Each row passes the rules before the one it names, which fixes their order: type, description,
// phone, user name, pictures. The fifth row fails on the name although its phone is two spaces, so
// a blank phone counts as filled in, while a description of white space does not.
TEST(FeedbackForm, TheFirstFailingRuleNamesTheProblem) {
    struct Case {
        bool type;
        const char* description;
        const char* phone;
        const char* name;
        int pictures;
        const char* key;
    };
    const Case cases[] = {{false, "x", "1", "n", 1, "no select problem type"},
                          {true, "", "1", "n", 1, "no specific problem"},
                          {true, "  \n\t ", "1", "n", 1, "no specific problem"},
                          {true, "x", "", "n", 1, "no phone number"},
                          {true, "x", "  ", "", 1, "no user name"},
                          {true, "x", "1", "n", 0, "no photo problem"},
                          {true, "x", " ", "n", 1, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(E04_1_1_Feedback::FormProblem(c.type, c.description, c.phone, c.name, c.pictures), c.key)
            << c.description << "|" << c.phone << "|" << c.name;
}

// Each test starts with an open, empty form and its own scripted gallery. The helpers use fatal
// assertions, which leave only the helper and not the calling test, so a failed step may be
// followed by further failures.
class FeedbackPagesTest : public RecordsFixture {
protected:
    // 65,536 bytes. The noisy picture holds 200 x 200 x 3 = 120,000 random colour bytes, which PNG
    // cannot shrink below this; the flat 64 x 64 one compresses to a small fraction.
    static constexpr size_t kUploadLimit = 64 * 1024;

    void RegisterRoutes(servers::BackendServer& backend) override {
        servers::MessageRoutesOptions options;
        options.maxUploadBytes = kUploadLimit;  // the noisy picture is too large
        servers::RegisterMessageRoutes(backend, options);
    }
    void RegisterTemplates() override { RegisterFeedbackTemplates(); }
    void SetUp() override {
        // The base set-up comes first because the steps below use what the base class provides,
        // the data folder for one.
        RecordsFixture::SetUp();
        gallery = std::make_shared<platform::ScriptedGalleryPicker>();
        MobileServices::SetGalleryPick(gallery);
        small = Picture("small.png", 64, false);
        noisy = Picture("noisy.png", 200, true);
        // Guards the premise of the refused upload: if the encoded file fitted the limit, the
        // server would have no reason to turn it down.
        ASSERT_GT(std::filesystem::file_size(noisy), kUploadLimit);
        form = Open<E04_1_1_Feedback>(UIFormAssetNames::UIView_E04_1_1_Feedback);
        ASSERT_NE(form, nullptr);
        Settle();
    }
    void TearDown() override {
        // The picker is set through a static call, so it is taken out again before the next test
        // can meet it.
        MobileServices::SetGalleryPick(nullptr);
        RecordsFixture::TearDown();
    }
    // Writes a square PNG into the data folder and returns its path. The generator's seed is
    // fixed, so the noise, and with it the file size, is the same on every run.
    std::string Picture(const std::string& name, int side, bool noise) {
        engine::Texture t(side, side);
        std::mt19937 random(7);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                t.SetPixel(x, y,
                           noise ? engine::Rgba8{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                                                 static_cast<std::uint8_t>(random()), 255}
                                 : engine::Rgba8{200, 80, 60, 255});
        const auto path = h.dataFolder() / name;
        auto bytes = engine::EncodePng(t);
        // The stream is a temporary: it closes at the end of this statement, so the file is
        // complete before its path is handed out.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    // Reads the slots from the grid's children on every call instead of keeping pointers, since
    // picking and removing pictures changes them. A slot already marked for destruction may still
    // be a child and is left out.
    std::vector<AddIssuePhotoButton*> Slots() {
        std::vector<AddIssuePhotoButton*> out;
        auto* grid = form->issuePhoto->parent.Get();
        for (size_t i = 0; i < grid->childCount(); ++i)
            if (auto* s = grid->GetChild(i)->GetComponent<AddIssuePhotoButton>(); s && !s->gameObject()->isDestroying())
                out.push_back(s);
        return out;
    }
    std::string Counter() { return form->gameObject()->FindChild("PhotoCountBox/PhotoCount")->GetComponent<engine::Text>()->text(); }
    // Picks `path` into the empty slot.
    void Pick(const std::string& path) {
        // The answer must be scripted before the tap that asks for it. The tap goes to the last
        // slot, which is the empty one as long as fewer than four pictures are in the grid.
        gallery->Script(path);
        auto slots = Slots();
        ASSERT_FALSE(slots.empty());
        ASSERT_TRUE(TapObject(slots.back()->imageButton->gameObject()));
        h.Step();
        h.Step();
    }
    // Fills everything but the pictures, so a test must also Pick at least one for the form to
    // pass its rules. Two types are ticked, which is why a saved report has two rows in
    // feedback_choices.
    void FillIn(const std::string& description = "The score stays at zero") {
        ASSERT_TRUE(ui.Tap(PathIn(form, "parent/Type_fb-bug")));
        ASSERT_TRUE(ui.Tap(PathIn(form, "parent/Type_fb-idea")));
        ASSERT_TRUE(ui.Type(PathIn(form->specificProblem.Get()), description));
        ASSERT_TRUE(ui.Type(PathIn(form->phoneNumber.Get()), "0912345678"));
        ASSERT_TRUE(ui.Type(PathIn(form->userName.Get()), "Mei"));
    }
    // Leaves out Settle on purpose for the callers: a test can act while the request is still
    // unanswered.
    void Submit() {
        ASSERT_TRUE(ui.Tap(PathIn(form->upLoad.Get())));
        h.Step();
    }
    int64_t Count(const std::string& sql) {
        auto rows = server->Db()->Query(sql);
        // A failed query or an empty result gives -1, which cannot be mistaken for a real count of
        // 0.
        return rows && !rows->empty() ? servers::Database::Int((*rows)[0][0]) : -1;
    }

    std::shared_ptr<platform::ScriptedGalleryPicker> gallery;
    std::string small, noisy;
    E04_1_1_Feedback* form = nullptr;
};

TEST_F(FeedbackPagesTest, TheGridAlwaysOffersAnEmptySlotBelowFourPictures) {
    EXPECT_EQ(Slots().size(), 1u);
    EXPECT_EQ(Counter(), "0/4");
    Pick("");  // left the gallery
    EXPECT_EQ(Slots().size(), 1u);
    EXPECT_EQ(Counter(), "0/4");
    ASSERT_EQ(gallery->Requests().size(), 1u);
    EXPECT_EQ(gallery->Requests()[0].title, "Select a PNG image");
    EXPECT_EQ(gallery->Requests()[0].mimeType, "image/png");
    for (int i = 0; i < 4; ++i) Pick(small);
    EXPECT_EQ(Counter(), "4/4");
    EXPECT_EQ(Slots().size(), 4u) << "no fifth, empty slot";
    // Removes the second of the four pictures, so the remaining ones have to close the gap.
    ASSERT_TRUE(TapObject(Slots()[1]->closeButton->gameObject()));
    h.Step();
    h.Step();
    EXPECT_EQ(Counter(), "3/4");
    // Three pictures and one empty slot, which again stands last, where Pick expects it.
    ASSERT_EQ(Slots().size(), 4u);
    EXPECT_FALSE(Slots().back()->isAddImg) << "an empty slot came back";
}

TEST_F(FeedbackPagesTest, OneRefusedUploadOfThreeSavesTwoPicturesAndSaysSo) {
    FillIn();
    Pick(small);
    // The refused picture stands between two good ones, so the test also shows that the upload
    // after a refusal is still made: three requests, two screenshots saved, one reported as not
    // sent.
    Pick(noisy);
    Pick(small);
    Submit();
    Settle();
    EXPECT_EQ(RequestsTo("upload/dfs/1"), 3u);
    ASSERT_EQ(Count("SELECT COUNT(*) FROM feedbacks"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM feedback_screenshots"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM feedback_choices"), 2) << "two ticked types";
    auto toasts = Toasts();
    EXPECT_NE(std::find(toasts.begin(), toasts.end(), "Pictures not sent: 1"), toasts.end());
    EXPECT_EQ(stack->CurrentPanel()->UIFormAssetName(), UIFormAssetNames::UIViewE04_1_1_1FeedbackOK);
    // Back on the form: emptied for the next report.
    Back();
    // The same form object comes back, not a new one, so its fields are empty only if the form
    // cleared them.
    EXPECT_EQ(Current<E04_1_1_Feedback>(), form);
    EXPECT_TRUE(form->specificProblem->text().empty());
    EXPECT_TRUE(form->GetFeedBackToggles().empty());
    EXPECT_EQ(Counter(), "0/4");
}

TEST_F(FeedbackPagesTest, AFailedSaveKeepsTheFormAndADoubleTapSavesOnce) {
    FillIn();
    Pick(small);
    // With its token revoked the save is refused by the server, while the form itself is valid and
    // gets past its own rules.
    server->RevokeToken(token);
    Submit();
    Settle();
    EXPECT_EQ(Current<E04_1_1_Feedback>(), form) << "no confirmation for a failed save";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM feedbacks"), 0);
    EXPECT_FALSE(Toasts().empty());
    EXPECT_EQ(form->specificProblem->text(), "The score stays at zero") << "the form is kept";
    // The button has to be usable again after a failure, or the user could not retry.
    EXPECT_TRUE(form->upLoad->interactable());

    // The second attempt sends the kept contents: nothing is filled in or picked again, only the
    // token is new.
    token = server->IssueToken(user);
    Submit();
    // Submit has run just one step and the save is still pending, so this tap must find the button
    // refusing input.
    EXPECT_FALSE(ui.Tap(PathIn(form->upLoad.Get()))) << "a second tap before the first has answered";
    h.Step();
    Settle();
    EXPECT_EQ(RequestsTo("saveFeedbackUserRecord"), 2u) << "the failed one, then one for the two taps";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM feedbacks"), 1);
    EXPECT_EQ(stack->CurrentPanel()->UIFormAssetName(), UIFormAssetNames::UIViewE04_1_1_1FeedbackOK);
}

TEST_F(FeedbackPagesTest, SevenHundredChineseCharactersArriveAndTheFieldStopsAtItsLimit) {
    std::string chinese;
    // Each character takes three bytes in UTF-8, 2,100 in all, and percent-encoding would make
    // that 6,300 characters. The counter must still show 700, so it counts characters and not
    // bytes.
    for (int i = 0; i < 700; ++i) chinese += "問";
    FillIn(chinese);
    EXPECT_EQ(form->gameObject()->FindChild("ProblemCountBox/ProblemCount")->GetComponent<engine::Text>()->text(),
              "700/800");
    Pick(small);
    Submit();
    Settle();
    // Fatal, because the lines below read the first row without checking that there is one.
    ASSERT_EQ(Count("SELECT COUNT(*) FROM feedbacks"), 1) << "the save's request line fits";
    auto rows = server->Db()->Query("SELECT detail FROM feedbacks");
    EXPECT_EQ(engine::Utf16UnitCount(servers::Database::Text((*rows)[0][0])), 700u);

    // The field takes no more than it can send.
    Back();
    std::string more;
    for (int i = 0; i < 900; ++i) more += "題";
    ASSERT_TRUE(ui.Type(PathIn(form->specificProblem.Get()), more));
    // Of the 900 characters typed the first 800 fit. The limit is in code points: in bytes the
    // text is 2,400 long.
    EXPECT_EQ(engine::CodePointCount(form->specificProblem->text()), 800u);
}

}  // namespace

namespace {

TEST_F(FeedbackPagesTest, ScreenshotOfAFilledFormWithTwoPictures) {
    FillIn();
    Pick(small);
    Pick(small);
    h.Step();
    auto shot = Shoot("feedback-form");
    // The picked picture's colour fills the first two slots; the third offers a pick.
    EXPECT_GT(PixelsNear(shot, Slots()[0]->img->gameObject(), engine::Color::FromBytes(200, 80, 60), 8), 20000);
    // The picked file has only 64 x 64 = 4,096 pixels, so more than 20,000 of its colour means it
    // is drawn enlarged over the slot.
    EXPECT_GT(PixelsNear(shot, Slots()[1]->img->gameObject(), engine::Color::FromBytes(200, 80, 60), 8), 20000);
    // Looks at the whole third slot, not just its image, so a picture spilling over from a
    // neighbour would be noticed too.
    EXPECT_EQ(PixelsNear(shot, Slots()[2]->gameObject(), engine::Color::FromBytes(200, 80, 60), 8), 0);
    EXPECT_EQ(Counter(), "2/4");
}

}  // namespace
