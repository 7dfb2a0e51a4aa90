/*
 * Shares one program-wide set of motion game values through static fields, which callers fill
 * before calling the operation that reports them. The two Add operations take the caller's
 * property set by reference, so a group goes into a set the caller already owns.
 */
#pragma once

#include <cstdint>
#include <string>

#include "platform/analytics/Analytics.h"

// Motion game events; fields keep their values between events.
class GameBPM {
public:
    static inline std::string entranceFirst;
    static inline std::string entranceSecond;
    static inline std::string gameName;
    static inline std::string gameId;
    static inline float gameTime = 0;
    static inline std::string gameDiffculty;
    static inline std::string gameBarName;
    static inline float gameBarTime = 0;
    // False until a caller sets it; a true from an earlier game stays until it is overwritten.
    static inline bool ifSuccess = false;
    static inline std::string failReason;
    static inline float calibrateTime = 0;
    static inline float exitGameTime = 0;
    static inline std::string exitGameProgress;
    static inline int32_t endScore = 0;
    static inline int32_t endtRanking = 0;

    static void GameClick();
    static void GameDetailview();
    static void StartGame();
    static void SetGameCalibrateresultEvent();
    static void GameCalibrateresult();
    static void SetExitGame();
    static void ExitGame();
    static void EndGame();

    static void AddGameGroup(platform::AnalyticsProperties& p);
    static void AddSectionGroup(platform::AnalyticsProperties& p);
};
