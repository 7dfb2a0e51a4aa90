/*
 * Runs the torch game as a chain of one torch at a time. TorchManager counts down, shows the first
 * torch and keeps time, level and score; GamePanel moves the hand torches to the touch points and
 * passes their flame tips to TestLighting. A torch that is lit or missed reports to the manager
 * and then asks for the next one. The manager's events carry changes to the panel, and GameOver
 * leads to the summary, which stores the record. Everything meets through TorchManager::Instance,
 * so the manager must be awake before the game panel is enabled.
 */
#include "games/torch/TorchGame.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/canvas/Screen.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "games/audio/AudioManager.h"
#include "games/shell/GameCanvas.h"
#include "games/shell/IconManager.h"
#include "pose/pointer/InputHelper.h"

namespace {
float DeltaTime() {
    const auto* app = engine::App::Current();
    // Without an app no time passes, so timers stand still.
    return app ? app->time().deltaTime : 0;
}
void Play(const std::string& sound) {
    if (auto* audio = AudioManager::Singleton()) audio->PlaySound(sound);
}
void SetX(engine::RectTransform* rect, float x) {
    // Only x changes, so a sliding torch keeps the random height Show gave it.
    if (rect) rect->set_anchoredPosition({x, rect->anchoredPosition().y});
}
// The game is on: torches burn and can be lit only while it runs.
bool Running() {
    auto* m = TorchManager::Instance.Get();
    return m && m->gameStarted;
}
}  // namespace

// ---- HandTorch ----

void HandTorch::Awake() {
    // A reference that is already set wins. Clone copies none, so pooled hand torches find their
    // tip here.
    if (!firePoint.Get())
        if (auto* tip = gameObject()->FindChild("FirePoint"))
            firePoint = dynamic_cast<engine::RectTransform*>(tip->transform());
}

// ---- Torch ----

void Torch::Awake() {
    // The hidden place mirrors the shown one: with showedX at 300 the torch waits at -300. It
    // stays out of play until Show, because inactive starts as true.
    SetX(RectTrans(), -showedX);
    if (auto* fx = fireFX.Get()) fx->SetActive(false);
}

void Torch::Show() {
    if (auto* a = flashAnimation.Get()) a->Play("TorchNormal");
    if (auto* fx = fireFX.Get()) fx->SetActive(false);
    inactive = fired = doHiding = isFlashing = false;
    timer = TorchManager::TourShowTime;
    // The distribution leaves out its upper bound, so the bound is moved one float up to make
    // maxHeight reachable; the min below catches a result above it. minHeight must not exceed
    // maxHeight.
    std::uniform_real_distribution<float> height(minHeight, std::nextafter(maxHeight, maxHeight + 1));
    if (auto* r = RectTrans()) r->set_anchoredPosition({showedX, std::min(height(TorchManager::Random), maxHeight)});
}

void Torch::Update() {
    // Once the game is over the torch in play stays as it is: no miss, no
    // level change, no next torch.
    if (!InPlay() || !Running()) return;
    timer -= DeltaTime();
    if (timer <= 1 && !isFlashing) {
        // The flag lets the flash start once per showing; otherwise it would be rewound every
        // frame of the last second.
        isFlashing = true;
        if (auto* a = flashAnimation.Get()) {
            a->Rewind("TorchFlash");
            a->Play("TorchFlash");
        }
    }
    if (timer <= 0) Missed();
}

void Torch::Missed() {
    if (auto* m = TorchManager::Instance.Get()) m->MissTorch();
    Play(AudioManager::MissTorch);
    // The torch must be hidden before NextTorch is called. With a single torch in the list
    // NextTorch shows this same one, and hiding it afterwards would undo that. doHiding alone
    // keeps it out of play until Show clears it.
    doHiding = true;
    inactive = false;
    SetX(RectTrans(), -showedX);
    if (auto* m = TorchManager::Instance.Get()) m->NextTorch();
}

void Torch::Fire() {
    if (isFlashing)
        if (auto* a = flashAnimation.Get()) a->Play("TorchNormal");
    Play(AudioManager::FireTorch);
    // Set before scoring, this takes the torch out of play at once, so a second flame on it in the
    // same frame cannot score again.
    fired = true;
    if (auto* m = TorchManager::Instance.Get()) m->ScoreTorch(this, timer);
    if (auto* fx = fireFX.Get()) {
        // Off and on again, so that an effect still active is enabled afresh.
        fx->SetActive(false);
        fx->SetActive(true);
    }
    slide_ = StartCoroutine(SlideOut());
}

engine::Routine Torch::SlideOut() {
    co_await engine::WaitSeconds(0.5f);
    doHiding = true;
    auto* rect = RectTrans();
    // The start is read after the wait, so the slide begins wherever the torch then stands.
    const float from = rect ? rect->anchoredPosition().x : 0;
    const float to = -showedX;
    // Time grows with showedX: 400 gives (400 + 100) * 0.002 = 1 s. The added 100 keeps it at 0.2
    // s or more, so the division below never meets zero.
    const float seconds = (std::fabs(showedX) + 100) * 0.002f;
    float elapsed = 0;
    while (elapsed < seconds) {
        co_await engine::WaitFrame();
        elapsed = std::min(elapsed + DeltaTime(), seconds);
        SetX(RectTrans(), from + (to - from) * (elapsed / seconds));
    }
    if (auto* a = flashAnimation.Get()) a->Stop();
    if (auto* fx = fireFX.Get()) fx->SetActive(false);
    // As in Missed, the torch's own state is settled before NextTorch, which may show this very
    // torch again. After game over that call does nothing.
    inactive = true;
    if (auto* m = TorchManager::Instance.Get()) m->NextTorch();
}

// ---- TorchManager ----

int TorchManager::TorchPoints(float remaining) {
    // Halves go to the even neighbour, as the default rounding does.
    const int points = static_cast<int>(std::nearbyint(remaining * 2.25f)) + 1;
    return std::clamp(points, MinTourScore, MaxTourScore);
}

void TorchManager::Awake() {
    Instance = this;
    auto* hand = engine::Templates::Instantiate("HandTorch", gameObject());
    // The two instances made here are only models for the pools, so they are kept hidden.
    if (hand) hand->SetActive(false);
    handFXPool_ = std::make_unique<InventoryPool<HandTorch>>(hand ? hand->GetComponent<HandTorch>() : nullptr, PoolSize,
                                                              gameObject());
    auto* prompt = engine::Templates::Instantiate("ScorePromptText", gameObject());
    if (prompt) prompt->SetActive(false);
    scorePromptPool_ = std::make_unique<InventoryPool<ScorePromptText>>(
        prompt ? prompt->GetComponent<ScorePromptText>() : nullptr, PoolSize, gameObject());
    if (auto* app = engine::App::Current()) app->SetTargetFrameRate(60);
}

void TorchManager::Start() {
    FireTorch.Subscribe([this](Torch*, int) {
        int* counts[] = {&Leve1ScoreNumber, &Leve2ScoreNumber, &Leve3ScoreNumber, &Leve4ScoreNumber};
        // ScoreTorch sends FireTorch before it raises the level, so a torch counts for the level
        // it was lit at, including the one that completes a level.
        ++*counts[std::clamp(level, 1, 4) - 1];
    });
    curPlayedTime = 0;
    curLastTime = GameTotalTime;
    player = MakeGamePlayer<TorchGamePlayer>();
    // The panel comes before the countdown because its OnEnable subscribes to TimeDownEvent, and
    // the first value is sent without a wait.
    ShowPanel(GAME_PANEL);
    StartCoroutine(Countdown());
    IconManager::SaveIcon(player.Name);
}

void TorchManager::OnDestroy() {
    // A newer manager may have taken the place already, and its entry must stay.
    if (Instance.Get() == this) Instance = {};
}

engine::Routine TorchManager::Countdown() {
    Play(AudioManager::CountDown321);
    for (int value = TimeDown; value >= 0; --value) {
        // No wait before the first value: 3, 2, 1 and 0 go out at 0, 1, 2 and 3 s, and play starts
        // at 4 s.
        if (value < TimeDown) co_await engine::WaitSeconds(1);
        TimeDownEvent.Invoke(value);
    }
    co_await engine::WaitSeconds(1);
    // This has to precede Show, since torches burn and NextTorch works only while the game is
    // started.
    gameStarted = true;
    torchIndex = 0;
    if (!torches.empty())
        if (auto* t = torches[0].Get()) t->Show();
    GameStart.Invoke();
}

void TorchManager::ShowPanel(const std::string& name) {
    // Panels that don't match are switched off, so an unknown name leaves none showing.
    for (auto& w : panels)
        if (auto* p = w.Get()) p->SetActive(p->name() == name);
}

void TorchManager::Update() {
    // This text counts up the seconds played, while the event below carries the seconds left.
    if (auto* t = GameTime.Get()) t->set_text(GameClockText(curPlayedTime));
    if (!gameStarted) return;
    gameTimer += DeltaTime();
    if (gameTimer >= 1) {
        curLastTime -= 1;
        gameTimer = 0;
        curPlayedTime = GameTotalTime - curLastTime;
        GameTimeUpdated.Invoke(curLastTime);
    }
    if (curLastTime <= 0) {
        over_ = true;
        // Cleared before the event, so listeners find the game stopped and GameOver is sent once.
        // The last tick has already sent 0 seconds left in this same frame.
        gameStarted = false;
        GameOver.Invoke();
    }
}

// Below level 4 each torch adds a quarter of a level, and the fourth without a miss pays the
// points of all four again: 10, 8, 6 and 6 score 30, then a bonus of 30. At level 4 every torch
// counts double instead, and experience stays at 0, so the level can't go higher.
void TorchManager::ScoreTorch(Torch* torch, float remaining) {
    const int points = TorchPoints(remaining);
    if (level == 4) {
        player.Score += points;
    } else {
        experience += 0.25f;
        historyScores.push_back(points);
    }
    player.Score += points;
    // Listeners see the new experience but still the old level, so the level bar is full for the
    // completing torch until UpLevel resets it.
    FireTorch.Invoke(torch, points);
    if (experience >= 1) {
        level += 1;
        // Level and experience change before UpLevel because the panel reads both while handling
        // it. The bonus reaches the score only after the event.
        experience = 0;
        const int bonus = std::accumulate(historyScores.begin(), historyScores.end(), 0);
        UpLevel.Invoke(bonus);
        player.Score += bonus;
        historyScores.clear();
    }
}

void TorchManager::MissTorch() {
    // A miss costs one level, but never below 1, and the points gathered towards the bonus are
    // lost.
    if (level != 1) level -= 1;
    historyScores.clear();
    experience = 0;
    DownLevel.Invoke();
}

void TorchManager::NextTorch() {
    if (!gameStarted || torches.empty()) return;
    // The index wraps round: with three torches, 2 is followed by 0.
    torchIndex = (torchIndex + 1) % static_cast<int>(torches.size());
    if (auto* t = torches[static_cast<size_t>(torchIndex)].Get()) t->Show();
}

void TorchManager::TestLighting(engine::Vec2 flameTip) {
    if (!gameStarted) return;
    const float limit = LightDistance * PixelsPerViewUnit();
    for (auto& w : torches) {
        auto* torch = w.Get();
        if (!torch || !torch->InPlay()) continue;
        const engine::Vec2 centre = engine::RectTransformUtility::ScreenCenter(*torch->RectTrans());
        const float dx = flameTip.x - centre.x, dy = flameTip.y - centre.y;
        // Squares are compared, which spares the root. If a view unit were 3 pixels, the limit
        // would be 30, and an offset of 18 and 24 would just light the torch (324 + 576 = 900).
        if (dx * dx + dy * dy <= limit * limit) torch->Fire();
    }
}

HandTorch* TorchManager::GetHandTorch() {
    auto* hand = handFXPool_ ? handFXPool_->Get(true) : nullptr;
    if (!hand) return nullptr;
    // The pose is set after the change of parent, so the torch ends up unscaled under the canvas.
    if (auto* c = canvas.Get()) hand->gameObject()->SetParent(c);
    hand->gameObject()->transform()->set_position({0, 0, 0});
    hand->gameObject()->transform()->localScale = {1, 1, 1};
    return hand;
}

ScorePromptText* TorchManager::GetScorePrompt() { return scorePromptPool_ ? scorePromptPool_->Get(true) : nullptr; }

// ---- panels ----

namespace TorchGame {

void GamePanel::Start() { StartCoroutine(ShowHoldProgress(matchPoseProgress, HoldSeconds)); }

void GamePanel::OnEnable() {
    if (auto* t = gameTimeText.Get()) t->set_text("00:00");
    if (auto* t = scoreText.Get()) t->set_text("0");
    if (auto* t = levelText.Get()) t->set_text("LV1");
    if (auto* s = levelSlider.Get()) s->set_fillAmount(0);
    if (auto* ui = timeDownUI.Get()) ui->SetActive(true);
    if (auto* t = timeDownText.Get()) t->set_text("3");
    auto* m = TorchManager::Instance.Get();
    if (!m) return;
    engine::Weak<GamePanel> self(this);
    // The order of this list is fixed: OnDisable releases each token by its position, so a new
    // subscription needs its own index and a new count there. The handlers hold the panel weakly,
    // as the manager may outlive it.
    tokens_ = {
        m->TimeDownEvent.Subscribe([self](int v) {
            if (auto* t = self.Get() ? self->timeDownText.Get() : nullptr) t->set_text(v <= 0 ? "go" : std::to_string(v));
        }),
        m->GameStart.Subscribe([self] {
            if (auto* ui = self.Get() ? self->timeDownUI.Get() : nullptr) ui->SetActive(false);
            IconManager::CapScreen(5);
        }),
        m->GameTimeUpdated.Subscribe([self](int left) {
            auto* p = self.Get();
            if (!p) return;
            // From 15 seconds left the warning sounds at every tick, the one at 0 included.
            if (left <= 15) {
                if (auto* border = p->timeBorderImg.Get()) border->set_color(p->timeBorderSprite);
                Play(AudioManager::TimeWarning);
            }
            if (auto* t = p->gameTimeText.Get()) t->set_text(GameClockText(left));
        }),
        m->UpLevel.Subscribe([self](int bonus) {
            auto* p = self.Get();
            if (!p) return;
            Play(AudioManager::UpLevel);
            p->ShowLevel();
            if (auto* s = p->levelSlider.Get())
                p->Prompt(engine::RectTransformUtility::ScreenCenter(*s->rectTransform()), bonus);
        }),
        m->DownLevel.Subscribe([self] {
            if (auto* p = self.Get()) p->ShowLevel();
        }),
        m->FireTorch.Subscribe([self](Torch* torch, int points) {
            auto* p = self.Get();
            auto* manager = TorchManager::Instance.Get();
            if (!p || !manager) return;
            p->ShowLevel();
            if (auto* at = torch ? torch->PromptPoint.Get() : nullptr)
                p->Prompt(engine::RectTransformUtility::ScreenCenter(*at), points);
            // At level 4 the points are added twice, so a second prompt appears at the level bar.
            if (manager->Level() == 4)
                if (auto* s = p->levelSlider.Get())
                    p->Prompt(engine::RectTransformUtility::ScreenCenter(*s->rectTransform()), points);
        }),
        m->GameOver.Subscribe([self] {
            if (auto* p = self.Get()) p->StartCoroutine(p->Finish());
        }),
    };
}

void GamePanel::OnDisable() {
    ReleaseHandFX();
    // The list is empty when OnEnable found no manager, and then there is nothing to release.
    if (auto* m = TorchManager::Instance.Get(); m && tokens_.size() == 7) {
        m->TimeDownEvent.Unsubscribe(tokens_[0]);
        m->GameStart.Unsubscribe(tokens_[1]);
        m->GameTimeUpdated.Unsubscribe(tokens_[2]);
        m->UpLevel.Unsubscribe(tokens_[3]);
        m->DownLevel.Unsubscribe(tokens_[4]);
        m->FireTorch.Unsubscribe(tokens_[5]);
        m->GameOver.Unsubscribe(tokens_[6]);
    }
    tokens_.clear();
}

void GamePanel::ReleaseHandFX() {
    for (auto& w : handFX)
        if (auto* h = w.Get()) h->gameObject()->SetActive(false);
    handFX.clear();
}

void GamePanel::ShowLevel() {
    auto* m = TorchManager::Instance.Get();
    if (!m) return;
    if (auto* s = levelSlider.Get()) s->set_fillAmount(m->Experience());
    if (auto* t = levelText.Get()) t->set_text(m->Level() == 4 ? "MAX" : "LV" + std::to_string(m->Level()));
}

void GamePanel::Prompt(engine::Vec2 screenPoint, int points) {
    auto* m = TorchManager::Instance.Get();
    auto* panelRect = selfRectTrans.Get();
    auto* prompt = m ? m->GetScorePrompt() : nullptr;
    if (!prompt || !panelRect) return;
    // The prompt becomes a child of this panel because its position is worked out in the panel's
    // own coordinates. A local point of (50, 20) starts the prompt at y 120, and it rises to 220.
    prompt->gameObject()->SetParent(gameObject());
    engine::Vec2 local{};
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*panelRect, screenPoint, local);
    prompt->Show({local.x, local.y + 100}, points);
}

void GamePanel::Update() {
    const auto points = InputHelper::GetTouchPositions();
    auto* m = TorchManager::Instance.Get();
    if (!m) return;
    // A new touch point rebuilds the whole set. When points drop away, the surplus torches stay
    // where they were but light nothing, as the loop below stops at the number of points.
    if (points.size() > handFX.size()) {
        ReleaseHandFX();
        for (size_t i = 0; i < points.size(); ++i)
            if (auto* h = m->GetHandTorch()) handFX.emplace_back(h);
    }
    auto* panelRect = selfRectTrans.Get();
    const float half = static_cast<float>(engine::Screen::width() / 2);
    for (size_t i = 0; i < points.size() && i < handFX.size(); ++i) {
        auto* hand = handFX[i].Get();
        if (!hand) continue;
        engine::Vec3 world;
        if (panelRect && engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(*panelRect, points[i].xy(), world))
            hand->gameObject()->transform()->set_position(world);
        hand->gameObject()->transform()->localEulerAngles = {0, 0, points[i].x <= half ? Tilt : -Tilt};
        // The tip is tested last, since its place depends on both the move and the tilt above: 30
        // degrees for the left half with the middle, -30 for the right.
        if (auto* tip = hand->firePoint.Get()) m->TestLighting(engine::RectTransformUtility::ScreenCenter(*tip));
    }
    if (auto* t = scoreText.Get()) t->set_text(std::to_string(m->Score()));
}

engine::Routine GamePanel::Finish() {
    co_await engine::WaitSeconds(1);
    // This comes last because it switches off the panel the routine runs on.
    if (auto* m = TorchManager::Instance.Get()) m->ShowPanel(TorchManager::SUMMARY_PANEL);
}

void SummaryPanel::OnEnable() {
    // The base call comes first: it sets the screenshot that the check below looks at.
    SummaryPanelBase::OnEnable();
    // No capture yet (a game over within 5 s): an empty frame, not a blank picture.
    if (auto* cap = ScreenCap.Get()) cap->set_enabled(cap->texture() != nullptr);
    auto* m = TorchManager::Instance.Get();
    if (!m) return;
    const int counts[] = {m->Leve1ScoreNumber, m->Leve2ScoreNumber, m->Leve3ScoreNumber, m->Leve4ScoreNumber};
    engine::Weak<engine::Text>* texts[] = {&Leve1ScoreNumberText, &Leve2ScoreNumberText, &Leve3ScoreNumberText,
                                           &Leve4ScoreNumberText};
    for (int i = 0; i < 4; ++i)
        if (auto* t = texts[i]->Get()) t->set_text(std::to_string(counts[i]));
}

std::string SummaryPanel::RunScoreText() {
    auto* m = TorchManager::Instance.Get();
    return std::to_string(m ? m->Score() : 0);
}

std::vector<SummaryPanelBase::Row> SummaryPanel::AppendSortAndSave() {
    auto* m = TorchManager::Instance.Get();
    // Without a manager nothing is stored, and the empty result hides all rows.
    if (!m) return {};
    auto list = SaveHelper::GetTorchGamePlayers();
    list.push_back(m->Player());
    auto rows = SortedRows(list);
    SaveHelper::SaveTorchGamePlayers(list);
    return rows;
}

}  // namespace TorchGame
