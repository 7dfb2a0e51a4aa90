#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "backend/api/HttpRequest.h"
#include "backend/records/PlayLogRecords.h"
#include "backend/records/RecordStatsRecords.h"
#include "backend/records/ResponseData.h"

// The result of a workout (play log, heart-rate summary and points, the
// paired belt) and the user's training records: sports totals, chart rows,
// play history, rankings and the analyses of one stored workout. A base of
// MorvexaWebAPI, so callers write MorvexaWebAPI::SaveLog(...).
//
// Dates travel as text in the pattern "yyyy-MM-dd HH:mm:ss"; the operations
// that take texts send them unchanged.
class MorvexaWebAPIRecords {
public:
    template <class T>
    using Success = HttpRequest::Success<T>;
    using Failure = HttpRequest::Failure;
    using DateTime = std::chrono::local_seconds;

    static constexpr const char* kDatePattern = "yyyy-MM-dd HH:mm:ss";

    // The fourteen play-log fields in their fixed order (see SaveLogFields).
    static void SaveLog(const backend::TMorvexaUserVideoPlayLog& tMorvexaUserVideoPlayLog,
                        Success<backend::SaveLogData> ok, Failure fail);
    static void SaveLog(int accuracyScore, int calorieDevice, int calorieScore, int calorieVideo,
                        const std::string& courseUuid, const std::string& deviceCode, int difficultyScore,
                        const std::string& isComplete, const std::string& playStyle, int playTime, int totalScore,
                        const std::string& videoUuid, const std::string& amountExercise,
                        const std::string& accuracyMap, Success<backend::SaveLogData> ok, Failure fail);
    static std::string SavelogURL();
    // accuracyScore, calorieDevice, calorieScore, calorieVideo, courseUuid,
    // deviceCode, difficultyScore, isComplete, playStyle, playTime,
    // totalScore, videoUuid, amountExercise, accuracyMap.
    static WWWForm SaveLogFields(const backend::TMorvexaUserVideoPlayLog& log);

    // The heart-rate summary of a stored workout; the stage texts are sent as
    // given, the moments in the date pattern.
    static void InsertHeartDevice(const std::string& videoPlayUuid, int exerciseAverage, int exerciseMax,
                                  int exerciseCal, const std::string& exerciseStage1,
                                  const std::string& exerciseStage2, const std::string& exerciseStage3,
                                  const std::string& exerciseStage4, const std::string& exerciseStage5,
                                  DateTime exerciseStartTime, DateTime exerciseStopTime,
                                  Success<backend::ResponsePageData> ok, Failure fail);
    static std::string InsertHeartDeviceURL();

    // Time key to heart rate as a JSON object; "{}" when `heartNumMap` is null.
    static void InsertHeartPoint(const std::string& videoPlayUuid, const std::map<std::string, std::string>* heartNumMap,
                                 Success<backend::ResponsePageData> ok, Failure fail);
    static std::string InsertHeartPointURL();

    // A paired heart-rate belt, by address and name.
    static void InsertHeartDeviceUse(const std::string& heartMac, const std::string& heartName,
                                     Success<backend::ResponsePageData> ok, Failure fail);
    static std::string InsertHeartDeviceUseURL();

    static void UserInformation(Success<backend::SelectUserSportsInformation> onOK, Failure error);
    static std::string SelectUserSportsInformationURL();

    // `type` "all" (weeks), "month" or "day"; `labelUuid` empty = every label.
    static void LineChartMotion(const std::string& startTime, const std::string& endTime, const std::string& type,
                                const std::string& labelUuid, Success<backend::SelectUserMotionGraphics> onOK,
                                Failure error);
    static std::string SelectUserMotionGraphics();

    // LineChartMotion over two moments, with the rows re-dated (RedateRows)
    // before `action` gets them. No failure callback: a failed request never
    // calls `action`.
    static void GetRowsData(DateTime startTime, DateTime endTime, const std::string& rowsType,
                            const std::string& labelUuid, std::function<void(std::vector<backend::RowsItem>)> action);
    // Fills startTime/endTime of each row from its createdTime and relabels it:
    //   "all"   createdTime is a year-week: the week's Monday, its Sunday, and
    //           the label "MM-dd/MM-dd";
    //   "month" "yyyyMM": that month's first day, a month later, "yyyy-MM";
    //   "day"   "yyyyMMdd": that day, a day later, "yyyy-MM-dd";
    //   other   rows unchanged.
    // A row whose createdTime does not read is left out, with a warning line,
    // so one bad row does not cost the chart its other rows.
    static std::vector<backend::RowsItem> RedateRows(const std::vector<backend::RowsItem>& rows,
                                                     const std::string& rowsType);

    static void SelectUserPlayLog(const std::string& startTime, const std::string& endTime,
                                  const std::string& labelUuid, Success<backend::SelectUserPlayLog> onOK,
                                  Failure error);
    static std::string SelectUserPlayLogURL();

    // `type` "playTime" (total in minutes) or "score" (points). The handle
    // lets a page abort the pending ranking before it asks for the next.
    static platform::HttpRequestHandle SelectUserRank(const std::string& startTime, const std::string& endTime,
                                                      const std::string& type, Success<backend::SelectUserRank> onOK,
                                                      Failure error);
    static std::string SelectUserRankURL();

    static platform::HttpRequestHandle SelectVideoRank(const std::string& startTime, const std::string& endTime,
                                                       const std::string& videoUuid,
                                                       Success<backend::SelectUserRank> onOK, Failure error);
    static std::string SelectVideoRankURL();

    // The analyses of one stored workout: heart zones, score and accuracy
    // curves, and the result summary.
    static void SelectExerciseIntensity(const std::string& videoPlayUuid,
                                        Success<backend::SelectExerciseIntensity> onOK, Failure error);
    static std::string SelectExerciseIntensityURL();
    static void SelectHistoricalData(const std::string& videoPlayUuid, Success<backend::selectHistoricalData> onOK,
                                     Failure error);
    static std::string SelectHistoricalDataURL();
    static void SelectSettlement(const std::string& videoPlayUuid, Success<backend::SelectSettlement> onOK,
                                 Failure error);
    static std::string SelectSettlementURL();
};
