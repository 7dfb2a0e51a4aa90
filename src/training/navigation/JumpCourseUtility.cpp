/*
 * Moves from the current video of a course to the one before or after it, without going back to
 * the course page. Each request reads the course and index from the data node, works out the
 * neighbour, picks a page by the modes that video has, stores the new index and swaps the forms.
 * At either end of the list a toast is shown and the form stays open. The data node is the only
 * state, so the index stored by one jump is the starting point of the next.
 */
#include "training/navigation/JumpCourseUtility.h"

#include <optional>

#include "engine/core/Log.h"
#include "framework/DataNodeComponent.h"
#include "framework/UIComponent.h"
#include "shell/DataNodeVariables.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"

namespace {

// Borrows the list inside the data node instead of copying it, so it is meant for use within one
// call.
struct Current {
    const std::vector<backend::TMorvexaVideo>* videos = nullptr;
    int index = 0;
};

// The course and index the details page left, or none (with a warning)
// when either node is missing or the index is not one of the list's.
std::optional<Current> ReadCurrent() {
    auto* node = GameEntry::DataNode.Get();
    auto* info = node ? node->GetData<VarCourseDetailsInfo>(DataNoteConfig::CurrentCourseDetailsInfo) : nullptr;
    auto* index = node ? node->GetData<fw::VarInt32>(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex) : nullptr;
    if (!info || !index) {
        engine::Log::Warning("no current course or video index: no previous or next video", "training");
        return std::nullopt;
    }
    const auto& videos = info->Value.videoList;
    if (index->Value < 0 || static_cast<std::size_t>(index->Value) >= videos.size()) {
        engine::Log::Warning("video index " + std::to_string(index->Value) + " is outside the course's " +
                                 std::to_string(videos.size()) + " videos",
                             "training");
        return std::nullopt;
    }
    return Current{&videos, index->Value};
}

// Returns whether the step is possible and an index. With 5 videos and index 4, -1 gives {true, 3}
// and +1 gives {false, 4}. Without a current video the index is 0, so check the flag before using
// it.
std::pair<bool, int> Neighbour(int step) {
    auto current = ReadCurrent();
    if (!current) return {false, 0};
    const int target = current->index + step;
    if (target < 0 || static_cast<std::size_t>(target) >= current->videos->size()) return {false, current->index};
    return {true, target};
}

const backend::TMorvexaVideo* NeighbourVideo(int step) {
    auto [possible, target] = Neighbour(step);
    if (!possible) return nullptr;
    auto current = ReadCurrent();
    return current ? &(*current->videos)[static_cast<std::size_t>(target)] : nullptr;
}

// The index is stored first, so the form opened last finds the new video in the node. A null
// closeform skips the closing and just opens the new form.
void SwitchTo(fw::UIFormLogic* closeform, int videoIndex, const std::string& asset) {
    if (auto* node = GameEntry::DataNode.Get())
        node->SetData(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex, fw::MakeVar<fw::VarInt32>(videoIndex));
    auto* ui = GameEntry::UI.Get();
    if (!ui) return;
    // Without a refresh the course details page below is not revealed in
    // between (it would preview and stop videos for nothing).
    if (closeform) ui->CloseUIForm(closeform, false);
    ui->OpenUIForm(asset, MorvexaConfig::UIGroupName);
}

void Toast(bool first) {
    if (first) JumpCourseUtility::ShowToastIsFirstCourse();
    else JumpCourseUtility::ShowToastIsLastCourse();
}

// A neighbour without smart mode still plays, on the normal page. The target is worked out before
// any switch, because SwitchTo changes the index that Neighbour counts from. A failed step shows
// the toast for its direction, also when there is no current course at all.
void GotoSmart(fw::UIFormLogic* closeform, bool requestPose, int step) {
    auto [possible, target] = Neighbour(step);
    if (!possible) return Toast(step < 0);
    const auto* video = NeighbourVideo(step);
    if (!video || !video->HasSmartMode()) return JumpCourseUtility::GotoNormalCourse(closeform, target);
    if (requestPose) JumpCourseUtility::GotoCourseWithPose(closeform, target);
    else JumpCourseUtility::GotoCourseWithoutPose(closeform, target);
}

void GotoNormal(fw::UIFormLogic* closeform, int step) {
    auto [possible, target] = Neighbour(step);
    if (!possible) return Toast(step < 0);
    JumpCourseUtility::GotoNormalCourse(closeform, target);
}

// Falls back to the normal page in the same way when the neighbour has no AR mode.
void GotoAR(fw::UIFormLogic* closeform, int step) {
    auto [possible, target] = Neighbour(step);
    if (!possible) return Toast(step < 0);
    const auto* video = NeighbourVideo(step);
    if (video && video->HasARMode()) JumpCourseUtility::GotoARCourse(closeform, target);
    else JumpCourseUtility::GotoNormalCourse(closeform, target);
}

}  // namespace

// In the names of these queries and the Goto methods, "Last" means the previous video (step -1),
// while ShowToastIsLastCourse speaks of the end of the list.
std::pair<bool, int> JumpCourseUtility::CanGotoLastCourse() { return Neighbour(-1); }
std::pair<bool, int> JumpCourseUtility::CanGotoNextCourse() { return Neighbour(+1); }

// False covers both no previous video and a previous video without the mode; CanGotoLastCourse
// tells the two apart.
bool JumpCourseUtility::LastCourseIsSmart() {
    const auto* v = NeighbourVideo(-1);
    return v && v->HasSmartMode();
}
bool JumpCourseUtility::NextCourseIsSmart() {
    const auto* v = NeighbourVideo(+1);
    return v && v->HasSmartMode();
}
bool JumpCourseUtility::LastCourseIsAR() {
    const auto* v = NeighbourVideo(-1);
    return v && v->HasARMode();
}
bool JumpCourseUtility::NextCourseIsAR() {
    const auto* v = NeighbourVideo(+1);
    return v && v->HasARMode();
}

// This and the next three methods take an absolute index and check neither its range nor the
// video's modes, so the caller must have done that, as the step-based methods do through
// Neighbour.
void JumpCourseUtility::GotoCourseWithPose(fw::UIFormLogic* closeform, int videoIndex) {
    SwitchTo(closeform, videoIndex, UIFormAssetNames::View_D01_4_1);
}
void JumpCourseUtility::GotoCourseWithoutPose(fw::UIFormLogic* closeform, int videoIndex) {
    SwitchTo(closeform, videoIndex, UIFormAssetNames::View_D03);
}
void JumpCourseUtility::GotoNormalCourse(fw::UIFormLogic* closeform, int videoIndex) {
    SwitchTo(closeform, videoIndex, UIFormAssetNames::View_D03_1);
}
void JumpCourseUtility::GotoARCourse(fw::UIFormLogic* closeform, int videoIndex) {
    SwitchTo(closeform, videoIndex, UIFormAssetNames::View_D09_1);
}

void JumpCourseUtility::GotoLastSmartCourse(fw::UIFormLogic* closeform, bool requestPose) {
    GotoSmart(closeform, requestPose, -1);
}
void JumpCourseUtility::GotoNextSmartCourse(fw::UIFormLogic* closeform, bool requestPose) {
    GotoSmart(closeform, requestPose, +1);
}
void JumpCourseUtility::GotoLastNormalCourse(fw::UIFormLogic* closeform) { GotoNormal(closeform, -1); }
void JumpCourseUtility::GotoNextNormalCourse(fw::UIFormLogic* closeform) { GotoNormal(closeform, +1); }
void JumpCourseUtility::GotoLastARCourse(fw::UIFormLogic* closeform) { GotoAR(closeform, -1); }
void JumpCourseUtility::GotoNextARCourse(fw::UIFormLogic* closeform) { GotoAR(closeform, +1); }

void JumpCourseUtility::ShowToastIsFirstCourse() {
    if (auto* stack = GameEntry::UIStack.Get()) stack->ShowToastPopWidthLocalText(FirstCourseText);
}
void JumpCourseUtility::ShowToastIsLastCourse() {
    if (auto* stack = GameEntry::UIStack.Get()) stack->ShowToastPopWidthLocalText(LastCourseText);
}
