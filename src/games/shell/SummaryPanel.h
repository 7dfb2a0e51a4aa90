#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/canvas/Image.h"
#include "engine/canvas/Text.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "games/shell/SaveHelper.h"

// One leaderboard row of a summary panel: the row object and its children
// "NameText", "ScoreText", "HeadPhotoBorder/HeadPhotoImg" and "DateText".
struct RankPlayerViewUI {
    engine::Weak<engine::GameObject> root;
    engine::Weak<engine::Text> NameText;
    engine::Weak<engine::Text> ScoreText;
    engine::Weak<engine::RawImage> HeadPhotoImg;
    engine::Weak<engine::Text> DateText;

    explicit RankPlayerViewUI(engine::GameObject* row);
    // Shows a record: name, score, the stored icon of the name, the date as
    // "MM.dd HH:mm"; then asks for the signed-in user's avatar, whose answer
    // (a picture or none) takes the head picture's place.
    void Show(const std::string& name, int score, std::int64_t ticks);
};

// What the summary panels of the games share: shown when a run has ended,
// it appends the run's record to the stored list, sorts it best first,
// shows the best rows, writes the whole list back, shows the last
// screenshot and counts down from 9 once a second (on below zero: leaving
// is the end screen's business).
class SummaryPanelBase : public engine::Component {
public:
    engine::Weak<engine::Text> scoreText;
    engine::Weak<engine::Text> countDownText;
    std::vector<engine::Weak<engine::GameObject>> rankUIs;
    engine::Weak<engine::RawImage> ScreenCap;

    float countDownTimer = 0;
    int CountDownRemainderTime = 9;
    std::vector<RankPlayerViewUI> rankPlayerViewUIs;

    void Awake() override;
    void OnEnable() override;
    void Update() override;

protected:
    // The game's part: the score text, and the rows of the stored list with
    // this run's record appended (sorted and written back here).
    virtual std::string RunScoreText() = 0;
    struct Row {
        std::string name;
        int score = 0;
        std::int64_t ticks = 0;
    };
    virtual std::vector<Row> AppendSortAndSave() = 0;
    // Sorts best first and turns a list of records into rows.
    template <class P>
    static std::vector<Row> SortedRows(std::vector<P>& list) {
        std::stable_sort(list.begin(), list.end(), [](const P& a, const P& b) { return a.Score > b.Score; });
        std::vector<Row> rows;
        for (const P& p : list) rows.push_back({p.Name, p.Score, p.DateTimeTicks});
        return rows;
    }
};

namespace WallGame {
// The wall game's summary panel: its record is made with the panel, and
// the run's score is the wall score (a fraction, shown as it is and stored
// truncated toward zero).
class SummaryPanel : public SummaryPanelBase {
public:
    // The wall score of the run that ended (the wall game sets it).
    static inline std::function<float()> WallScore;
    WallGamePlayer player;

    void Awake() override;

protected:
    std::string RunScoreText() override;
    std::vector<Row> AppendSortAndSave() override;
};
}  // namespace WallGame
