#pragma once

#include <string>

#include "platform/analytics/Analytics.h"

// Course and workout events. Pages fill the fields; a field keeps its value
// until a page sets it again, so "course_endtraining" repeats the course of
// the workout's "course_starttraining".
class CourseBPM {
public:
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
    static inline std::string trainModel;
    static inline bool ifSuccess = false;
    static inline std::string failReason;
    static inline float calibrateTime = 0;
    static inline float trainTime = 0;
    static inline std::string trainProgress;
    static inline bool ifFinish = false;

    static void CourseClick();
    static void CourseDetailview();
    static void CourseCollect();
    static void CourseSarttraining();
    static void SetCalibrateresultTimeEvent();
    static void CourseCalibrateresult();
    static void SetStartTimeEvent();
    static void CourseEndtraining();

    // The course group and the course section group, in their order.
    static void AddCourseGroup(platform::AnalyticsProperties& p);
    static void AddSectionGroup(platform::AnalyticsProperties& p);
};
