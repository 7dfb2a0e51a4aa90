/*
 * Shows a battle's results on the room page and passes the own result on to the analytics.
 * SetRankData sorts the scores, fills the three fixed rows and then the scrolling list through
 * RTCRankItem::SetScore, with ScoreText making the number readable. Afterwards it looks the own
 * user up in the same sorted list, so the place reported matches the place shown.
 */
#include "battle/pages/RTCRank.h"

#include <algorithm>
#include <cstdio>

#include "battle/pages/DZ03_BattleRoom.h"
#include "engine/core/GameObject.h"
#include "services/analytics/DareBPM.h"
#include "shell/helpers/BrakmoorExtension.h"

void RTCRankItem::SetScore(const std::string& userName, const std::string& userIcon, const std::string& userScore,
                           const std::string& scoreOrder) {
    if (auto* t = UserName.Get()) t->set_text(userName);
    if (auto* t = UserScore.Get()) t->set_text(userScore);
    if (auto* t = ScoreOrder.Get()) t->set_text(scoreOrder);
    if (!userIcon.empty()) BrakmoorExtension::SetWebImage(Icon.Get(), userIcon);
}

// %g keeps at most six significant digits and drops trailing zeros, so 85.25 stays "85.25" and
// 90.0 becomes "90".
std::string RTCRank::ScoreText(float score) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", double(score));
    return buffer;
}

void RTCRank::SetRankData(std::vector<backend::battle::ScoreListItem>& list) {
    auto show = [](const engine::Weak<engine::GameObject>& go, bool on) {
        if (auto* g = go.Get()) g->SetActive(on);
    };
    show(HasData, false);
    show(NoData, false);
    if (list.empty()) {
        show(NoData, true);
        return;
    }
    // Equal scores keep the order they came in: 70, 90, 70 becomes 90, first 70, second 70. The
    // caller's own list is reordered, and every index below relies on this order.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
    show(HasData, true);

    RTCRankItem* top[3] = {rank1.Get(), rank2.Get(), rank3.Get()};
    for (size_t i = 0; i < 3; ++i) {
        if (!top[i]) continue;
        // Hidden before the length check, so with two results the third row does not keep an
        // earlier battle's entry.
        top[i]->gameObject()->SetActive(false);
        if (i >= list.size()) continue;
        top[i]->SetScore(list[i].nickName, list[i].headUrl, ScoreText(list[i].score), "No." + std::to_string(i + 1));
        top[i]->gameObject()->SetActive(true);
    }

    if (auto* content = RandkList.Get()) {
        for (const auto& child : content->children()) {
            child->SetActive(false);  // gone at the end of the frame; not counted meanwhile
            engine::GameObject::Destroy(child.get());
        }
        // Index 3 is the fourth place, so the first row made here reads "No. 4".
        for (size_t i = 3; i < list.size() && rankItemPrefab; ++i) {
            auto* row = rankItemPrefab(*content);
            if (!row) break;
            row->SetActive(true);
            if (auto* item = row->GetComponent<RTCRankItem>())
                item->SetScore(list[i].nickName, list[i].headUrl, ScoreText(list[i].score), "No." + std::to_string(i + 1));
        }
    }

    // A watcher ranks nowhere; a battler missing from the list too (no
    // earlier battle's place may stay behind).
    DareBPM::endRanking = 0;
    DareBPM::endScore = 0;
    if (DZ03_BattleRoom::roleCode == 1 || DZ03_BattleRoom::roleCode == 2) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].userUuid == DZ03_BattleRoom::userUuid) {
                // The place is the sorted index plus one; the score loses its fraction, so 85.5 is
                // kept as 85.
                DareBPM::endRanking = int32_t(i + 1);
                DareBPM::endScore = int32_t(list[i].score);
                break;
            }
    }
    DareBPM::EndRemoteplay();
}
