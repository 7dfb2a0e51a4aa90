/*
 * Feeds JSON texts to the record parser and compares the resulting fields, then writes some
 * records back out. Texts go through Read, which calls ParseRecord with one of two readers and
 * hands back a plain record. The rule running through the tests is that a missing or wrongly typed
 * value leaves its field at the default, while a text that is not a JSON object gives no record
 * and an error message. The two readers agree on plain records and differ on maps and generic
 * members. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <map>

#include "backend/records/Records.h"

namespace backend {
namespace {

using nlohmann::json;

// A text that fails to parse is reported as a test failure with the parser's message, and the
// caller gets a default record. The test then runs on without reading an empty optional, so later
// mismatches may just follow from that first failure.
template <class T>
T Read(const std::string& text, JsonReader reader = JsonReader::Engine) {
    std::string error;
    auto r = ParseRecord<T>(text, reader, &error);
    EXPECT_TRUE(r.has_value()) << error << " in " << text;
    return r.value_or(T{});
}

TEST(ResponseEnvelope, MissingExtraAndWronglyTypedKeys) {
    struct Case {
        const char* json;
        int code;
        const char* msg;
        bool first;
        int totalPage;
    };
    // Values are not converted between types: "5" as a string leaves code at 0. A number with no
    // fraction fits an int, so 7.0 gives 7, while 2.5 leaves totalPage at 0. 99999999999 does not
    // fit and leaves code at 0 without spoiling the -1 beside it. Of two equal keys the last one
    // wins, hence 3.
    const Case cases[] = {
        {R"({"code":0})", 0, "", false, 0},
        {R"({})", 0, "", false, 0},
        {R"({"code":5,"msg":"busy","isFristLogin":true,"totalPage":3})", 5, "busy", true, 3},
        {R"({"code":401,"msg":"x","unknown":{"deep":[1,2]},"Code":7})", 401, "x", false, 0},  // keys are case-sensitive
        {R"({"code":"5","msg":12,"isFristLogin":"true","totalPage":null})", 0, "", false, 0},
        {R"({"code":7.0,"msg":null,"totalPage":2.5})", 7, "", false, 0},
        {R"({"code":99999999999,"totalPage":-1})", 0, "", false, -1},  // out of int range
        {R"({"code":0,"code":3})", 3, "", false, 0},
    };
    for (const auto& c : cases) {
        // These members are neither maps nor generic, so both readers have to give the same result
        // for each row.
        for (JsonReader reader : {JsonReader::Engine, JsonReader::Full}) {
            auto r = Read<ResponsePageData>(c.json, reader);
            EXPECT_EQ(r.code, c.code) << c.json;
            EXPECT_EQ(r.msg, c.msg) << c.json;
            EXPECT_EQ(r.isFristLogin, c.first) << c.json;
            EXPECT_EQ(r.totalPage, c.totalPage) << c.json;
        }
    }
}

TEST(ResponseEnvelope, UnreadableRepliesAreErrorsNotCrashes) {
    // Valid JSON is not enough: an array, a string, null and a number are refused too, because a
    // record needs an object at the top. Text after a complete object also makes the whole reply
    // unreadable.
    const char* texts[] = {"", "plain words", "[1,2]", "\"text\"", "null", "5", "{\"code\":", "{\"a\":1} trailing",
                           "\xFF\xFE{}"};
    for (const char* t : texts) {
        for (JsonReader reader : {JsonReader::Engine, JsonReader::Full}) {
            // A fresh string for each parse, so a message left from an earlier text cannot hide a
            // missing one.
            std::string error;
            EXPECT_FALSE(ParseRecord<CheckVersion>(t, reader, &error).has_value()) << t;
            EXPECT_FALSE(error.empty()) << t;
        }
    }
    EXPECT_EQ(JsonTypeName<CheckVersion>(), "CheckVersion");
    // The name drops the battle namespace and shows std::vector as List, with the element type
    // nested inside.
    EXPECT_EQ(JsonTypeName<battle::ResponseDataV2<std::vector<CourseToShowInfo>>>(),
              "ResponseDataV2<List<CourseToShowInfo>>");
}

TEST(ResponseEnvelope, TextForm) {
    ResponseData r;
    r.code = 5;
    r.msg = "busy";
    // There is no separator between the two parts; the exact text is fixed here.
    EXPECT_EQ(r.ToString(), "code:5msg:busy");
}

// A record with a map and a generic envelope: the two readers differ there
// and only there.
struct WithMap {
    static constexpr const char* kTypeName = "WithMap";
    std::string name;
    std::map<std::string, int> scores;
    // Self is a template parameter, so the same list of fields can take a const or a changeable
    // record. Each key is paired with its member here, and a member left out would not be visited.
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("name", self.name);
        v("scores", self.scores);
    }
};

TEST(JsonReaders, EngineReaderReadsNoMapsAndNoGenericMembers) {
    // One score has the wrong type on purpose. The full reader keeps its key with the default
    // value 0, while the engine reader leaves the whole map empty and still reads the name next to
    // it.
    const std::string text = R"({"name":"n","scores":{"00:00:01:000":90,"00:00:01:100":"x"}})";
    auto engine = Read<WithMap>(text, JsonReader::Engine);
    auto full = Read<WithMap>(text, JsonReader::Full);
    EXPECT_EQ(engine.name, "n");
    EXPECT_TRUE(engine.scores.empty());
    EXPECT_EQ(full.name, "n");
    EXPECT_EQ(full.scores, (std::map<std::string, int>{{"00:00:01:000", 90}, {"00:00:01:100", 0}}));

    const std::string v2 = R"({"code":0,"msg":"ok","data":true})";
    // The engine reader skips the generic data member without an error: the parse succeeds, and
    // data stays false although the text says true.
    EXPECT_FALSE(Read<battle::ResponseDataV2<bool>>(v2, JsonReader::Engine).data);
    EXPECT_TRUE(Read<battle::ResponseDataV2<bool>>(v2, JsonReader::Full).data);
    auto page = Read<battle::ResponsePageData<std::vector<CourseToShowInfo>>>(
        R"({"code":0,"totalPage":2,"data":[{"courseUuid":"c1"},{"courseUuid":"c2"}]})", JsonReader::Full);
    EXPECT_EQ(page.totalPage, 2);
    ASSERT_EQ(page.data.size(), 2u);
    EXPECT_EQ(page.data[1].courseUuid, "c2");
    // Plain records read the same through both.
    const std::string plain = R"({"code":0,"data":{"versionNo":"1.2.0","updateType":"0"}})";
    EXPECT_EQ(Read<CheckVersion>(plain, JsonReader::Engine).data.versionNo, "1.2.0");
    EXPECT_EQ(Read<CheckVersion>(plain, JsonReader::Full).data.updateType, "0");
}

TEST(CourseRecords, ListsNestedRecordsAndBadElements) {
    // The second element is a string and the third has wrongly typed members. Neither is dropped,
    // so the list keeps three entries and each index still matches its place in the reply.
    auto r = Read<CourseToShowListInfo>(R"({
        "code":0,"pageNum":1,"totalPage":4,"total":20,
        "data":[
          {"courseUuid":"c1","courseName":"Yoga","courseShowLabels":["a","b"],"courseShowLabelUuids":["1","2"],
           "isCollect":true,"teacherNickName":"T","operationCustomLabel":"new","extra":1},
          "not a course",
          {"courseUuid":2,"courseShowLabels":"a,b","isCollect":1}
        ]})");
    EXPECT_EQ(r.pageNum, 1);
    EXPECT_EQ(r.total, 20);
    ASSERT_EQ(r.data.size(), 3u);
    EXPECT_EQ(r.data[0].courseShowLabels, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(r.data[0].isCollect);
    EXPECT_EQ(r.data[1].courseUuid, "");  // a wrongly typed element is a default element
    EXPECT_EQ(r.data[2].courseUuid, "");
    // A string is not split into a list: "a,b" leaves the labels empty. In the same way the number
    // 1 does not count as true for isCollect.
    EXPECT_TRUE(r.data[2].courseShowLabels.empty());
    EXPECT_FALSE(r.data[2].isCollect);

    auto d = Read<CourseDetailsResponseData>(R"({"code":0,"data":{
        "courseInfo":{"uuid":"c1","totalCalorie":120.5,"totalDuration":"30"},
        "videoList":[{"uuid":"v1","duration":"00:12:30","sortNo":1,"videoType":"0,1",
                      "videoResolveTeachingList":[{"title":"warm-up","duration":"00:01:05","sortNo":2}]}],
        "userAvatarUrlList":["http://a/1.png"],"heartMac":"AA:BB"}})");
    EXPECT_FLOAT_EQ(d.data.courseInfo.totalCalorie, 120.5f);
    // "30" is a string in the reply and the field is a number, so it stays at 0; totalCalorie
    // beside it is read as usual.
    EXPECT_EQ(d.data.courseInfo.totalDuration, 0.0f);
    ASSERT_EQ(d.data.videoList.size(), 1u);
    EXPECT_EQ(d.data.videoList[0].GetFormatDuration(), "12'30''");
    // at(0) throws on an empty list, which the test framework reports as a failure; an index would
    // read past the end.
    EXPECT_EQ(d.data.videoList[0].videoResolveTeachingList.at(0).GetFormatDuration(), "01'05''");
    EXPECT_EQ(d.data.heartMac, "AA:BB");

    auto u = Read<CourseVideoUrls>(R"({"code":0,"data":{"url1920":"http://v/1920.mp4","url640":null}})", JsonReader::Full);
    EXPECT_EQ(u.data.url1920, "http://v/1920.mp4");
    EXPECT_EQ(u.data.url640, "");
}

TEST(CourseRecords, VideoDurationAndModes) {
    struct Case {
        const char* duration;
        const char* formatted;
        long long ms;
    };
    // Formatting shows minutes and seconds and drops days, hours and fractions; the millisecond
    // value keeps them. "01:05:30" shows as 05'30'' but is 3600 + 330 = 3930 s. Two parts mean
    // hours and minutes, so "12:30" is 45000 s. A leading "1." is a day: 86400 + 7384 = 93784 s.
    // Hours of 24 or minutes of 61 are out of range: the text comes back unchanged and the length
    // is 0.
    const Case cases[] = {
        {"01:05:30", "05'30''", 3930000}, {"00:12:30", "12'30''", 750000}, {"abc", "abc", 0},
        {"", "", 0},                      {"12:30", "30'00''", 45000000},  {"1.02:03:04", "03'04''", 93784000},
        {"00:00:07.25", "00'07''", 7250}, {"24:00:00", "24:00:00", 0},      {"00:61:00", "00:61:00", 0},
        {" 00:01:02 ", "01'02''", 62000},
    };
    for (const auto& c : cases) {
        TMorvexaVideo v;
        v.duration = c.duration;
        EXPECT_EQ(v.GetFormatDuration(), c.formatted) << c.duration;
        EXPECT_EQ(v.GetDuration().count(), c.ms) << c.duration;
    }

    TMorvexaVideo v;
    // The field is a comma-separated list, so one video can have several modes at once: "0,2"
    // turns on two of the four and leaves the others off.
    v.videoType = "0,2";
    EXPECT_TRUE(v.HasARMode());
    EXPECT_TRUE(v.HasNomrialMode());
    EXPECT_FALSE(v.HasSmartMode());
    EXPECT_FALSE(v.HasOnlineBattleMode());
    // Empty and blank text mean no mode at all, and neither may fall back to a default one.
    for (const char* blank : {"", "   "}) {
        v.videoType = blank;
        EXPECT_FALSE(v.HasARMode() || v.HasNomrialMode() || v.HasSmartMode() || v.HasOnlineBattleMode());
    }
    // The flag reads the other way round from what one might expect: "0" means there is a rank and
    // "1" means there is none.
    v.isRank = "1";
    EXPECT_FALSE(v.haveRank());
    v.isRank = "0";
    EXPECT_TRUE(v.haveRank());
}

TEST(UserRecords, UserInfoAndSystemConfiguration) {
    auto u = Read<UserInfo>(R"({"code":0,"data":{
        "userInfo":{"uuid":"u-1","userID":"42","checkName":"Mo","sex":"1#false#","longitude":116.4,"latitude":"x"},
        "userLanguageCode":"en-US",
        "userStatistics":{"totalPlayTime":5000000000,"avgAccuracyScore":88.5,"playDayNum":3},
        "userSportsSetList":[{"setType":1,"setValue":"0|2|"},{"setType":"2","setValue":3}],
        "userSigns":{"stature":1750,"weight":70000,"bmiValue":22.9},
        "userTarget":{"weekSportsDays":4},
        "heartDevice":{"heartMac":"AA"}}})");
    EXPECT_EQ(u.data.userInfo.uuid, "u-1");
    EXPECT_EQ(u.data.userInfo.sex, "1#false#");
    EXPECT_FLOAT_EQ(u.data.userInfo.longitude, 116.4f);
    EXPECT_EQ(u.data.userInfo.latitude, 0.0f);
    // 5000000000 is above the 32-bit limit of about 2.1 billion, so this field has to stay 64 bits
    // wide.
    EXPECT_EQ(u.data.userStatistics.totalPlayTime, 5000000000LL);
    ASSERT_EQ(u.data.userSportsSetList.size(), 2u);
    EXPECT_EQ(u.data.userSportsSetList[0].setValue, "0|2|");
    // The second entry has both types swapped, a string for setType and a number for setValue, and
    // so both stay at their defaults.
    EXPECT_EQ(u.data.userSportsSetList[1].setType, 0);
    EXPECT_EQ(u.data.userSportsSetList[1].setValue, "");
    EXPECT_EQ(u.data.userSigns.stature, 1750);
    // The object is there but lacks this key, so the member keeps its default.
    EXPECT_EQ(u.data.userTarget.weekBurnCalories, 0);
    EXPECT_EQ(u.data.heartDevice.heartMac, "AA");

    auto s = Read<SysConfigList>(R"({"code":0,"data":[{"configId":1,"configKey":"AreaCity","configValue":"{\"Provinces\":[]}"}]})");
    ASSERT_EQ(s.data.size(), 1u);
    EXPECT_EQ(s.data[0].configKey, "AreaCity");
    // The value is JSON held inside a string. Parsing the reply removes one level of escaping and
    // leaves the inner text as it is, for a later parse.
    EXPECT_EQ(s.data[0].configValue, R"({"Provinces":[]})");
    EXPECT_STREQ(SysConfigList::SettingName, "SysConfigList");
    EXPECT_STREQ(UserInfoVO::SettingName, "UserInfoVO");
}

TEST(CatalogueRecords, RowsKeyAndMissingNestedRecord) {
    // This record takes its list from "rows". The same list under "data" is ignored as an unknown
    // key, without an error.
    auto rows = Read<SelectUserMotionGraphics>(R"({"code":0,"data":[{"totalCalorie":5,"createdTime":"202405"}]})");
    EXPECT_TRUE(rows.rows.empty());
    rows = Read<SelectUserMotionGraphics>(R"({"code":0,"rows":[{"totalCalorie":5,"createdTime":"202405"}]})");
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0].createdTime, "202405");

    auto h = Read<selectHistoricalData>(R"({"code":0,"data":{
        "scorePiecewiseMap":{"exerciseStage1":"0.2"},"calorieScore2":17,
        "accuracyVideoLog":{"pkId":9007199254740993,"info":"{}"},
        "heartVideoPointLog":{"heartId":12,"intervalSec":"5"}}})");
    EXPECT_EQ(h.data.scorePiecewiseMap.exerciseStage1, "0.2");
    EXPECT_EQ(h.data.calorieScore2, 17);
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold; read by way of a
    // double it would come out as ...992.
    EXPECT_EQ(h.data.accuracyVideoLog.pkId, 9007199254740993LL);
    EXPECT_EQ(h.data.heartVideoPointLog.intervalSec, 0);
    // This nested record is absent from the reply, yet it can be read without a null check because
    // it is a default record.
    EXPECT_EQ(h.data.tmorvexaHeartUserPointLog.heartId, 0);
    EXPECT_EQ(h.data.tmorvexaHeartUserPointLog.videoPlayUuid, "");

    auto rank = Read<SelectUserRank>(R"({"code":0,"data":{"distanceRank":2,"userRank":{"name":"me","rank":3},
        "userRankList":[{"name":"a","total":100,"rank":1,"DataTime":1714000000000}]}})");
    EXPECT_EQ(rank.data.userRank.rank, 3);
    EXPECT_EQ(rank.data.userRankList.at(0).DataTime, 1714000000000LL);

    auto codes = Read<AreaCodeData>(R"({"code":0,"data":[{"countryCode":"CN","phoneCode":"86"},{"phoneCode":44}]})");
    ASSERT_EQ(codes.data.size(), 2u);
    EXPECT_EQ(codes.data[0].phoneCode, "86");
    // The code 44 came as a number; it is not turned into text, so the entry stays in the list
    // with an empty phoneCode.
    EXPECT_EQ(codes.data[1].phoneCode, "");

    // The file fields stand beside code at the top level here, not inside a data object.
    auto up = Read<UploadImgResponeData>(R"({"code":0,"fileName":"icon.png","absUrl":"http://f/1","fileUuId":"f-1"})");
    EXPECT_EQ(up.fileUuId, "f-1");
    auto online = Read<InsertUserOnlineTimeOpenResponse>(R"({"code":0,"data":{"uuid":"p1","onlineEndTime":"2024"}})");
    EXPECT_EQ(online.data.uuid, "p1");
    auto status = Read<SendcheckUserStatus>(R"({"code":0,"data":{"mobile":"138","status":true}})");
    EXPECT_TRUE(status.data.status);
}

TEST(PlayLogRecords, PoseModelEnvelopeCarriesThePoseTrack) {
    auto r = Read<SSIResponeData>(R"({"code":0,"data":{"rateAngle":3,"detectBlockRediss":[{"sortNo":1},{"sortNo":2}]}})",
                                  JsonReader::Full);
    // data is a pointer in this record, so the test has to stop here if it is null; the lines
    // below go through it.
    ASSERT_NE(r.data, nullptr);
    EXPECT_EQ(r.data->rateAngle, 3);
    ASSERT_EQ(r.data->detectBlockRediss.size(), 2u);
    EXPECT_EQ(r.data->detectBlockRediss[1].sortNo, 2);
    EXPECT_EQ(ToJson(r)["data"]["rateAngle"], 3);

    // A wrongly typed data gives a null pointer rather than an empty record, the same as a missing
    // one, so users of this record must check before reading.
    EXPECT_EQ(Read<SSIResponeData>(R"({"code":0,"data":"x"})", JsonReader::Full).data, nullptr);
    auto none = Read<SSIResponeData>(R"({"code":0})", JsonReader::Full);
    EXPECT_EQ(none.data, nullptr);
    EXPECT_TRUE(ToJson(none)["data"].is_null());

    auto saved = Read<SaveLogData>(R"({"code":0,"data":{"newScoreRecord":"1","videoPlayUuid":"p-1"}})", JsonReader::Full);
    EXPECT_EQ(saved.data.videoPlayUuid, "p-1");
    EXPECT_EQ(saved.data.newScoreRecord, "1");
}

TEST(WriteBack, PlayLogKeepsDeclarationOrderAndShortFloats) {
    TMorvexaUserVideoPlayLog log;
    log.videoUuid = "v";
    log.playTime = 60;
    log.deviceCode = "deviceCode";
    log.isComplete = "0.4";
    log.accuracyMap = "{}";
    auto j = ToJson(log);
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    // The keys come out in the order listed, which is not alphabetical. A plain nlohmann::json
    // object would sort them, so this holds only while ToJson returns a type that keeps insertion
    // order.
    EXPECT_EQ(keys, (std::vector<std::string>{"videoUuid", "courseUuid", "playStyle", "playTime", "deviceCode",
                                              "calorieScore", "difficultyScore", "accuracyScore", "calorieVideo",
                                              "calorieDevice", "totalScore", "isComplete", "amountExercise",
                                              "accuracyMap"}));
    auto back = Read<TMorvexaUserVideoPlayLog>(ToJsonText(log));
    EXPECT_EQ(back.isComplete, "0.4");
    EXPECT_EQ(back.playTime, 60);

    UserSignsDTO signs;
    signs.bmiValue = 22.9f;
    // 22.9f widened to a double is 22.899999618530273. The writer has to print the shortest form
    // that gives the same float, or those digits would end up in the text.
    EXPECT_EQ(ToJsonText(signs), R"({"stature":0,"weight":0,"age":0,"bmiValue":22.9})");

    CheckVersion cv;
    cv.code = 0;
    cv.data.versionNo = "1.0";
    auto round = Read<CheckVersion>(ToJsonText(cv));
    EXPECT_EQ(round.data.versionNo, "1.0");
    EXPECT_EQ(ToJson(cv).begin().key(), "code");  // base members first
}

}  // namespace
}  // namespace backend
