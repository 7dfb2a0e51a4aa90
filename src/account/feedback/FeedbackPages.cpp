/*
 * Runs the feedback form: it fills in the problem types, lets the user pick up to four pictures,
 * checks the entries and submits them. A slot that has loaded its picture tells the grid through
 * actionOpenSuccess, and the grid answers with the next empty slot and a new count for the
 * counter. Submitting is a coroutine that uploads the pictures, waits until each has succeeded or
 * failed, and then saves the form with the ids it received. Replies can arrive after the page has
 * closed or been opened again, so callbacks hold their targets weakly and the save is tied to a
 * submission number.
 */
#include "account/feedback/FeedbackPages.h"

#include <algorithm>
#include <cctype>

#include "backend/api/MorvexaWebAPI.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Sprite.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/core/Utf8.h"
#include "engine/media/ImageCodec.h"
#include "platform/system/GalleryPick.h"
#include "services/mobile/MobileServices.h"
#include "shell/BrakmoorTool.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/helpers/MorvexaExtension.h"

namespace {

std::string L(const std::string& key) { return GameEntry::GetLocalText(key); }
void Toast(const std::string& text) {
    if (auto* stack = GameEntry::UIStack.Get()) stack->ShowToastPop(text);
}
// An empty string counts as blank too, as all_of is true for an empty range. The unsigned char
// matters: isspace is undefined for negative values, which the bytes of non-ASCII text can be.
bool Blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}
std::string TextOf(const engine::Weak<engine::InputField>& field) {
    auto* f = field.Get();
    return f ? f->text() : std::string();
}

}  // namespace

// The answers of one submission's uploads.
struct FeedbackUploads {
    // Goes up for a success, a failure and a picture that could not be encoded alike, so it
    // reaches the number of pictures in the end. failed counts a part of these, not a separate
    // group.
    int answered = 0;
    int failed = 0;
    std::vector<std::string> ids;  // in reply order
};

const std::string FeedbackToggle::kTemplate = "Assets/_Brakmoor/Prefab/My/Item/FeedbackToggle.prefab";
const std::string AddIssuePhotoButton::kTemplate = "Assets/_Brakmoor/Prefab/My/Item/AddIssuePhotoButton.prefab";

// ---- a photo slot ----

void AddIssuePhotoButton::Raise(std::vector<std::function<void()>>& handlers) {
    // Loops over a copy, so a handler may change the list while it runs. Empty functions are
    // skipped because calling one throws.
    for (auto copy = handlers; auto& h : copy)
        if (h) h();
}

void AddIssuePhotoButton::Start() {
    if (started_) return;
    started_ = true;
    // The template's picture size is kept here, and PickImage puts it back once the sprite is set.
    if (auto* i = img.Get()) size = i->rectTransform()->sizeDelta();
    if (auto* c = closeButton.Get()) c->gameObject()->SetActive(false);
    actionOpen.emplace_back([self = engine::Weak<AddIssuePhotoButton>(this)] {
        if (auto* me = self.Get()) me->OpenPhotoAction();
    });
    engine::Weak<AddIssuePhotoButton> self(this);
    if (auto* b = imageButton.Get())
        b->onClick.AddListener([self] {
            if (auto* me = self.Get()) me->Raise(me->actionOpen);
        });
    if (auto* c = closeButton.Get())
        c->onClick.AddListener([self] {
            if (auto* me = self.Get()) me->DestorySelf();
        });
}

void AddIssuePhotoButton::OpenPhotoAction() { PickImage(-1); }

void AddIssuePhotoButton::PickImage(int maxSize) {
    // The gallery answers later, when the slot may already have been removed, hence the weak
    // reference.
    engine::Weak<AddIssuePhotoButton> self(this);
    MobileServices::GalleryPick().PickImage("Select a PNG image", "image/png", [self, maxSize](const std::string& path) {
        auto* me = self.Get();
        if (!me || path.empty()) return;  // left the gallery without a choice
        std::string error;
        auto picked = platform::LoadPickedImage(path, maxSize, &error);
        if (!picked.texture) {
            engine::Log::Warning("picked picture not loaded: " + error);
            return;
        }
        me->IssueTexture2D = picked.texture;
        // Raised before isAddImg is set: the grid's AddButton adds one to its count for the
        // picture not yet marked. Setting the flag first would count it twice.
        me->Raise(me->actionOpenSuccess);
        // A filled slot can't be picked again; its picture is changed by removing it with the
        // cross and using an empty slot.
        if (auto* b = me->imageButton.Get()) b->set_interactable(false);
        if (auto* c = me->closeButton.Get()) c->gameObject()->SetActive(true);
        me->isAddImg = true;
        if (auto* i = me->img.Get()) {
            i->set_sprite(Brakmoor::Tool::Texture2DToSprite(picked.texture));
            i->set_color(engine::Color(1, 1, 1, 1));
            i->rectTransform()->set_sizeDelta(me->size);
        }
    });
}

void AddIssuePhotoButton::DestorySelf() {
    // The grid has to hear of it first, while this slot still counts as a picture, because
    // DestoryButton compares the count with the maximum.
    if (auto* grid = issuePhoto.Get()) grid->DestoryButton(this);
    engine::GameObject::Destroy(gameObject());
}

// ---- the grid ----

void IssuePhoto::Awake() { instance = this; }

int IssuePhoto::GetIssuePhotoNumber() const {
    int n = 0;
    for (auto& w : issuePhotoButtons)
        if (auto* slot = w.Get(); slot && slot->isAddImg) ++n;
    return n;
}

// Goes by the container's children, not by issuePhotoButtons, so the order is that on screen.
// Slots being destroyed are left out, and the texture of a returned slot is never null.
std::vector<AddIssuePhotoButton*> IssuePhoto::Pictures() const {
    std::vector<AddIssuePhotoButton*> out;
    auto* container = parent.Get();
    if (!container) return out;
    for (size_t i = 0; i < container->childCount(); ++i)
        if (auto* slot = container->GetChild(i)->GetComponent<AddIssuePhotoButton>();
            slot && !slot->gameObject()->isDestroying() && slot->isAddImg && slot->IssueTexture2D)
            out.push_back(slot);
    return out;
}

void IssuePhoto::Changed(int count) {
    if (onIssuePhotoChange) onIssuePhotoChange(count);
}

void IssuePhoto::AddButton(bool force) {
    // Counts the picture just chosen, whose flag is not set yet: with one picture marked and a
    // second arriving it reports 2. DestoryButton and ResetObject also pass through here and
    // correct the number with their own Changed call afterwards.
    Changed(GetIssuePhotoNumber() + 1);
    // Four slots are the limit. After the third picture there are three slots and a fourth is
    // added; after the fourth picture nothing is. Only force gets past this.
    if (!force && issuePhotoButtons.size() > 3) return;
    auto* container = parent.Get();
    auto* go = container ? engine::Templates::Instantiate(AddIssuePhotoButton::kTemplate, container) : nullptr;
    auto* slot = go ? go->GetComponent<AddIssuePhotoButton>() : nullptr;
    if (!slot) return;
    go->set_name("Photo" + std::to_string(issuePhotoButtons.size()));
    slot->issuePhoto = this;
    slot->actionOpen.emplace_back([] {});
    // This link makes the grid grow: a picture loaded in this slot brings the next empty one.
    slot->actionOpenSuccess.emplace_back([self = engine::Weak<IssuePhoto>(this)] {
        if (auto* me = self.Get()) me->AddButton(false);
    });
    issuePhotoButtons.emplace_back(slot);
}

void IssuePhoto::DestoryButton(AddIssuePhotoButton* slot) {
    // With fewer than four pictures an empty slot is already there. At four, the new one is forced
    // in as a fifth before the removed one is erased, which leaves three pictures and one empty
    // slot.
    if (GetIssuePhotoNumber() == kMaxPhotos) AddButton(true);  // an empty slot comes back
    // Slots that no longer exist are dropped in the same pass.
    std::erase_if(issuePhotoButtons, [slot](const auto& w) { return w.Get() == slot || !w.Get(); });
    Changed(GetIssuePhotoNumber());
}

// The list is emptied before AddButton so that its limit check sees no slots. AddButton reports 1
// for the new empty slot, so the final Changed(0) must come after it.
void IssuePhoto::ResetObject() {
    if (auto* container = parent.Get())
        for (size_t i = 0; i < container->childCount(); ++i) engine::GameObject::Destroy(container->GetChild(i));
    issuePhotoButtons.clear();
    AddButton(false);
    Changed(0);
}

// ---- counters ----

void ShowIssueNumber::Start() {
    if (!text) text = gameObject()->GetComponent<engine::Text>();
    // Needs the grid to have run Awake. The grid has a single change handler, so this replaces one
    // set earlier.
    if (auto* grid = IssuePhoto::instance.Get())
        grid->onIssuePhotoChange = [self = engine::Weak<ShowIssueNumber>(this)](int count) {
            if (auto* me = self.Get()) me->OnPhotoNumberChange(count);
        };
}

void ShowIssueNumber::OnPhotoNumberChange(int count) {
    if (auto* t = text.Get()) t->set_text(std::to_string(count) + "/" + std::to_string(IssuePhoto::kMaxPhotos));
}

void ShowInputFileNumber::Start() {
    if (bound_) return;
    bound_ = true;
    if (auto* field = input.Get()) {
        field->onValueChanged.AddListener([self = engine::Weak<ShowInputFileNumber>(this)](const std::string& value) {
            if (auto* me = self.Get()) me->Show(value);
        });
        // Shows the count for text already present, as the listener only hears of later changes.
        Show(field->text());
    }
}

void ShowInputFileNumber::Show(const std::string& value) {
    // Counts UTF-16 units, not bytes or visible signs: with the unit "/800", "abc" shows "3/800",
    // while one emoji outside the basic plane counts as 2.
    if (auto* t = text.Get()) t->set_text(std::to_string(engine::Utf16UnitCount(value)) + unit);
}

// ---- the form ----

void E04_1_1_Feedback::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    // A submission of an earlier open (cut short when the page closed) is over.
    submitting = false;
    // Makes a save still running from an earlier open stale: its reply finds another number and
    // leaves this form alone.
    ++submissions;
    if (auto* b = upLoad.Get()) b->set_interactable(true);
    PullData();
    GetFeedbackList();
    if (auto* field = specificProblem.Get()) {
        auto* rect = field->gameObject()->GetComponent<engine::RectTransform>();
        if (rect) rect->set_sizeDelta({rect->sizeDelta().x, 500});
    }
}

void E04_1_1_Feedback::PullData() {
    // The form can be opened repeatedly, and a second listener on the button would start two
    // uploads for one tap.
    if (bound_) return;
    bound_ = true;
    if (auto* b = upLoad.Get())
        b->onClick.AddListener([self = engine::Weak<E04_1_1_Feedback>(this)] {
            if (auto* me = self.Get(); me && !me->submitting) me->StartCoroutine(me->UploadIessue());
        });
    // The description fits the save's request line whatever it is written in.
    if (auto* field = specificProblem.Get()) {
        field->set_characterLimit(kDescriptionCharacters);
        // Measures the new character in UTF-8 and answers 0 to refuse it. With 2398 bytes entered,
        // a two-byte character just fits at 2400, while a three-byte one would make 2401 and is
        // turned down. 800 three-byte characters meet both limits exactly.
        field->onValidateInput = [](const std::string& text, int, char32_t added) -> char32_t {
            const std::string one = MorvexaExtension::Encode(std::u32string(1, added));
            return text.size() + one.size() > kDescriptionBytes ? 0 : added;
        };
    }
}

void E04_1_1_Feedback::GetFeedbackList() {
    MorvexaWebAPI::GetFeedbackTypeList(
        [self = engine::Weak<E04_1_1_Feedback>(this)](const backend::FeedbackTypeList& reply) {
            auto* me = self.Get();
            if (!me) return;
            me->AddChild(reply.data);
            if (auto* p = me->parent.Get()) MorvexaExtension::RefreshLayout(p);
        },
        nullptr);
}

void E04_1_1_Feedback::AddChild(const std::vector<backend::FeedbackTypeListDataItem>& types) {
    // The list is fetched at each open, so the chips of the earlier reply go first or the types
    // would appear twice.
    ClearChild();
    auto* container = parent.Get();
    if (!container) return;
    for (const auto& type : types) {
        auto* go = engine::Templates::Instantiate(FeedbackToggle::kTemplate, container);
        auto* toggle = go ? go->GetComponent<FeedbackToggle>() : nullptr;
        if (!toggle) continue;
        go->set_name("Type_" + type.uuid);
        toggle->feedback = type;
        if (auto* t = toggle->total.Get()) t->set_text(type.typeName);
        feedbackToggles.emplace_back(toggle);
    }
}

void E04_1_1_Feedback::ClearChild() {
    for (auto& w : feedbackToggles)
        if (auto* t = w.Get()) engine::GameObject::Destroy(t->gameObject());
    feedbackToggles.clear();
}

// Empties the entries, the ticks and the photo grid, so the form starts afresh whenever it is
// revealed.
void E04_1_1_Feedback::OnReveal() {
    UIViewForm::OnReveal();
    ClearInputData();
    if (auto* grid = issuePhoto.Get()) grid->ResetObject();
}

void E04_1_1_Feedback::ClearInputData() {
    for (auto* field : {specificProblem.Get(), phoneNumber.Get(), userName.Get()})
        if (field) field->set_text("");
    for (auto& w : feedbackToggles)
        if (auto* t = w.Get())
            if (auto* toggle = t->toggle.Get()) toggle->set_isOn(false);
}

std::vector<std::string> E04_1_1_Feedback::GetFeedBackToggles() const {
    std::vector<std::string> out;
    for (auto& w : feedbackToggles)
        if (auto* t = w.Get(); t && t->toggle && t->toggle->isOn()) out.push_back(t->feedback.uuid);
    return out;
}

// The order decides which message is shown: with a type ticked, a description of three spaces and
// no phone, the answer is "no specific problem". Only the description is tested for blanks.
std::string E04_1_1_Feedback::FormProblem(bool anyType, const std::string& description, const std::string& phone,
                                          const std::string& name, int pictures) {
    if (!anyType) return "no select problem type";
    if (Blank(description)) return "no specific problem";
    if (phone.empty()) return "no phone number";  // blanks count as filled
    if (name.empty()) return "no user name";
    if (pictures == 0) return "no photo problem";
    return {};
}

bool E04_1_1_Feedback::CompleteForm() {
    auto* grid = issuePhoto.Get();
    const std::string problem =
        FormProblem(!GetFeedBackToggles().empty(), TextOf(specificProblem), TextOf(phoneNumber), TextOf(userName),
                    grid ? static_cast<int>(grid->Pictures().size()) : 0);
    if (problem.empty()) return false;
    Toast(L(problem));
    return true;
}

engine::Routine E04_1_1_Feedback::UploadIessue() {
    uploadSucessNum = 0;
    uploadPhotoUuid.clear();
    // Counted once: a picture removed while the uploads run does not change
    // how many answers are awaited.
    auto* grid = issuePhoto.Get();
    // These raw pointers are used only before the co_await; after it, slots may have been removed.
    const auto pictures = grid ? grid->Pictures() : std::vector<AddIssuePhotoButton*>{};
    if (CompleteForm()) co_return;
    submitting = true;
    const int submission = submissions;
    if (auto* b = upLoad.Get()) b->set_interactable(false);

    // Shared with the upload callbacks, so a late reply still has a place to write even if the
    // coroutine has ended.
    auto uploads = std::make_shared<FeedbackUploads>();
    const int count = static_cast<int>(pictures.size());
    for (auto* slot : pictures) {
        auto bytes = engine::EncodePng(*slot->IssueTexture2D);
        if (bytes.empty()) {
            // No request goes out for this picture, so it has to be counted as answered here, or
            // the wait would never end.
            ++uploads->failed;
            ++uploads->answered;
            continue;
        }
        MorvexaWebAPI::UploadImage(
            "issuePhoto.png", bytes,
            [uploads](const backend::UploadImgResponeData& reply) {
                uploads->ids.push_back(reply.fileUuId);
                ++uploads->answered;
            },
            [uploads](const backend::ResponseData& reply) {
                engine::Log::Warning("feedback picture not uploaded: " + std::to_string(reply.code) + " " + reply.msg);
                ++uploads->failed;
                ++uploads->answered;
            });
    }
    // A named predicate: a capturing lambda made inside the co_await
    // expression is destroyed one time too many by this compiler.
    FeedbackUploads* progress = uploads.get();
    const std::function<bool()> allAnswered = [progress, count] { return progress->answered >= count; };
    co_await engine::WaitUntil(allAnswered);
    // A failed upload doesn't stop the save. With three pictures and one failure, answered is 3,
    // two ids are sent and the toast ends in ": 1".
    uploadSucessNum = uploads->answered;
    uploadPhotoUuid = uploads->ids;
    for (const auto& id : uploadPhotoUuid) engine::Log::Error("uploadPhotoUuid:" + id);

    const auto types = GetFeedBackToggles();
    engine::Weak<E04_1_1_Feedback> self(this);
    // Used by both outcomes of the save. It unlocks the button and returns the page, or returns
    // null and touches nothing when the page is gone or has been opened again.
    auto finished = [self, submission]() -> E04_1_1_Feedback* {
        auto* me = self.Get();
        if (!me || me->submissions != submission) return nullptr;  // the page was opened again since
        me->submitting = false;
        if (auto* b = me->upLoad.Get()) b->set_interactable(true);
        return me;
    };
    const int failed = uploads->failed;
    MorvexaWebAPI::PullFeedbackTypeList(
        TextOf(specificProblem), TextOf(userName), TextOf(phoneNumber), &uploadPhotoUuid, &types,
        [finished, failed](const backend::SaveFeedbackUserRecord& reply) {
            auto* me = finished();
            if (!me) return;
            Toast(failed > 0 ? L("Pictures not sent") + ": " + std::to_string(failed) : reply.msg);
            me->PushAndOpen(UIFormAssetNames::UIViewE04_1_1_1FeedbackOK);
        },
        [finished](const backend::ResponseData& reply) {
            // The form stays as it is, for another try.
            if (finished()) Toast(reply.msg.empty() ? L("Feedback not sent") : reply.msg);
        });
}
