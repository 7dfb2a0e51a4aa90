#pragma once

#include <memory>

#include "backend/records/CourseRecords.h"
#include "backend/records/PlayLogRecords.h"
#include "framework/Variable.h"
#include "pose/core/DetectRedis.h"

// Data-node variables of the records pages hand each other. Each is taken
// from the reference pool (fw::MakeVar<V>(value)); the tree owns what it is
// given and releases it when the key is replaced or removed.

class VarCourseDetailsInfo : public fw::VarT<backend::CourseDetailsInfo> {};
class VarCourseToShowInfo : public fw::VarT<backend::CourseToShowInfo> {};
class VarVideoUrls : public fw::VarT<backend::VideoUrls> {};
// The scoring model of the video being trained; shared, as it is large.
class VarDetectRedis : public fw::VarT<std::shared_ptr<Morvexa::DetectRedis>> {};

class VarTMorvexaUserVideoPlayLog : public fw::VarT<backend::TMorvexaUserVideoPlayLog> {
public:
    static constexpr const char* VarName = "VarTMorvexaUserVideoPlayLog";
};
