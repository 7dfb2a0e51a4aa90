#pragma once

#include "backend/records/CourseRecords.h"

// The course and video a training page works on, as the course details
// page left them in the data nodes "CurrentCourseDetailsInfo" and
// "CurrentCourseDetailsInfoVideoIndex". Null when a node is missing or the
// index lies outside the video list.
struct CourseVideoUtils {
    static const backend::CourseDetailsInfo* GetCurrentCourseInfo();
    static const backend::TMorvexaVideo* GetCurrentVideoInfo();
    // The index node's value; -1 without it.
    static int GetCurrentVideoIndex();
};
