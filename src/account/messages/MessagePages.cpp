/*
 * Runs the two message pages: the categories with their unread counts, and the messages of one
 * category. A tapped category opens the second page with its id and name; a tapped message is
 * marked read, and its detail is fetched and opened as a web page or a course. Both lists load
 * through StartFeach, which asks for the page after the rows already held and passes the reply to
 * the list's done callback. Answers can arrive after a page or row is gone, so the callbacks that
 * use one hold it weakly.
 */
#include "account/messages/MessagePages.h"

#include <nlohmann/json.hpp>

#include "backend/api/MorvexaWebAPI.h"
#include "backend/cache/WebTextureManager.h"
#include "backend/records/CourseRecords.h"
#include "engine/canvas/Layout.h"
#include "engine/canvas/Sprite.h"
#include "engine/core/Log.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/UIFormAssetNames.h"
#include "shell/h5/H5UIView.h"
#include "shell/helpers/BrakmoorExtension.h"
#include "shell/helpers/MorvexaExtension.h"

namespace {

// Derives the page from the rows held: with a page size of 10, 0 rows give page 1 and 20 rows give
// page 3. This holds while the loaded pages are full; 13 rows would give page 2 again. A null list
// counts as empty.
int NextPage(const MorvexaOSAListAdapter* list) {
    return (list ? list->Data()->Count() : 0) / MorvexaConfig::PageSize + 1;
}

template <class Row>
Row* RowOf(const engine::UIButtonMessage& msg) {
    // The button may sit deeper inside the row, so the row is searched for upwards from it.
    // Callers must expect null.
    auto* go = msg.buttonObject();
    return go ? go->GetComponentInParent<Row>() : nullptr;
}

void RebuildSoon(MorvexaOSAListAdapter* list) {
    if (list) list->ScheduleComputeVisibilityTwinPass();
}

}  // namespace

// ---- rows ----

const std::string TypeMessageItem::kTemplate = "Assets/_Brakmoor/Prefab/My/Item/TypeMessageItem.prefab";
const std::string UserMessageItem::kTemplate = "Assets/_Brakmoor/Prefab/My/Item/UserMessageItem.prefab";

// A model of another type clears Data and leaves the widgets as they were; the click handler then
// ignores the row.
void TypeMessageItem::SetData(const std::any& model, int index) {
    const auto* type = std::any_cast<backend::UserMessageType>(&model);
    Data = type ? std::optional(*type) : std::nullopt;
    DataIndex = index;
    if (!type) return;
    if (auto* icon = Icon.Get()) {
        // Rows are reused, so the old icon is removed and the image made transparent until the new
        // one arrives. Otherwise the previous category's icon or a blank square would show.
        icon->set_sprite(nullptr);
        icon->set_color(engine::Color(1, 1, 1, 0));
        WebTextureManager::GetSprite(type->messageTypeIconPath,
                                     [weak = Icon, url = type->messageTypeIconPath,
                                      self = engine::Weak<TypeMessageItem>(this)](engine::SpritePtr sprite) {
                                         auto* me = self.Get();
                                         // A recycled row may show another category by now.
                                         if (!me || !me->Data || me->Data->messageTypeIconPath != url) return;
                                         // Without a sprite the image stays transparent.
                                         if (auto* img = weak.Get(); img && sprite) {
                                             img->set_sprite(sprite);
                                             img->set_color(engine::Color(1, 1, 1, 1));
                                         }
                                     });
    }
    if (auto* t = Title.Get()) t->set_text(type->messageTypeName);
    if (auto* t = Time.Get()) t->set_text(type->newestMessageSendTime);
    if (auto* t = NewestTitle.Get()) t->set_text(MorvexaExtension::SetTextWithEllipsis(type->newestTitle, t, "..."));
    const bool unread = type->unreadMessageNumber > 0;
    if (auto* badge = UnreadMessageParent.Get()) badge->SetActive(unread);
    if (auto* t = UnreadMessage.Get()) t->set_text(std::to_string(type->unreadMessageNumber));
}

// Returns a blank component: neither the data nor the widget references are copied.
std::unique_ptr<engine::Component> TypeMessageItem::Clone() const { return std::make_unique<TypeMessageItem>(); }

void UserMessageItem::SetData(const std::any& model, int index) {
    const auto* message = std::any_cast<backend::UserMessage>(&model);
    Data = message ? std::optional(*message) : std::nullopt;
    DataIndex = index;
    if (!message) return;
    if (auto* img = Img.Get()) {
        const bool picture = !message->picturePath.empty();
        // Set in both directions because a reused row may have been left hidden by a message
        // without a picture.
        img->gameObject()->SetActive(picture);
        if (picture) BrakmoorExtension::SetWebImage(img, message->picturePath);
    }
    if (auto* t = Title.Get()) t->set_text(message->title);
}

// Switches on the layout components that UnmarkForRebuild switches off again. The calls belong in
// pairs, or the components would go on arranging the row after its rebuild.
void UserMessageItem::MarkForRebuild() {
    if (auto* l = layoutGroup.Get()) l->set_enabled(true);
    if (auto* f = sizeFitter.Get()) f->set_enabled(true);
}

void UserMessageItem::UnmarkForRebuild() {
    if (auto* l = layoutGroup.Get()) l->set_enabled(false);
    if (auto* f = sizeFitter.Get()) f->set_enabled(false);
}

std::unique_ptr<engine::Component> UserMessageItem::Clone() const { return std::make_unique<UserMessageItem>(); }

// ---- the type page ----

void MyMessageHomeForm::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    if (auto* list = messageHomeListAdapter.Get())
        list->StartFeach = [self = engine::Weak<MyMessageHomeForm>(this)](MorvexaOSAListAdapter::FetchDone done) {
            if (auto* me = self.Get()) me->GetMoreData(std::move(done));
        };
}

// Shown again: the categories come afresh from page 1, with the unread
// counts the server has now.
void MyMessageHomeForm::InternalSetVisible(bool visible) {
    UIViewForm::InternalSetVisible(visible);
    auto* list = messageHomeListAdapter.Get();
    // An uninitialised list is skipped, as it has nothing to reset yet. Hiding keeps the rows
    // here, unlike on the list page, which resets both ways.
    if (visible && list && list->IsInitialized()) list->ReSetOSA();
    RebuildSoon(list);
}

void MyMessageHomeForm::GetMoreData(MorvexaOSAListAdapter::FetchDone done) {
    MorvexaWebAPI::SelectUserMessageTypeListByPage(
        NextPage(messageHomeListAdapter.Get()), MorvexaConfig::PageSize,
        [done](const backend::UserMessageTypeListVO& reply) { done(&reply.data, reply.pageNum >= reply.totalPage); },
        nullptr);
}

void MyMessageHomeForm::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    if (msg.ButtonName != "TypeMessage") return;
    auto* row = RowOf<TypeMessageItem>(msg);
    if (!row || !row->Data) return;
    // MyMessageListForm::OnOpen reads this back with any_cast, which matches the exact type and
    // does not convert, so both sides must use MyMessageListFormData.
    PushAndOpen(UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F00_MessageList),
                std::any(MyMessageListForm::MyMessageListFormData{row->Data->messageTypeUuid,
                                                                  row->Data->messageTypeName}));
}

// ---- the list page ----

std::optional<MyMessageListForm::MessageCourseData> MyMessageListForm::MessageCourseData::Parse(
    const std::string& json) {
    // With false as the third argument, malformed text gives a discarded value instead of an
    // exception. That is no object, so the next line returns nothing for it.
    auto doc = nlohmann::json::parse(json, nullptr, false);
    if (!doc.is_object() || !doc.contains("courseUUid") || !doc["courseUUid"].is_string()) return std::nullopt;
    MessageCourseData data;
    data.courseUUid = doc["courseUUid"].get<std::string>();
    // Labels are optional: {"courseUUid":"a"} gives an empty list, and so does a null. A value
    // that is no array, or an entry that is no string, rejects the whole content instead of
    // opening the course with part of its labels.
    if (doc.contains("courseShowLabelUuids") && !doc["courseShowLabelUuids"].is_null()) {
        const auto& labels = doc["courseShowLabelUuids"];
        if (!labels.is_array()) return std::nullopt;
        for (const auto& l : labels) {
            if (!l.is_string()) return std::nullopt;
            data.courseShowLabelUuids.push_back(l.get<std::string>());
        }
    }
    return data;
}

bool MyMessageListForm::IsWebAddress(const std::string& content) {
    auto starts = [&](const char* scheme) {
        const std::string s(scheme);
        if (content.size() <= s.size()) return false;
        for (size_t i = 0; i < s.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(content[i])) != s[i]) return false;
        return true;
    };
    return starts("http://") || starts("https://");
}

void MyMessageListForm::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    if (auto* list = messageHomeListAdapter.Get())
        list->StartFeach = [self = engine::Weak<MyMessageListForm>(this)](MorvexaOSAListAdapter::FetchDone done) {
            if (auto* me = self.Get()) me->GetMoreData(std::move(done));
        };
}

void MyMessageListForm::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    const auto* data = std::any_cast<MyMessageListFormData>(&userData);
    // Data of another type clears the field, so the category of an earlier opening is not
    // requested again.
    myMessageListFormData = data ? std::optional(*data) : std::nullopt;
    if (myMessageListFormData)
        if (auto* t = Title.Get()) t->set_text(myMessageListFormData->title);
}

// Emptied on every show and hide, so the list always starts from page 1 with
// the read marks the server has.
void MyMessageListForm::InternalSetVisible(bool visible) {
    UIViewForm::InternalSetVisible(visible);
    if (auto* list = messageHomeListAdapter.Get(); list && list->IsInitialized()) list->ReSetOSA();
}

void MyMessageListForm::GetMoreData(MorvexaOSAListAdapter::FetchDone done) {
    MorvexaWebAPI::SelectUserMessageListByPage(
        myMessageListFormData ? myMessageListFormData->uuid : std::string(), NextPage(messageHomeListAdapter.Get()),
        MorvexaConfig::PageSize,
        [done](const backend::UserMessageListVO& reply) { done(&reply.data, reply.pageNum >= reply.totalPage); },
        nullptr);
}

void MyMessageListForm::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    if (msg.ButtonName != "ListMessage") return;
    auto* row = RowOf<UserMessageItem>(msg);
    if (!row || !row->Data) return;
    // A copy, because the row may be given another message while the calls below run.
    const backend::UserMessage m = *row->Data;
    // Sent before the content check, so a message with nothing to open is marked read too.
    MorvexaWebAPI::UpdateUserMessageReadState(m.messageUuid);
    // The flag is text; a value other than "1" ends here without a detail request.
    if (m.isHaveContent != "1") return;
    MorvexaWebAPI::GetUserMessageDetail(
        m.messageUuid,
        [self = engine::Weak<MyMessageListForm>(this)](const backend::UserMessageDetailVO& reply) {
            if (auto* me = self.Get()) me->JumpPageOfMessageDetail(&reply);
        },
        nullptr);
}

// The type decides how the content is read: 0 as HTML, 1 as a web address, 2 as JSON naming a
// course. Other types open nothing, and neither does content that fails its check.
void MyMessageListForm::JumpPageOfMessageDetail(const backend::UserMessageDetailVO* reply) {
    if (!reply) return;
    const auto& detail = reply->data;
    const std::string h5 = UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::H5);
    const std::string title = GameEntry::GetLocalText("Message details");
    switch (detail.type) {
        case 0:
            PushAndOpen(h5, std::any(H5UIView::OpenH5Data(H5UIView::OpenH5Type::HTMLString, title, detail.content)));
            break;
        case 1:
            // Keeps other schemes, such as file: or javascript:, from reaching the web view.
            if (!IsWebAddress(detail.content)) {
                engine::Log::Warning("message address is not http or https; not opened");
                return;
            }
            PushAndOpen(h5, std::any(H5UIView::OpenH5Data(H5UIView::OpenH5Type::URL, title, detail.content)));
            break;
        case 2: {
            auto course = MessageCourseData::Parse(detail.content);
            if (!course) {
                engine::Log::Warning("course message content does not read; nothing opened");
                return;
            }
            // Repacks the parsed message into the record passed to the course page as its user
            // data.
            backend::CourseToShowInfo info;
            info.courseUuid = course->courseUUid;
            info.courseShowLabelUuids = course->courseShowLabelUuids;
            PushAndOpen(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_CourseDetails), std::any(info));
            break;
        }
        default:
            break;
    }
}
