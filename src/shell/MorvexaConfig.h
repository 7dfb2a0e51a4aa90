#pragma once

#include <string>
#include <utility>

// App-wide constants.
struct MorvexaConfig {
    static constexpr int PageSize = 6;
    static constexpr int RequestTextureTimeOut = 60;
    static constexpr int WebRequestimeOut = 60;
    static constexpr int SortByDate = 0;
    static constexpr int SortByHot = 1;
    static constexpr int SortByDuration = 2;
    static constexpr int SortByCalories = 3;
    static constexpr const char* UIGroupName = "UI";
    // Sent as the area uuid when the fitness page asks for the popular courses.
    static inline const std::pair<std::string, std::string> HotCourseUID{"7", "熱門課程"};
};

// Data-node keys shared by pages; each value equals its name.
struct DataNoteConfig {
    static constexpr const char* CurrentCourseToShowInfo = "CurrentCourseToShowInfo";
    static constexpr const char* CurrentCourseDetailsInfo = "CurrentCourseDetailsInfo";
    static constexpr const char* CurrentCourseDetailsInfoVideoIndex = "CurrentCourseDetailsInfoVideoIndex";
    static constexpr const char* CurrentSSI = "CurrentSSI";
    static constexpr const char* CurrentVideoURLS = "CurrentVideoURLS";
    static constexpr const char* LastSelectedVideoMode = "LastSelectedVideoMode";
    // Where the play log lives: the key of its variable class
    // (VarTMorvexaUserVideoPlayLog::VarName); a second spelling would send
    // readers to a node nobody writes.
    static constexpr const char* TMorvexaUserVideoPlayLog = "VarTMorvexaUserVideoPlayLog";
};

// Other data-node keys that pages share.
struct DataNodeKeys {
    static constexpr const char* AreaName = "AreaName";
    static constexpr const char* CurrentGameScene = "CurrentGameScene";
    static constexpr const char* roomCode = "roomCode";
    static constexpr const char* inviterUuid = "inviterUuid";
    static constexpr const char* inviterRole = "inviterRole";
};
