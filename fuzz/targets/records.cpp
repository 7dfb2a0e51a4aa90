// The reply records of the server API, read the way every call reads them:
// the request layer's reply handling, with the reply body from the fuzzer
// answered by the scripted HTTP client. The first byte picks the record (and
// the reader, engine or full); the rest is the body. A record read must also
// write out and read back to itself.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <tuple>

#include "FuzzInput.h"
#include "ScriptedHttp.h"
#include "backend/api/HttpRequest.h"
#include "backend/records/BattleRecords.h"
#include "backend/records/Records.h"
#include "engine/core/App.h"

static const bool quiet = fuzz::QuietLogs();

namespace {

namespace b = backend;
namespace bb = backend::battle;

// Every record a call of the server API reads its reply into.
using Replies = std::tuple<
    b::ResponseData, b::ResponsePageData, b::AreaCodeData, b::AreaInfoResponse, b::BoolResponse, b::IntResponse,
    b::FloatResponse, b::StringResponse, b::CUserSearchLogList, b::CheckVersion, b::CourseDetailsResponseData,
    b::CourseLabelGroupListInfo, b::CourseLabelList, b::CourseLabelTargetList, b::CourseToShowListInfo,
    b::CourseVideoUrls, b::FaqInfoList, b::FaqTypeList, b::FeedbackTypeList, b::ImageResponseData,
    b::InsertUserOnlineTimeOpenResponse, b::JHomePageList, b::JLogin, b::JRotationList, b::SSIResponeData,
    b::SaveFeedbackUserRecord, b::SaveLogData, b::SelectExerciseIntensity, b::SelectSettlement,
    b::SelectUserMotionGraphics, b::SelectUserPlayLog, b::SelectUserRank, b::SelectUserSportsInformation,
    b::SendVerificationCode, b::SendcheckUserStatus, b::SysConfigList, b::UploadImgResponeData, b::UserInfo,
    b::UserMessageDetailVO, b::UserMessageListVO, b::UserMessageTypeListVO, b::UserWeightChange, b::VersionList,
    b::selectHistoricalData, bb::JoinRoomReturenData, bb::ResponseDataV2<bool>, bb::ResponseDataV2<bb::RTMToken>,
    bb::ResponseDataV2<bb::RTCToken>, bb::ResponseDataV2<bb::RtcRtmToken>, bb::ResponseDataV2<bb::RoomDataItem>,
    bb::ResponseDataV2<bb::MemberListItem>, bb::ResponsePageData<std::vector<bb::RoomDataItem>>>;

struct Harness {
    engine::App app;
    fuzz::ScriptedHttp http{app.Queue(), [](auto client) { HttpRequest::SetClient(std::move(client)); }};
};

template <class T>
void ReadReply(Harness& h, bool engineReader) {
    bool answered = false;
    HttpRequest::SendRequest<T>(
        "http://127.0.0.1:9/fuzz", platform::HttpMethod::Get, nullptr, nullptr,
        [&](const T& record) {
            answered = true;
            auto reader = engineReader ? b::JsonReader::Engine : b::JsonReader::Full;
            std::string first = b::ToJsonText(record);
            auto again = b::ParseRecord<T>(first, reader);
            if (!again || b::ToJsonText(*again) != first) {
                std::fprintf(stderr, "%s does not read back as written:\n%s\n%s\n", b::JsonTypeName<T>().c_str(),
                             first.c_str(), again ? b::ToJsonText(*again).c_str() : "(unreadable)");
                std::abort();
            }
        },
        [&](const b::ResponseData&) { answered = true; }, engineReader);
    h.app.Queue().Drain();
    if (!answered) {
        std::fprintf(stderr, "a reply was neither a success nor a failure\n");
        std::abort();
    }
}

template <size_t... I>
void Dispatch(Harness& h, size_t which, bool engineReader, std::index_sequence<I...>) {
    ((which == I ? ReadReply<std::tuple_element_t<I, Replies>>(h, engineReader) : void()), ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Never destroyed: the framework's statics may go first at exit.
    static Harness& h = *new Harness;
    fuzz::FuzzInput in(data, size);
    uint8_t pick = in.Byte();
    h.http.Tick();
    h.http.body = in.Rest();
    constexpr size_t kCount = std::tuple_size_v<Replies>;
    Dispatch(h, (pick >> 1) % kCount, (pick & 1) != 0, std::make_index_sequence<kCount>{});
    return 0;
}
