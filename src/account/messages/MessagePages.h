#pragma once

#include <any>
#include <optional>
#include <string>
#include <vector>

#include "backend/records/MessageRecords.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/Text.h"
#include "shell/UIViewForm.h"
#include "ui/lists/MorvexaOSAListAdapter.h"

// One category row of the message-type page; its button is "TypeMessage".
class TypeMessageItem : public engine::Component, public IOSAListItem {
public:
    engine::Weak<engine::Image> Icon;
    engine::Weak<engine::Text> Title, Time, NewestTitle, UnreadMessage;
    engine::Weak<engine::GameObject> UnreadMessageParent;
    std::optional<backend::UserMessageType> Data;
    int DataIndex = -1;

    void SetData(const std::any& model, int index) override;
    std::unique_ptr<engine::Component> Clone() const override;
    static const std::string kTemplate;
};

// One message row (its button is "ListMessage"); its height follows the
// title.
class UserMessageItem : public engine::Component, public IOSAListItem, public RebuildOSAItem {
public:
    engine::Weak<engine::Image> Img;
    engine::Weak<engine::Text> Title;
    engine::Weak<engine::VerticalLayoutGroup> layoutGroup;
    engine::Weak<engine::ContentSizeFitter> sizeFitter;
    std::optional<backend::UserMessage> Data;
    int DataIndex = -1;

    void SetData(const std::any& model, int index) override;
    void MarkForRebuild() override;
    void UnmarkForRebuild() override;
    std::unique_ptr<engine::Component> Clone() const override;
    static const std::string kTemplate;
};

// The message categories with their newest message and unread count.
class MyMessageHomeForm : public UIViewForm {
public:
    engine::Weak<MorvexaOSAListAdapter> messageHomeListAdapter;

    void OnInit(const std::any& userData) override;
    void InternalSetVisible(bool visible) override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;
    void GetMoreData(MorvexaOSAListAdapter::FetchDone done);
};

// The messages of one category.
class MyMessageListForm : public UIViewForm {
public:
    struct MyMessageListFormData {
        std::string uuid;
        std::string title;
    };
    // The content of a course message.
    struct MessageCourseData {
        std::string courseUUid;
        std::vector<std::string> courseShowLabelUuids;
        // None unless `json` is an object whose courseUUid is a text and
        // whose courseShowLabelUuids (when present) is a list of texts.
        static std::optional<MessageCourseData> Parse(const std::string& json);
    };

    engine::Weak<MorvexaOSAListAdapter> messageHomeListAdapter;
    engine::Weak<engine::Text> Title;
    std::optional<MyMessageListFormData> myMessageListFormData;

    void OnInit(const std::any& userData) override;
    void OnOpen(const std::any& userData) override;
    void InternalSetVisible(bool visible) override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;
    void GetMoreData(MorvexaOSAListAdapter::FetchDone done);
    void JumpPageOfMessageDetail(const backend::UserMessageDetailVO* reply);

    // Only web addresses open in the web page: a message could otherwise
    // point the page at a local file or any other scheme.
    static bool IsWebAddress(const std::string& content);
};

void RegisterMessageTemplates();
