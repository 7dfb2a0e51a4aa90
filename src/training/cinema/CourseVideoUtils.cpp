/*
 * Looks up the current course and video in the data nodes afresh on each call. The pointers lead
 * into the stored values, so use them at once rather than keep them.
 */
#include "training/cinema/CourseVideoUtils.h"

#include "framework/DataNodeComponent.h"
#include "shell/DataNodeVariables.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"

const backend::CourseDetailsInfo* CourseVideoUtils::GetCurrentCourseInfo() {
    auto* node = GameEntry::DataNode.Get();
    auto* info = node ? node->GetData<VarCourseDetailsInfo>(DataNoteConfig::CurrentCourseDetailsInfo) : nullptr;
    return info ? &info->Value : nullptr;
}

int CourseVideoUtils::GetCurrentVideoIndex() {
    auto* node = GameEntry::DataNode.Get();
    auto* index = node ? node->GetData<fw::VarInt32>(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex) : nullptr;
    return index ? index->Value : -1;
}

const backend::TMorvexaVideo* CourseVideoUtils::GetCurrentVideoInfo() {
    const auto* info = GetCurrentCourseInfo();
    const int index = GetCurrentVideoIndex();
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (!info || index < 0 || static_cast<std::size_t>(index) >= info->videoList.size()) return nullptr;
    return &info->videoList[static_cast<std::size_t>(index)];
}
