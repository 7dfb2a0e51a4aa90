#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/records/MessageRecords.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/InputField.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/Toggle.h"
#include "engine/core/Routine.h"
#include "engine/media/Texture.h"
#include "shell/UIViewForm.h"

class IssuePhoto;

// One problem type of the form.
class FeedbackToggle : public engine::Component {
public:
    backend::FeedbackTypeListDataItem feedback;
    engine::Weak<engine::Text> total;
    engine::Weak<engine::Toggle> toggle;
    static const std::string kTemplate;
};

// One slot of the photo grid: tap to pick a picture, the cross removes it.
class AddIssuePhotoButton : public engine::Component {
public:
    engine::Weak<engine::Image> img;
    engine::Vec2 size{};
    engine::Weak<engine::Button> imageButton, closeButton;
    std::vector<std::function<void()>> actionOpen;
    std::vector<std::function<void()>> actionOpenSuccess;
    engine::Weak<IssuePhoto> issuePhoto;
    engine::TexturePtr IssueTexture2D;
    bool isAddImg = false;

    void Start() override;
    void OpenPhotoAction();
    void PickImage(int maxSize);
    void DestorySelf();
    static const std::string kTemplate;

private:
    void Raise(std::vector<std::function<void()>>& handlers);
    bool started_ = false;
};

// The photo grid: one empty slot below four pictures.
class IssuePhoto : public engine::Component {
public:
    static inline engine::Weak<IssuePhoto> instance;
    static constexpr int kMaxPhotos = 4;

    engine::Weak<engine::GameObject> parent;
    std::vector<engine::Weak<AddIssuePhotoButton>> issuePhotoButtons;
    std::function<void(int)> onIssuePhotoChange;
    int MaxIssuePhotoNumber = kMaxPhotos;  // not read: the limit is fixed

    void Awake() override;
    int GetIssuePhotoNumber() const;
    void AddButton(bool force);
    void DestoryButton(AddIssuePhotoButton* slot);
    void ResetObject();
    // The slots holding a picture, in slot order.
    std::vector<AddIssuePhotoButton*> Pictures() const;

private:
    void Changed(int count);
};

// The picture counter: "2/4".
class ShowIssueNumber : public engine::Component {
public:
    engine::Weak<engine::Text> text;
    void Start() override;
    void OnPhotoNumberChange(int count);
};

// A character counter beside an input field (16-bit text units).
class ShowInputFileNumber : public engine::Component {
public:
    std::string unit;
    engine::Weak<engine::InputField> input;
    engine::Weak<engine::Text> text;
    void Start() override;
    void Show(const std::string& value);

private:
    bool bound_ = false;
};

// Empty components the form's view carries.
class FeedbackType : public engine::Component {};
class UpdateIssuePhoto : public engine::Component {};

// The feedback form: problem types, a description, contact phone and name,
// one to four pictures.
class E04_1_1_Feedback : public UIViewForm {
public:
    // The description's limit in characters, and in UTF-8 bytes: the save
    // is a GET, whose request line the server takes up to 8 KiB, so the
    // description (encoded up to three times its bytes) must stay well
    // below that with the other fields.
    static constexpr int kDescriptionCharacters = 800;
    static constexpr size_t kDescriptionBytes = 2400;

    engine::Weak<engine::GameObject> parent;
    engine::Weak<engine::Button> upLoad;
    engine::Weak<engine::InputField> specificProblem, phoneNumber, userName;
    engine::Weak<IssuePhoto> issuePhoto;
    std::vector<engine::Weak<FeedbackToggle>> feedbackToggles;
    int uploadSucessNum = 0;
    std::vector<std::string> uploadPhotoUuid;
    // True from the tap until the save has answered: one submission at a time.
    bool submitting = false;
    int submissions = 0;

    void OnOpen(const std::any& userData) override;
    void OnReveal() override;

    void PullData();
    void GetFeedbackList();
    void AddChild(const std::vector<backend::FeedbackTypeListDataItem>& types);
    void ClearChild();
    void ClearInputData();
    std::vector<std::string> GetFeedBackToggles() const;
    // True (after the toast) when the form is incomplete.
    bool CompleteForm();
    engine::Routine UploadIessue();

    // The first failing rule's key, empty when the form is complete.
    static std::string FormProblem(bool anyType, const std::string& description, const std::string& phone,
                                   const std::string& name, int pictures);

private:
    bool bound_ = false;
};

// The confirmation after a saved feedback.
class E04_1_1_1FeedbackOK : public UIViewForm {
public:
    engine::Weak<engine::Text> total, content;
};

void RegisterFeedbackTemplates();
