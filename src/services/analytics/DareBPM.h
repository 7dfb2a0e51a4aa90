/*
 * Holds one program-wide set of online battle values in static fields and declares the operations
 * that report them. No object is needed: callers write the fields, then call the operation for the
 * event.
 */
#pragma once

#include <cstdint>
#include <string>

#include "platform/analytics/Analytics.h"

// Online battle events; fields keep their values between events.
class DareBPM {
public:
    // Inline statics give every including file the same variables. They have no lock, so filling
    // and sending must not overlap across threads.
    static inline std::string entranceFirst;
    static inline std::string entranceSecond;
    static inline std::string courseName;
    static inline std::string courseId;
    static inline float courseTime = 0;
    static inline std::string courseEquipment;
    static inline std::string courseDifficulty;
    static inline std::string coursePosition;
    static inline std::string recommendPurpose;
    static inline std::string courseType;
    static inline std::string courseBarName;
    static inline float courseBarTime = 0;
    static inline std::string roomNumber;
    static inline bool ifInvited = false;
    static inline std::string inviterId;
    static inline std::string inviterRole;
    static inline std::string joinType;
    // Starts at 0, so a count that was not filled in looks the same as a real zero.
    static inline int32_t playNum = 0;
    static inline std::string exitStage;
    static inline float playTime = 0;
    static inline int32_t endRanking = 0;
    static inline int32_t endScore = 0;

    static void CreateRemoteplay();
    static void JoinRemoteplay();
    static void StartRemoteplay();
    static void ExitRemoteplay();
    static void EndRemoteplay();

private:
    static platform::AnalyticsProperties CreateProperties();
    static platform::AnalyticsProperties JoinProperties();
    static platform::AnalyticsProperties StartProperties();
};
