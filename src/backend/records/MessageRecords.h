/*
 * Describes replies as plain data in three shapes: a list, one record or a text under `data`;
 * members placed directly beside the base's own; and a reply with nothing beyond the base. A
 * type's Fields is the single description of its JSON form, used by the binding for both reading
 * and writing. Control enters at the envelope, which passes itself to the base's Fields and then
 * binds its own keys, and the binding walks into nested records from there. Text such as times,
 * HTML or Base64 is carried as received, neither decoded nor checked here.
 */
#pragma once

// Messages, help, feedback, share pictures, upload and the version list.

#include <cstdint>
#include <string>
#include <vector>

#include "backend/records/ResponseData.h"

namespace backend {

struct UserMessageType {
    static constexpr const char* kTypeName = "UserMessageType";

    std::string messageTypeIconPath;
    std::string messageTypeName;
    std::string messageTypeUuid;
    // Any string is accepted, so code that parses this as a time must cope with an empty or
    // unexpected format.
    std::string newestMessageSendTime;
    std::string newestTitle;
    // 0 when nothing is unread, but also when the reply has no usable number. 12 and 12.0 read as
    // 12; the text "12" leaves 0.
    int unreadMessageNumber = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("messageTypeIconPath", self.messageTypeIconPath);
        v("messageTypeName", self.messageTypeName);
        v("messageTypeUuid", self.messageTypeUuid);
        v("newestMessageSendTime", self.newestMessageSendTime);
        v("newestTitle", self.newestTitle);
        v("unreadMessageNumber", self.unreadMessageNumber);
    }
};

struct UserMessageTypeListVO : ResponsePageData {
    static constexpr const char* kTypeName = "UserMessageTypeListVO";

    // A missing or null `data` gives an empty list, not a read failure, so an empty list alone
    // does not show that the request succeeded.
    std::vector<UserMessageType> data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

struct UserMessage {
    static constexpr const char* kTypeName = "UserMessage";

    std::string messageSendTime;
    std::string messageUuid;
    std::string picturePath;
    // Text, not a bool or int: JSON 1 or true is ignored and leaves it empty, while "1" is kept as
    // it is.
    std::string readState;
    std::string title;
    // Text as well, despite the yes/no name. Test it against the exact string expected; a
    // non-empty check would also accept "0".
    std::string isHaveContent;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("messageSendTime", self.messageSendTime);
        v("messageUuid", self.messageUuid);
        v("picturePath", self.picturePath);
        v("readState", self.readState);
        v("title", self.title);
        v("isHaveContent", self.isHaveContent);
    }
};

struct UserMessageListVO : ResponsePageData {
    static constexpr const char* kTypeName = "UserMessageListVO";

    std::vector<UserMessage> data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

// `type` tells how the message page shows `content`.
struct UserMessageDetail {
    static constexpr const char* kTypeName = "UserMessageDetail";

    std::string content;
    // 0 is also the result of a missing key or a value that is no whole number, so it does not
    // prove that the server chose 0.
    int type = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("content", self.content);
        v("type", self.type);
    }
};

struct UserMessageDetailVO : ResponsePageData {
    static constexpr const char* kTypeName = "UserMessageDetailVO";

    // One object, not a list: an array here leaves `content` empty and `type` at 0.
    UserMessageDetail data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

struct FaqTypeListDataItem {
    static constexpr const char* kTypeName = "FaqTypeListDataItem";

    // An id too large for int is refused, not cut down: with a 32-bit int, 3000000000 leaves 0.
    int typeId = 0;
    std::string typeName;
    std::string typeUrl;
    // Only carried along; reading keeps the server's order, so a caller that wants this order has
    // to sort.
    int sortNo = 0;
    std::string fileOssUuid;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("typeId", self.typeId);
        v("typeName", self.typeName);
        v("typeUrl", self.typeUrl);
        v("sortNo", self.sortNo);
        v("fileOssUuid", self.fileOssUuid);
    }
};

struct FaqTypeList : ResponsePageData {
    static constexpr const char* kTypeName = "FaqTypeList";

    std::vector<FaqTypeListDataItem> data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

// `fqDesc` is HTML.
struct FaqInfoListDataItem {
    static constexpr const char* kTypeName = "FaqInfoListDataItem";

    int fqId = 0;
    std::string fqDesc;
    int sortNo = 0;
    std::string fqTitle;
    // Sent together with `typeName` in the same item; nothing here checks that the two agree or
    // match an entry of FaqTypeList.
    int fqType = 0;
    std::string typeName;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("fqId", self.fqId);
        v("fqDesc", self.fqDesc);
        v("sortNo", self.sortNo);
        v("fqTitle", self.fqTitle);
        v("fqType", self.fqType);
        v("typeName", self.typeName);
    }
};

struct FaqInfoList : ResponsePageData {
    static constexpr const char* kTypeName = "FaqInfoList";

    // Each element starts from a fresh default item, so a key missing from one entry does not pick
    // up the value of the entry before it.
    std::vector<FaqInfoListDataItem> data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

struct FeedbackTypeListDataItem {
    static constexpr const char* kTypeName = "FeedbackTypeListDataItem";

    // The feedback types are identified by text, unlike FaqTypeListDataItem with its int `typeId`,
    // so the two kinds of id are not interchangeable.
    std::string uuid;
    std::string typeName;
    int sortNo = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("uuid", self.uuid);
        v("typeName", self.typeName);
        v("sortNo", self.sortNo);
    }
};

struct FeedbackTypeList : ResponsePageData {
    static constexpr const char* kTypeName = "FeedbackTypeList";

    std::vector<FeedbackTypeListDataItem> data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

// Adds no members, so whatever the reply says is in the base. It still sets its own kTypeName, so
// that failure texts name this reply and not the base.
struct SaveFeedbackUserRecord : ResponseData {
    static constexpr const char* kTypeName = "SaveFeedbackUserRecord";

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponseData::Fields(self, v);
    }
};

// `data` is the picture as Base64 text.
struct ImageResponseData : ResponseData {
    static constexpr const char* kTypeName = "ImageResponseData";

    // Has to be decoded before use as picture bytes. An object or null under this key leaves it
    // empty.
    std::string data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponseData::Fields(self, v);
        v("data", self.data);
    }
};

// `absUrl` is the full URL of the stored file; `fileUuId` its id.
struct UploadImgResponeData : ResponseData {
    static constexpr const char* kTypeName = "UploadImgResponeData";

    // These four sit at the top level of the reply, beside the base members. If they came nested
    // in a `data` object they would not be found and would stay empty.
    std::string fileName;
    std::string absUrl;
    std::string url;
    std::string fileUuId;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponseData::Fields(self, v);
        v("fileName", self.fileName);
        v("absUrl", self.absUrl);
        v("url", self.url);
        // The unusual capitals are part of the key: lookup is case-sensitive, so "fileUuid" would
        // not match.
        v("fileUuId", self.fileUuId);
    }
};

// Only `id` and `downloadCount` are numbers. `versionNo` is text, and a plain string comparison
// puts "1.10" before "1.9", so compare versions part by part.
struct VersionListData {
    static constexpr const char* kTypeName = "VersionListData";

    int id = 0;
    std::string versionNo;
    std::string versionName;
    std::string versionStatus;
    // Text, as in CheckVersionData: a bare 0 in the JSON leaves it empty, while "0" is kept. Treat
    // empty as unknown, not as 0.
    std::string updateType;
    std::string fileOssUuid;
    std::string versionDescription;
    int downloadCount = 0;
    std::string deviceBrand;
    std::string systemModel;
    std::string systemVersion;
    std::string agentCode;
    std::string createUserUuid;
    std::string createTime;
    std::string updateUserUuid;
    std::string updateTime;
    std::string validity;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        // The writer's ordered JSON object keeps the order of these calls, so moving a line
        // changes the order of keys in the output but not what is read.
        v("id", self.id);
        v("versionNo", self.versionNo);
        v("versionName", self.versionName);
        v("versionStatus", self.versionStatus);
        v("updateType", self.updateType);
        v("fileOssUuid", self.fileOssUuid);
        v("versionDescription", self.versionDescription);
        v("downloadCount", self.downloadCount);
        v("deviceBrand", self.deviceBrand);
        v("systemModel", self.systemModel);
        v("systemVersion", self.systemVersion);
        v("agentCode", self.agentCode);
        v("createUserUuid", self.createUserUuid);
        v("createTime", self.createTime);
        v("updateUserUuid", self.updateUserUuid);
        v("updateTime", self.updateTime);
        v("validity", self.validity);
    }
};

struct VersionList : ResponsePageData {
    static constexpr const char* kTypeName = "VersionList";

    // Versions stay in the order received; nothing here puts the newest first.
    std::vector<VersionListData> data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

}  // namespace backend
