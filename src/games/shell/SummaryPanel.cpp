/*
 * Turns a finished run into a leaderboard entry and displays the list. Enabling the panel drives
 * it all: the base class asks the game's subclass for the score text and the sorted rows, fills
 * its row views and hides those left over. Update then only runs the countdown. The row views are
 * built in Awake from rankUIs, so that list must be filled before then.
 */
#include "games/shell/SummaryPanel.h"

#include <cmath>
#include <sstream>

#include "backend/cache/WebTextureManager.h"
#include "engine/core/App.h"
#include "games/shell/IconManager.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/GameEntry.h"

namespace {
template <class T>
T* ChildComponent(engine::GameObject* row, const char* path) {
    // A missing row or child gives null, which the weak references hold and Show skips.
    auto* child = row ? row->FindChild(path) : nullptr;
    return child ? child->GetComponent<T>() : nullptr;
}
// Numbers the way the default number format writes them: no trailing zeros.
std::string DefaultNumber(double v) {
    std::ostringstream os;
    // Seven significant digits hide float noise: 0.1f prints as 0.1 and 12.5f as 12.5. From
    // 10000000 up the stream switches to exponent form.
    os.precision(7);
    os << v;
    return os.str();
}
}  // namespace

RankPlayerViewUI::RankPlayerViewUI(engine::GameObject* row)
    : root(row),
      NameText(ChildComponent<engine::Text>(row, "NameText")),
      ScoreText(ChildComponent<engine::Text>(row, "ScoreText")),
      HeadPhotoImg(ChildComponent<engine::RawImage>(row, "HeadPhotoBorder/HeadPhotoImg")),
      DateText(ChildComponent<engine::Text>(row, "DateText")) {}

void RankPlayerViewUI::Show(const std::string& name, int score, std::int64_t ticks) {
    if (auto* r = root.Get()) r->SetActive(true);
    if (auto* t = NameText.Get()) t->set_text(name);
    if (auto* t = ScoreText.Get()) t->set_text(std::to_string(score));
    if (auto* head = HeadPhotoImg.Get()) {
        head->set_enabled(true);
        head->set_texture(IconManager::GetIcon(name));
    }
    if (auto* t = DateText.Get()) t->set_text(GameTicks::Format(ticks, "MM.dd HH:mm"));
    auto* user = GameEntry::UserData.Get();
    const std::string avatar = user ? user->GetUserIcon() : std::string();
    // The answer may come after the row is gone, so the callback holds a weak copy of the image
    // and not the view, which lives in a vector that Awake clears.
    engine::Weak<engine::RawImage> head = HeadPhotoImg;
    WebTextureManager::GetTexture2D(avatar, [head](engine::TexturePtr picture) {
        if (auto* h = head.Get()) h->set_texture(std::move(picture));
    });
}

void SummaryPanelBase::Awake() {
    // Clearing first keeps a repeated Awake from doubling the rows.
    rankPlayerViewUIs.clear();
    for (auto& row : rankUIs) rankPlayerViewUIs.emplace_back(row.Get());
    if (auto* child = gameObject()->FindChild("Image/RawImage")) ScreenCap = child->GetComponent<engine::RawImage>();
}

void SummaryPanelBase::OnEnable() {
    CountDownRemainderTime = 9;
    if (auto* t = scoreText.Get()) t->set_text(RunScoreText());
    // This stores a record each time the panel is enabled, not just once per panel.
    const std::vector<Row> rows = AppendSortAndSave();
    for (size_t i = 0; i < rankPlayerViewUIs.size(); ++i) {
        auto& view = rankPlayerViewUIs[i];
        if (i < rows.size()) view.Show(rows[i].name, rows[i].score, rows[i].ticks);
        else if (auto* r = view.root.Get()) r->SetActive(false);
    }
    if (auto* cap = ScreenCap.Get()) cap->set_texture(IconManager::LastScreen);
}

void SummaryPanelBase::Update() {
    const auto* app = engine::App::Current();
    countDownTimer += app ? app->time().deltaTime : 0;
    if (countDownTimer >= 1) {
        // The part beyond a full second is dropped, so a count lasts at least one second. The
        // first change shows 8.
        countDownTimer = 0;
        CountDownRemainderTime -= 1;
        if (auto* t = countDownText.Get()) t->set_text(std::to_string(CountDownRemainderTime));
    }
}

void WallGame::SummaryPanel::Awake() {
    SummaryPanelBase::Awake();
    player = MakeGamePlayer<WallGamePlayer>();
}

std::string WallGame::SummaryPanel::RunScoreText() { return DefaultNumber(WallScore ? WallScore() : 0.0f); }

std::vector<SummaryPanelBase::Row> WallGame::SummaryPanel::AppendSortAndSave() {
    auto list = SaveHelper::GetWallGamePlayers();
    const float score = WallScore ? WallScore() : 0.0f;
    // The stored score is whole: 12.7 becomes 12 and -0.5 becomes 0, while the score text keeps
    // the fraction.
    player.Score = static_cast<std::int32_t>(std::trunc(score));
    list.push_back(player);
    // SortedRows sorts the list in place, so it has to run before the save for the stored list to
    // be in order. The sort is stable and the new record is last, so it ranks below older equal
    // scores.
    auto rows = SortedRows(list);
    SaveHelper::SaveWallGamePlayers(list);
    return rows;
}
