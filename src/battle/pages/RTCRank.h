#pragma once

// The room page's ranking of a battle: the first three places in fixed rows,
// every further place in a scrolling list, or the "no results" area.

#include <functional>
#include <string>
#include <vector>

#include "backend/records/BattleRecords.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/Text.h"
#include "engine/core/Component.h"

class RTCRankItem : public engine::Component {
public:
    engine::Weak<engine::Text> UserName, UserScore, ScoreOrder;
    engine::Weak<engine::Image> Icon;

    void SetScore(const std::string& userName, const std::string& userIcon, const std::string& userScore,
                  const std::string& scoreOrder);
};

class RTCRank : public engine::Component {
public:
    engine::Weak<RTCRankItem> rank1, rank2, rank3;
    // The scrolling list's content, and the maker of its rows.
    engine::Weak<engine::GameObject> RandkList;
    std::function<engine::GameObject*(engine::GameObject& content)> rankItemPrefab;
    engine::Weak<engine::GameObject> HasData, NoData;

    // Sorts the list (highest score first) and shows it.
    void SetRankData(std::vector<backend::battle::ScoreListItem>& scoreListItems);
    // A score in the shortest general form: 85, 85.5.
    static std::string ScoreText(float score);
};
