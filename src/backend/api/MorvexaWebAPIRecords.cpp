/*
 * Turns each workout and training-record operation into one HTTP request. A public method packs
 * its arguments into a form, gets its address from the matching URL method and hands both to
 * SendWithToken, which adds the token header and starts the request with the caller's two
 * callbacks. Operations that store something go out as POST, those that read as GET. Chart rows
 * take one more step on the way back: GetRowsData has RedateRows turn each createdTime into a time
 * span and a label before the caller sees them. Nothing is kept here between calls.
 */
#include "backend/api/MorvexaWebAPIRecords.h"

#include <exception>
#include <nlohmann/json.hpp>

#include "backend/api/MorvexaWebAPIBase.h"
#include "engine/core/Log.h"
#include "shell/BrakmoorTool.h"

namespace {

using Method = platform::HttpMethod;
using Brakmoor::Tool;

constexpr const char* kSavelog = "/vask-api/userVideoPlayLog/save";
constexpr const char* kInsertHeartDevice = "/vask-api/UserHeartLog/insertHeartDevice";
constexpr const char* kInsertHeartPoint = "/vask-api/UserHeartLog/insertVideoHeartPoint";
constexpr const char* kInsertHeartDeviceUse = "/vask-api/UserHeartLog/insertHeartDeviceUse";
constexpr const char* kSelectUserSportsInformation = "/vask-api/userTransInfo/selectUserSportsInformation";
constexpr const char* kSelectUserMotionGraphics = "/vask-api/userTransInfo/selectUserMotionGraphics";
constexpr const char* kSelectUserPlayLog = "/vask-api/userTransInfo/selectUserPlayLog";
constexpr const char* kSelectUserRank = "/vask-api/userTransInfo/selectUserRank";
constexpr const char* kSelectVideoRank = "/vask-api/userTransInfo/selectVideoRank";
constexpr const char* kSelectExerciseIntensity = "/vask-api/userTransInfo/selectExerciseIntensity";
constexpr const char* kSelectHistoricalData = "/vask-api/userTransInfo/selectHistoricalData";
constexpr const char* kSelectSettlement = "/vask-api/userTransInfo/selectSettlement";

// The two values given for the jsonUtility argument of SendRequest. The GET operations pass
// kEngineReader and the POST ones kFullReader, so a new operation has to pick the one that suits
// its reply.
constexpr bool kEngineReader = true;
constexpr bool kFullReader = false;
constexpr const char* kChannel = "http";

// Asks the base class for the full address on every call; the result is not stored, so no request
// reuses the address of an earlier one.
std::string Url(const char* path) { return MorvexaWebAPIBase::SplicingServeAddressFullApiURL(path); }

// The single way out for all requests of this class; T is the reply type handed to the success
// callback. A null form means a request without fields, as in UserInformation. The headers are a
// local passed by address, and the forms of the callers are locals too, so SendRequest has to be
// done with both pointers when it returns. Operations declared void drop the returned handle and
// so cannot be aborted by their caller.
template <class T>
platform::HttpRequestHandle SendWithToken(const std::string& url, Method method, const WWWForm* form,
                                          HttpRequest::Success<T> ok, HttpRequest::Failure fail, bool jsonUtility) {
    auto headers = MorvexaWebAPIBase::TokenHeader();
    return HttpRequest::SendRequest<T>(url, method, form, &headers, std::move(ok), std::move(fail), jsonUtility);
}

// Shared by the three analyses of one stored workout, which send the same single field and differ
// only in address and reply type.
WWWForm VideoPlayForm(const std::string& videoPlayUuid) {
    WWWForm form;
    form.AddField("videoPlayUuid", videoPlayUuid);
    return form;
}

// A year-week as the server writes it: four digits of year, then the week
// number 1..53 in one or two digits. Checked here so the week helpers never
// see a week number whose day arithmetic would overflow.
bool IsYearWeek(const std::string& text) {
    // The length is checked first because substr(4) needs at least one digit after the year, and
    // at most two digits keep stoi far from overflow.
    if (text.size() < 5 || text.size() > 6) return false;
    // Needed although the range is checked below: stoi accepts a sign or leading blank, so
    // "2024+1" would otherwise pass as week 1.
    for (char c : text)
        if (c < '0' || c > '9') return false;
    // Everything after the four year digits is the week: "20247" gives 7 and "202453" gives 53,
    // while "202400" gives 0 and is refused.
    const int week = std::stoi(text.substr(4));
    return week >= 1 && week <= 53;
}

// Re-dates one row; false when its createdTime does not read for the type.
bool RedateRow(backend::RowsItem& row, const std::string& rowsType) {
    using namespace std::chrono;
    // All three values are worked out from the original createdTime before the row is changed,
    // because the label then overwrites that text. Dating the same row twice therefore does not
    // work: the second pass would meet a label instead of a year-week.
    if (rowsType == "all") {
        if (!IsYearWeek(row.createdTime)) return false;
        auto start = Tool::GetWeekStartTime(row.createdTime);
        auto end = Tool::GetWeekEndTime(row.createdTime);
        auto label = Tool::ServerDataToDataTime_Week(row.createdTime);
        if (!start || !end || !label) return false;
        row.startTime = *start;
        row.endTime = *end;
        row.createdTime = *label;
        return true;
    }
    // The end is found by calendar arithmetic, not by a fixed number of days, so the length of the
    // month and the turn of the year need no special case: "202412" runs from 2024-12-01 to
    // 2025-01-01 and is labelled "2024-12". The start lies on day 1, a day that exists in every
    // month, so adding a month gives a valid date.
    if (rowsType == "month") {
        auto start = Tool::ServerDataToDataTime(row.createdTime, "yyyyMM");
        if (!start) return false;
        const year_month_day ymd{floor<days>(*start)};
        row.startTime = *start;
        row.endTime = local_days{ymd + months{1}};
        row.createdTime = Tool::FormatDate(*start, "yyyy-MM");
        return true;
    }
    // The end is the start of the following day, so "20240228" ends at 2024-02-29 00:00. These are
    // local times without a zone, so a day is 24 hours here even when the clocks change.
    if (rowsType == "day") {
        auto start = Tool::ServerDataToDataTime(row.createdTime, "yyyyMMdd");
        if (!start) return false;
        row.startTime = *start;
        row.endTime = *start + days{1};
        row.createdTime = Tool::FormatDate(*start, "yyyy-MM-dd");
        return true;
    }
    // An unknown type counts as success; returning false would make RedateRows drop every row of
    // it.
    return true;
}

}  // namespace

// ---- play log and heart log ----

std::string MorvexaWebAPIRecords::SavelogURL() { return Url(kSavelog); }

// The only place that knows the field names and their order; both SaveLog overloads end up here.
WWWForm MorvexaWebAPIRecords::SaveLogFields(const backend::TMorvexaUserVideoPlayLog& log) {
    WWWForm form;
    form.AddField("accuracyScore", log.accuracyScore);
    form.AddField("calorieDevice", log.calorieDevice);
    form.AddField("calorieScore", log.calorieScore);
    form.AddField("calorieVideo", log.calorieVideo);
    form.AddField("courseUuid", log.courseUuid);
    form.AddField("deviceCode", log.deviceCode);
    form.AddField("difficultyScore", log.difficultyScore);
    form.AddField("isComplete", log.isComplete);
    form.AddField("playStyle", log.playStyle);
    form.AddField("playTime", log.playTime);
    form.AddField("totalScore", log.totalScore);
    form.AddField("videoUuid", log.videoUuid);
    form.AddField("amountExercise", log.amountExercise);
    form.AddField("accuracyMap", log.accuracyMap);
    return form;
}

// Unpacks the log into the arguments of the other overload, which builds a new log from them. A
// new member of the log is therefore sent only if it is added to this call, to the other overload
// and to SaveLogFields. Neighbouring arguments often share a type, so the compiler will not notice
// two of them swapped.
void MorvexaWebAPIRecords::SaveLog(const backend::TMorvexaUserVideoPlayLog& log, Success<backend::SaveLogData> ok,
                                   Failure fail) {
    SaveLog(log.accuracyScore, log.calorieDevice, log.calorieScore, log.calorieVideo, log.courseUuid, log.deviceCode,
            log.difficultyScore, log.isComplete, log.playStyle, log.playTime, log.totalScore, log.videoUuid,
            log.amountExercise, log.accuracyMap, std::move(ok), std::move(fail));
}

// Gathers the arguments into a log again so that the form comes from SaveLogFields and both
// overloads send the same fields. The values are passed on as given, with no range or emptiness
// checks.
void MorvexaWebAPIRecords::SaveLog(int accuracyScore, int calorieDevice, int calorieScore, int calorieVideo,
                                   const std::string& courseUuid, const std::string& deviceCode, int difficultyScore,
                                   const std::string& isComplete, const std::string& playStyle, int playTime,
                                   int totalScore, const std::string& videoUuid, const std::string& amountExercise,
                                   const std::string& accuracyMap, Success<backend::SaveLogData> ok, Failure fail) {
    backend::TMorvexaUserVideoPlayLog log;
    log.accuracyScore = accuracyScore;
    log.calorieDevice = calorieDevice;
    log.calorieScore = calorieScore;
    log.calorieVideo = calorieVideo;
    log.courseUuid = courseUuid;
    log.deviceCode = deviceCode;
    log.difficultyScore = difficultyScore;
    log.isComplete = isComplete;
    log.playStyle = playStyle;
    log.playTime = playTime;
    log.totalScore = totalScore;
    log.videoUuid = videoUuid;
    log.amountExercise = amountExercise;
    log.accuracyMap = accuracyMap;
    const WWWForm form = SaveLogFields(log);
    SendWithToken<backend::SaveLogData>(SavelogURL(), Method::Post, &form, std::move(ok), std::move(fail),
                                        kFullReader);
}

std::string MorvexaWebAPIRecords::InsertHeartDeviceURL() { return Url(kInsertHeartDevice); }

// Sends one summary for the workout named by videoPlayUuid. The values are not checked here, so
// the order of start and stop is up to the caller. The two moments carry no time zone: five past
// seven in the morning on 1 March 2024 goes out as "2024-03-01 07:05:00".
void MorvexaWebAPIRecords::InsertHeartDevice(const std::string& videoPlayUuid, int exerciseAverage, int exerciseMax,
                                             int exerciseCal, const std::string& exerciseStage1,
                                             const std::string& exerciseStage2, const std::string& exerciseStage3,
                                             const std::string& exerciseStage4, const std::string& exerciseStage5,
                                             DateTime exerciseStartTime, DateTime exerciseStopTime,
                                             Success<backend::ResponsePageData> ok, Failure fail) {
    WWWForm form;
    form.AddField("videoPlayUuid", videoPlayUuid);
    form.AddField("exerciseAverage", exerciseAverage);
    form.AddField("exerciseMax", exerciseMax);
    form.AddField("exerciseCal", exerciseCal);
    form.AddField("exerciseStage1", exerciseStage1);
    form.AddField("exerciseStage2", exerciseStage2);
    form.AddField("exerciseStage3", exerciseStage3);
    form.AddField("exerciseStage4", exerciseStage4);
    form.AddField("exerciseStage5", exerciseStage5);
    form.AddField("exerciseStartTime", Tool::FormatDate(exerciseStartTime, kDatePattern));
    form.AddField("exerciseStopTime", Tool::FormatDate(exerciseStopTime, kDatePattern));
    SendWithToken<backend::ResponsePageData>(InsertHeartDeviceURL(), Method::Post, &form, std::move(ok),
                                             std::move(fail), kFullReader);
}

std::string MorvexaWebAPIRecords::InsertHeartPointURL() { return Url(kInsertHeartPoint); }

// Packs all points into one form field holding a JSON object, not one field per point. The map is
// walked in key order, which is text order: "10" comes before "9" unless the keys are padded to
// the same width. The heart rates are strings in the map and stay quoted in the JSON.
void MorvexaWebAPIRecords::InsertHeartPoint(const std::string& videoPlayUuid,
                                            const std::map<std::string, std::string>* heartNumMap,
                                            Success<backend::ResponsePageData> ok, Failure fail) {
    // A null map and an empty one send the same text, since an empty map is also written as an
    // object without members.
    std::string map = "{}";
    // The arguments keep the JSON on one line and leave non-ASCII characters unescaped. With the
    // replace handler, invalid UTF-8 becomes the replacement character; the library's default
    // handler would throw here and the request would not be sent.
    if (heartNumMap) map = nlohmann::ordered_json(*heartNumMap).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    WWWForm form;
    form.AddField("heartNumMap", map);
    form.AddField("videoPlayUuid", videoPlayUuid);
    SendWithToken<backend::ResponsePageData>(InsertHeartPointURL(), Method::Post, &form, std::move(ok),
                                             std::move(fail), kFullReader);
}

std::string MorvexaWebAPIRecords::InsertHeartDeviceUseURL() { return Url(kInsertHeartDeviceUse); }

// Unlike the other two heart operations this one carries no videoPlayUuid, so the belt is reported
// without reference to a workout.
void MorvexaWebAPIRecords::InsertHeartDeviceUse(const std::string& heartMac, const std::string& heartName,
                                                Success<backend::ResponsePageData> ok, Failure fail) {
    WWWForm form;
    form.AddField("heartMac", heartMac);
    form.AddField("heartName", heartName);
    SendWithToken<backend::ResponsePageData>(InsertHeartDeviceUseURL(), Method::Post, &form, std::move(ok),
                                             std::move(fail), kFullReader);
}

// ---- records ----

std::string MorvexaWebAPIRecords::SelectUserSportsInformationURL() { return Url(kSelectUserSportsInformation); }

// Sends no form at all; besides the address, the token header is all that this method passes
// along.
void MorvexaWebAPIRecords::UserInformation(Success<backend::SelectUserSportsInformation> onOK, Failure error) {
    SendWithToken<backend::SelectUserSportsInformation>(SelectUserSportsInformationURL(), Method::Get, nullptr,
                                                        std::move(onOK), std::move(error), kEngineReader);
}

// Returns the address of the chart request, although its name lacks the URL ending of its
// siblings; LineChartMotion is the method that sends it.
std::string MorvexaWebAPIRecords::SelectUserMotionGraphics() { return Url(kSelectUserMotionGraphics); }

// Delivers the rows as the server dated them, with createdTime still in its raw form. Callers that
// need time spans and labels go through GetRowsData instead.
void MorvexaWebAPIRecords::LineChartMotion(const std::string& startTime, const std::string& endTime,
                                           const std::string& type, const std::string& labelUuid,
                                           Success<backend::SelectUserMotionGraphics> onOK, Failure error) {
    WWWForm form;
    form.AddField("startTime", startTime);
    form.AddField("endTime", endTime);
    form.AddField("type", type);
    form.AddField("labelUuid", labelUuid);
    SendWithToken<backend::SelectUserMotionGraphics>(SelectUserMotionGraphics(), Method::Get, &form, std::move(onOK),
                                                     std::move(error), kEngineReader);
}

// Works on a copy of each row, so the input stays as it was. Rows that are kept stay in order, but
// the result can be shorter than the input, so an index into one does not fit the other. With type
// "month", rows dated "202403" and "202404" come back labelled "2024-03" and "2024-04".
std::vector<backend::RowsItem> MorvexaWebAPIRecords::RedateRows(const std::vector<backend::RowsItem>& rows,
                                                                const std::string& rowsType) {
    std::vector<backend::RowsItem> out;
    out.reserve(rows.size());
    for (const auto& row : rows) {
        backend::RowsItem item = row;
        bool ok = false;
        // A date helper may refuse a text by returning nothing or by throwing; both end as a row
        // left out, and the loop goes on with the next.
        try {
            ok = RedateRow(item, rowsType);
        } catch (const std::exception&) {
            ok = false;
        }
        if (!ok) {
            // Quotes the untouched source row, so the log shows the text as it was received.
            engine::Log::Warning("chart row with unreadable createdTime \"" + row.createdTime + "\" for type " +
                                     rowsType + " left out",
                                 kChannel);
            continue;
        }
        out.push_back(std::move(item));
    }
    return out;
}

// Formats both moments and sends them through LineChartMotion. The lambda owns copies of the type
// and the action because the reply can arrive after this call has returned and its arguments are
// gone.
void MorvexaWebAPIRecords::GetRowsData(DateTime startTime, DateTime endTime, const std::string& rowsType,
                                       const std::string& labelUuid,
                                       std::function<void(std::vector<backend::RowsItem>)> action) {
    LineChartMotion(
        Tool::FormatDate(startTime, kDatePattern), Tool::FormatDate(endTime, kDatePattern), rowsType, labelUuid,
        [rowsType, action = std::move(action)](const backend::SelectUserMotionGraphics& reply) {
            // Must use the type that was sent with the request, because the form of createdTime
            // depends on it.
            auto rows = RedateRows(reply.rows, rowsType);
            // An empty action is allowed: the rows are still re-dated, with their warnings logged,
            // and then dropped.
            if (action) action(std::move(rows));
        },
        nullptr);
}

std::string MorvexaWebAPIRecords::SelectUserPlayLogURL() { return Url(kSelectUserPlayLog); }

// Takes the same time window and label as the chart request but no type. The texts are not
// checked, so the caller formats them, for example with kDatePattern.
void MorvexaWebAPIRecords::SelectUserPlayLog(const std::string& startTime, const std::string& endTime,
                                             const std::string& labelUuid, Success<backend::SelectUserPlayLog> onOK,
                                             Failure error) {
    WWWForm form;
    form.AddField("startTime", startTime);
    form.AddField("endTime", endTime);
    form.AddField("labelUuid", labelUuid);
    SendWithToken<backend::SelectUserPlayLog>(SelectUserPlayLogURL(), Method::Get, &form, std::move(onOK),
                                              std::move(error), kEngineReader);
}

std::string MorvexaWebAPIRecords::SelectUserRankURL() { return Url(kSelectUserRank); }

// Sends only a window and a type; the user is not among the fields. The handle belongs to this one
// request, so a caller that starts another must keep the new one.
platform::HttpRequestHandle MorvexaWebAPIRecords::SelectUserRank(const std::string& startTime,
                                                                 const std::string& endTime, const std::string& type,
                                                                 Success<backend::SelectUserRank> onOK,
                                                                 Failure error) {
    WWWForm form;
    form.AddField("startTime", startTime);
    form.AddField("endTime", endTime);
    form.AddField("type", type);
    return SendWithToken<backend::SelectUserRank>(SelectUserRankURL(), Method::Get, &form, std::move(onOK),
                                                  std::move(error), kEngineReader);
}

std::string MorvexaWebAPIRecords::SelectVideoRankURL() { return Url(kSelectVideoRank); }

// Has the same reply type as SelectUserRank, so one handler can take both, but it sends a
// videoUuid where the other sends a type.
platform::HttpRequestHandle MorvexaWebAPIRecords::SelectVideoRank(const std::string& startTime,
                                                                  const std::string& endTime,
                                                                  const std::string& videoUuid,
                                                                  Success<backend::SelectUserRank> onOK,
                                                                  Failure error) {
    WWWForm form;
    form.AddField("startTime", startTime);
    form.AddField("endTime", endTime);
    form.AddField("videoUuid", videoUuid);
    return SendWithToken<backend::SelectUserRank>(SelectVideoRankURL(), Method::Get, &form, std::move(onOK),
                                                  std::move(error), kEngineReader);
}

std::string MorvexaWebAPIRecords::SelectExerciseIntensityURL() { return Url(kSelectExerciseIntensity); }

// Expects the videoPlayUuid of a stored workout, the same field the heart-rate summary and points
// are sent with. An empty one is not caught here.
void MorvexaWebAPIRecords::SelectExerciseIntensity(const std::string& videoPlayUuid,
                                                   Success<backend::SelectExerciseIntensity> onOK, Failure error) {
    const WWWForm form = VideoPlayForm(videoPlayUuid);
    SendWithToken<backend::SelectExerciseIntensity>(SelectExerciseIntensityURL(), Method::Get, &form, std::move(onOK),
                                                    std::move(error), kEngineReader);
}

std::string MorvexaWebAPIRecords::SelectHistoricalDataURL() { return Url(kSelectHistoricalData); }

// The reply type starts with a lower-case letter, unlike its siblings; the capitalised name is
// this method.
void MorvexaWebAPIRecords::SelectHistoricalData(const std::string& videoPlayUuid,
                                                Success<backend::selectHistoricalData> onOK, Failure error) {
    const WWWForm form = VideoPlayForm(videoPlayUuid);
    SendWithToken<backend::selectHistoricalData>(SelectHistoricalDataURL(), Method::Get, &form, std::move(onOK),
                                                 std::move(error), kEngineReader);
}

std::string MorvexaWebAPIRecords::SelectSettlementURL() { return Url(kSelectSettlement); }

// Each of the three analyses is a request of its own with its own callbacks, so a page that needs
// them all should not count on the order of the replies.
void MorvexaWebAPIRecords::SelectSettlement(const std::string& videoPlayUuid, Success<backend::SelectSettlement> onOK,
                                            Failure error) {
    const WWWForm form = VideoPlayForm(videoPlayUuid);
    SendWithToken<backend::SelectSettlement>(SelectSettlementURL(), Method::Get, &form, std::move(onOK),
                                             std::move(error), kEngineReader);
}
