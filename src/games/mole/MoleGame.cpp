/*
 * Runs a timed game in which body points strike objects that rise from holes. MoleGameManager
 * counts down, then each frame advances the clock, picks free holes to fill and passes the touch
 * points to every hole. A Hole tests those points against its centre and reports a hit back to the
 * manager, which changes the score and hearts and raises events. GamePanel subscribes to those
 * events to draw hearts, floating scores and the countdown, and at game over turns remaining
 * hearts into points before switching to the summary. Parts find the manager through the static
 * Instance and hold each other by weak references, so each use checks for null first.
 */
#include "games/mole/MoleGame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "games/audio/AudioManager.h"
#include "games/shell/GameCanvas.h"
#include "games/shell/IconManager.h"
#include "pose/pointer/InputHelper.h"

namespace {
constexpr const char* Channel = "games";

// With no current app the step is 0, so timers fed from it stand still.
float DeltaTime() {
    const auto* app = engine::App::Current();
    return app ? app->time().deltaTime : 0;
}

void Play(const std::string& sound) {
    if (auto* audio = AudioManager::Singleton()) audio->PlaySound(sound);
}

}  // namespace

// ---- HoleObj ----

void HoleObj::Awake() {
    // The parent object must carry the Hole. Without it BeginHiding and BeginShowing change
    // nothing, so the hole's flags no longer follow the animation.
    animator = GetComponent<engine::Animator>();
    if (auto* parent = gameObject()->parent()) hole = parent->GetComponent<Hole>();
}

void HoleObj::Trigger(const std::string& name) {
    if (auto* a = animator.Get()) a->SetTrigger(name);
}

// Tests layer 0 only, and is false while there is no animator.
bool HoleObj::InState(const std::string& name) const {
    auto* a = animator.Get();
    return a && a->GetCurrentAnimatorStateInfo(0).IsName(name);
}

void HoleObj::Show() { Trigger("Show"); }
void HoleObj::Hide() { Trigger("Hide"); }

// Frees the hole: ShowHoles picks holes with IsHiding set and ReadyShow clear, and clearing
// IsHiting lets the next object be hit.
void HoleObj::BeginHiding() {
    if (auto* h = hole.Get()) {
        h->IsHiding = true;
        h->IsHiting = false;
    }
}

// Ends the reservation that Hole::Show made with ReadyShow. From here IsHiding being false keeps
// the hole out of the free list.
void HoleObj::BeginShowing() {
    if (auto* h = hole.Get()) {
        h->IsHiding = false;
        h->ReadyShow = false;
    }
}

bool HoleObj::IsShowing() const { return InState("Showing"); }

// Notifications arrive by name, so these strings must match those in the clips. Other names are
// ignored.
void HoleObj::OnAnimationEvent(const std::string& function) {
    if (function == "BeginShowing") BeginShowing();
    else if (function == "BeginHiding") BeginHiding();
}

// ---- Hole ----

void Hole::Awake() {
    if (!selfRectTrans.Get()) selfRectTrans = dynamic_cast<engine::RectTransform*>(gameObject()->transform());
    if (auto* fx = hitHoleFX.Get()) fx->SetActive(false);
}

// Puts up the first object of the wanted kind and starts its timed hide. CurObjType and curHoleObj
// set here are what Hit later judges by.
void Hole::Show(HoleObjType kind) {
    // Reserves the hole at once. IsHiding stays true until the clip sends BeginShowing, and
    // without this flag ShowHoles could pick the same hole again in the frames between.
    ReadyShow = true;
    HoleObj* chosen = nullptr;
    for (auto& w : holeObjs)
        if (auto* o = w.Get(); o && o->Type == kind) {
            chosen = o;
            break;
        }
    if (!chosen) return;
    if (kind == HoleObjType::NormalMole) Play(AudioManager::ShowNormalMole);
    else if (kind == HoleObjType::BadMole) Play(AudioManager::RedMoleWarning);
    chosen->Show();
    curHoleObj = chosen;
    CurObjType = kind;
    hideRoutine_ = StartCoroutine(DelayHide(chosen, MoleGameManager::MoleShowTime));
}

// Lowers an object that nobody hit within the given seconds. Clearing curHoleObj and CurObjType
// makes Hit reject points while the object goes down. The object is held weakly because it may be
// destroyed during the wait.
engine::Routine Hole::DelayHide(engine::Weak<HoleObj> object, float seconds) {
    co_await engine::WaitSeconds(seconds);
    if (auto* o = object.Get()) o->Hide();
    hideRoutine_ = {};
    curHoleObj = {};
    CurObjType = HoleObjType::None;
}

engine::Vec2 Hole::HitCentre() const {
    auto* rect = hitPoint.Get();
    return rect ? engine::RectTransformUtility::ScreenCenter(*rect) : engine::Vec2{};
}

// Accepts a point only if it is near enough, an object is fully in its "Showing" state and that
// object has not been hit yet. Misses leave the state untouched.
void Hole::Hit(engine::Vec2 screenPoint) {
    auto* rect = hitPoint.Get();
    if (!rect) return;
    // Both points lie in the hole's plane, which faces the view.
    const engine::Vec2 centre = HitCentre();
    const float dx = screenPoint.x - centre.x, dy = screenPoint.y - centre.y;
    // HitDistance is scaled to pixels because both points are in screen pixels. At 2 pixels per
    // unit the limit is 40, so an offset of (24, 32) gives 576 + 1024 = 1600, equal to 40 squared,
    // and still hits.
    const float limit = HitDistance * PixelsPerViewUnit();
    if (dx * dx + dy * dy > limit * limit) return;
    auto* object = curHoleObj.Get();
    if (CurObjType == HoleObjType::None || !object || !object->IsShowing() || IsHiting) return;
    auto* manager = MoleGameManager::Instance.Get();
    // Blocks further hits on this object, since several touches can lie on one hole and a touch
    // can stay there for many frames. BeginHiding clears it.
    IsHiting = true;
    switch (CurObjType) {
        case HoleObjType::Heart:
            engine::Log::Info("GetHeart", Channel);
            if (auto* heart = dynamic_cast<Heart*>(object)) heart->Get();
            if (manager) manager->GetHeart();
            break;
        case HoleObjType::BadMole:
            engine::Log::Info("HitBadMole", Channel);
            if (manager) manager->HitBadMole(this);
            if (auto* bad = dynamic_cast<BadMole*>(object)) bad->ShowWrong();
            break;
        case HoleObjType::NormalMole:
            if (auto* fx = hitHoleFX.Get()) {
                // Switching off first restarts an effect still active from an earlier hit.
                fx->SetActive(false);
                fx->SetActive(true);
            }
            if (manager) manager->HitNormalMole(this);
            if (auto* mole = dynamic_cast<NormalMole*>(object)) mole->GetHit();
            break;
        case HoleObjType::None:
            break;
    }
    // Left running, the timed hide would send Hide to an object already hit and could clear
    // curHoleObj after a later Show had set it. With it stopped, curHoleObj and CurObjType keep
    // their values until the next Show.
    if (hideRoutine_) StopCoroutine(hideRoutine_);
    hideRoutine_ = {};
}

// ---- MoleScorePromptText ----

void MoleScorePromptText::Awake() {
    text = gameObject()->GetComponentInChildren<engine::Text>(true);
    rectTrans = dynamic_cast<engine::RectTransform*>(gameObject()->transform());
    animation = GetComponent<engine::Animation>();
}

// Gives 10 as "+10" and -10 as "-10", since to_string adds only the minus sign. Without a clip the
// length stays 0 and the prompt gets no display time.
void MoleScorePromptText::Show(engine::Vec2 anchoredPosition, int score) {
    gameObject()->transform()->localScale = {1, 1, 1};
    if (auto* r = rectTrans.Get()) r->set_anchoredPosition(anchoredPosition);
    gameObject()->SetActive(true);
    if (auto* t = text.Get()) t->set_text(score > 0 ? "+" + std::to_string(score) : std::to_string(score));
    float length = 0;
    if (auto* a = animation.Get()) {
        // Rewinding and sampling put the first pose in place before play, so a reused prompt does
        // not appear in its last pose.
        a->Rewind();
        a->Sample();
        a->Play();
        if (a->clip) length = a->clip->length();
    }
    // A wait left over from an earlier showing would hide the reused prompt too soon.
    if (hide_) StopCoroutine(hide_);
    hide_ = StartCoroutine(HideAfter(length));
}

engine::Routine MoleScorePromptText::HideAfter(float seconds) {
    co_await engine::WaitSeconds(seconds);
    gameObject()->SetActive(false);
}

// ---- MoleGameManager ----

int MoleGameManager::TargetShowingCount(int playedSeconds) {
    if (playedSeconds <= 5) return 1;
    if (playedSeconds <= 30) return 2;
    if (playedSeconds <= 60) return 3;
    return 4;
}

void MoleGameManager::Awake() {
    Instance = this;
    handFXPool_ = std::make_unique<InventoryPool<>>(HandFXPrefab.Get(), PoolSize, gameObject());
    // The score template lives inactive in this scene, so it goes with it.
    auto* base = engine::Templates::Instantiate("MoleScorePromptText", gameObject());
    if (base) {
        base->SetActive(false);
        scoreTemplate_ = base;
    }
    scorePool_ = std::make_unique<InventoryPool<MoleScorePromptText>>(
        base ? base->GetComponent<MoleScorePromptText>() : nullptr, PoolSize, gameObject());
}

void MoleGameManager::Start() {
    // These handlers capture this without a guard, which holds because the events are members of
    // the same manager.
    OnHitMole.Subscribe([this](Hole*) { ++HitMoleNumber; });
    OnLostHeart.Subscribe([this] { ++HitBadMoleNumber; });
    OnGetHeart.Subscribe([this] { ++HitHeartNumber; });
    player1 = MakeGamePlayer<MoleGamePlayer>();
    HoleShowingNumberIAtOneTime = 1;
    curPlayedTime = 0;
    curLastTime = GameTotalTime;
    StartGame();
    IconManager::SaveIcon(player1.Name);
}

void MoleGameManager::OnDestroy() {
    // Clears Instance only if it still points here, so a manager that has since taken over stays
    // registered.
    if (Instance.Get() == this) Instance = {};
}

void MoleGameManager::StartGame() {
    // The panel goes active before the countdown starts because StartRoutine sends its first value
    // without waiting, and GamePanel subscribes in OnEnable.
    ShowPanel(GAME_PANEL);
    StartCoroutine(StartRoutine());
}

// Sends 3 at once, then 2, 1 and 0 a second apart, and starts play one second after the 0, about 4
// seconds in all.
engine::Routine MoleGameManager::StartRoutine() {
    Play(AudioManager::CountDown321);
    for (int value = TimeDown; value >= 0; --value) {
        if (value < TimeDown) co_await engine::WaitSeconds(1);
        TimeDownEvent.Invoke(value);
    }
    co_await engine::WaitSeconds(1);
    Play(AudioManager::MoleGameStart);
    gameStarted = true;
    GameStart.Invoke();
}

// Switches off every panel with another name, so a name that matches none leaves them all off.
void MoleGameManager::ShowPanel(const std::string& name) {
    for (auto& w : panels)
        if (auto* p = w.Get()) p->SetActive(p->name() == name);
}

void MoleGameManager::Update() {
    // Set before the gameStarted check, so this text is also kept up during the countdown and
    // after the end. It counts up, while GamePanel shows the time left.
    if (auto* t = GameTime.Get()) t->set_text(GameClockText(curPlayedTime));
    if (!gameStarted) return;
    const float dt = DeltaTime();
    gameTimer += dt;
    if (gameTimer >= 1) {
        curLastTime -= 1;
        gameTimer = 0;
        // Played time is derived from the time left: after 20 ticks curLastTime is 100 and this is
        // 20, the second from which DrawKind adds bad moles.
        curPlayedTime = GameTotalTime - curLastTime;
    }
    if (curLastTime <= 0) {
        EndGame();
        // Leaves before holes and touches are handled, so nothing is shown or scored once time is
        // up.
        return;
    }
    ShowHoles(dt);
    const auto touches = InputHelper::GetTouchPositions();
    for (auto& w : holes) {
        auto* hole = w.Get();
        if (!hole) continue;
        for (const auto& p : touches) {
            // A hit may end the game (the last heart): the frame's other
            // touches then count no more.
            if (!gameStarted) return;
            hole->Hit(p.xy());
        }
    }
}

void MoleGameManager::EndGame() {
    // Cleared before the event goes out, so that Update does no more game work and cannot end the
    // game a second time.
    gameStarted = false;
    over_ = true;
    GameOver.Invoke();
}

// Fills holes in two ways: one per frame while too few are busy, and one extra every
// HoleShowObjInterval even if the target is met. hidingHoles holds raw pointers and is rebuilt on
// each call, so it must not be relied on between frames.
void MoleGameManager::ShowHoles(float dt) {
    holeShowObjTimer += dt;
    hidingHoles.clear();
    for (auto& w : holes)
        if (auto* h = w.Get(); h && h->IsHiding && !h->ReadyShow) hidingHoles.push_back(h);
    HoleShowingNumberIAtOneTime = TargetShowingCount(curPlayedTime);
    const int all = static_cast<int>(holes.size());
    // With 9 holes and a target of 2, the limit is 7: 8 or 9 free holes mean fewer than 2 are busy
    // and one more is shown, while 7 free holes are enough.
    if (static_cast<int>(hidingHoles.size()) > all - HoleShowingNumberIAtOneTime) ShowRandomFreeHole(hidingHoles);
    if (holeShowObjTimer >= HoleShowObjInterval) {
        holeShowObjTimer = 0;
        if (!hidingHoles.empty()) ShowRandomFreeHole(hidingHoles);
    }
}

void MoleGameManager::ShowRandomFreeHole(std::vector<Hole*>& free) {
    // The distribution includes its upper bound, so an empty list would make size() - 1 wrap round
    // to a huge index.
    if (free.empty()) return;
    std::uniform_int_distribution<size_t> pick(0, free.size() - 1);
    const size_t i = pick(Random);
    Hole* hole = free[i];
    // Removing the pick keeps the second call in the same frame from choosing this hole again.
    free.erase(free.begin() + static_cast<std::ptrdiff_t>(i));
    hole->Show(DrawKind());
}

// Draws by weight, each kind filling the pool with as many entries as its weight. With all three
// present the odds are 50, 30 and 20 in 100; without hearts, normal moles get 50 in 80 and bad
// moles 30 in 80.
HoleObjType MoleGameManager::DrawKind() {
    holeObjTypePool.assign(50, HoleObjType::NormalMole);
    if (static_cast<float>(curPlayedTime) >= ShowBadMoleWaitTime) holeObjTypePool.insert(holeObjTypePool.end(), 30, HoleObjType::BadMole);
    if (player1.Hearts <= 2) holeObjTypePool.insert(holeObjTypePool.end(), 20, HoleObjType::Heart);
    std::uniform_int_distribution<size_t> pick(0, holeObjTypePool.size() - 1);
    return holeObjTypePool[pick(Random)];
}

void MoleGameManager::HitNormalMole(Hole* hole) {
    Play(AudioManager::HitMole);
    player1.Score += NormalMoleScore;
    OnHitMole.Invoke(hole);
}

void MoleGameManager::HitBadMole(Hole* hole) {
    Play(AudioManager::HitBadMole);
    OnHitMole.Invoke(hole);
    // BadMoleScore is negative, so adding it subtracts. The floor holds the total at 0: a hit at
    // score 0 gives -10, which becomes 0.
    player1.Score = std::max(player1.Score + BadMoleScore, 0);
    player1.Hearts -= 1;
    // Raised before EndGame, so the panel has put out the last heart when GameOver starts its
    // finish.
    OnLostHeart.Invoke();
    if (player1.Hearts <= 0) {
        engine::Log::Info("游戏结束", Channel);
        EndGame();
    }
}

void MoleGameManager::GetHeart() {
    Play(AudioManager::GetHeart);
    // Capped at 3, so a heart taken at 3 leaves the count as it is, though the event is still
    // raised.
    player1.Hearts = std::min(player1.Hearts + 1, 3);
    OnGetHeart.Invoke();
}

engine::GameObject* MoleGameManager::GetHandFX() {
    auto* fx = handFXPool_ ? handFXPool_->Get(true) : nullptr;
    if (!fx) return nullptr;
    if (auto* c = canvas.Get()) fx->SetParent(c);
    fx->transform()->set_position({0, 0, 0});
    return fx;
}

MoleScorePromptText* MoleGameManager::GetScorePrompt() { return scorePool_ ? scorePool_->Get(true) : nullptr; }

// ---- panels ----

namespace MoleGame {

void GamePanel::Start() { StartCoroutine(ShowHoldProgress(matchPoseProgress, HoldSeconds)); }

// Resets the display to its state before the game, then subscribes to the manager. Without a
// manager only the reset happens and tokens_ stays empty.
void GamePanel::OnEnable() {
    EnsureHandFX(InputHelper::GetTouchPositions().size());
    if (auto* t = scoreText.Get()) t->set_text("0");
    if (auto* t = gameTimeText.Get()) t->set_text("");
    for (auto& h : hearts)
        if (auto* o = h.Get()) o->SetActive(false);
    if (auto* ui = timeDownUI.Get()) ui->SetActive(true);
    if (auto* t = timeDownText.Get()) t->set_text("3");
    auto* m = MoleGameManager::Instance.Get();
    if (!m) return;
    // The handlers hold the panel weakly because the events belong to the manager and may fire
    // after the panel has gone.
    engine::Weak<GamePanel> self(this);
    // OnDisable matches these tokens to events by position. Braced initialisers run in order, so a
    // new subscription needs the same place there, and the count of 6 tested there must change
    // with it.
    tokens_ = {
        m->TimeDownEvent.Subscribe([self](int v) {
            if (auto* t = self.Get() ? self->timeDownText.Get() : nullptr) t->set_text(v <= 0 ? "go" : std::to_string(v));
        }),
        m->GameStart.Subscribe([self] {
            auto* p = self.Get();
            if (!p) return;
            if (auto* ui = p->timeDownUI.Get()) ui->SetActive(false);
            p->StartCoroutine(p->ShowHearts());
            IconManager::CapScreen(5);
        }),
        m->OnGetHeart.Subscribe([self] {
            if (!self.Get()) return;
            // Hearts light from the front and go out from the back, so the lit icons stay together
            // at the start of the row.
            for (auto& h : self->hearts)
                if (auto* o = h.Get(); o && !o->activeSelf()) {
                    o->SetActive(true);
                    break;
                }
        }),
        m->OnLostHeart.Subscribe([self] {
            if (!self.Get()) return;
            for (auto it = self->hearts.rbegin(); it != self->hearts.rend(); ++it)
                if (auto* o = it->Get(); o && o->activeSelf()) {
                    o->SetActive(false);
                    break;
                }
        }),
        m->OnHitMole.Subscribe([self](Hole* hole) {
            auto* p = self.Get();
            auto* manager = MoleGameManager::Instance.Get();
            auto* panelRect = p ? p->selfRectTrans.Get() : nullptr;
            if (!p || !manager || !hole || !panelRect) return;
            auto* prompt = manager->GetScorePrompt();
            if (!prompt) return;
            // Parented before Show, because the anchored position set there is relative to the
            // parent.
            prompt->gameObject()->SetParent(p->gameObject());
            engine::Vec2 local{};
            engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*panelRect, hole->HitCentre(), local);
            // Reads the kind from the hole, which still holds the hit object's kind because
            // Hole::Hit raises this event before anything resets it. The prompt shows the full -10
            // even where the score was held at 0.
            const int score = hole->CurObjType == HoleObjType::BadMole ? MoleGameManager::BadMoleScore
                                                                        : MoleGameManager::NormalMoleScore;
            prompt->Show({local.x, local.y + 100}, score);
        }),
        m->GameOver.Subscribe([self] {
            if (auto* p = self.Get()) p->StartCoroutine(p->Finish());
        }),
    };
}

void GamePanel::OnDisable() {
    ReleaseHandFX();
    if (auto* m = MoleGameManager::Instance.Get()) {
        // The subscription order of OnEnable.
        if (tokens_.size() == 6) {
            m->TimeDownEvent.Unsubscribe(tokens_[0]);
            m->GameStart.Unsubscribe(tokens_[1]);
            m->OnGetHeart.Unsubscribe(tokens_[2]);
            m->OnLostHeart.Unsubscribe(tokens_[3]);
            m->OnHitMole.Unsubscribe(tokens_[4]);
            m->GameOver.Unsubscribe(tokens_[5]);
        }
    }
    tokens_.clear();
}

void GamePanel::ReleaseHandFX() {
    for (auto& w : handFX)
        if (auto* fx = w.Get()) fx->SetActive(false);
    handFX.clear();
}

// Only grows the set: going from 2 to 4 touches drops both held effects and takes 4 new ones,
// while fewer touches keep the set as it is.
void GamePanel::EnsureHandFX(size_t count) {
    if (handFX.size() >= count) return;
    ReleaseHandFX();
    auto* m = MoleGameManager::Instance.Get();
    if (!m) return;
    for (size_t i = 0; i < count; ++i)
        if (auto* fx = m->GetHandFX()) handFX.emplace_back(fx);
}

void GamePanel::Update() {
    const auto touches = InputHelper::GetTouchPositions();
    EnsureHandFX(touches.size());
    engine::Log::Debug("touches " + std::to_string(touches.size()) + ", hand effects " + std::to_string(handFX.size()),
                       Channel);
    auto* panelRect = selfRectTrans.Get();
    // Touch i drives effect i. The second bound matters because GetHandFX can return null and
    // leave fewer effects than touches.
    for (size_t i = 0; i < touches.size() && i < handFX.size(); ++i) {
        auto* fx = handFX[i].Get();
        engine::Vec3 world;
        if (fx && panelRect && engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(*panelRect, touches[i].xy(), world))
            fx->transform()->set_position(world);
    }
    auto* m = MoleGameManager::Instance.Get();
    if (!m) return;
    if (auto* t = gameTimeText.Get()) t->set_text(GameClockText(m->CurLastTime()));
    if (auto* t = scoreText.Get()) t->set_text(std::to_string(m->Player().Score));
}

// The loop keeps its place in hearts across the waits, so the vector must not change size
// meanwhile. Each icon is looked up after its wait.
engine::Routine GamePanel::ShowHearts() {
    for (auto& h : hearts) {
        co_await engine::WaitSeconds(0.25f);
        if (auto* o = h.Get()) o->SetActive(true);
    }
}

namespace {
// One heart icon sliding to the score, then turning into points.
engine::Routine FlyHeart(engine::Weak<engine::RectTransform> icon, engine::Vec2 to) {
    auto* rect = icon.Get();
    if (!rect) co_return;
    const engine::Vec2 from = rect->anchoredPosition();
    float elapsed = 0;
    while (elapsed < GamePanel::HeartFlySeconds) {
        co_await engine::WaitFrame();
        // Clamped so that k ends at exactly 1 and the icon lands on the target. From (0, 0) to
        // (100, 40), 0.25 s gives k = 0.5 and the point (50, 20).
        elapsed = std::min(elapsed + DeltaTime(), GamePanel::HeartFlySeconds);
        const float k = elapsed / GamePanel::HeartFlySeconds;
        if (auto* r = icon.Get()) r->set_anchoredPosition({from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k});
    }
    if (auto* r = icon.Get()) r->gameObject()->SetActive(false);
    // Points are credited on arrival, so three hearts add 60 in three steps that the score text
    // shows.
    if (auto* m = MoleGameManager::Instance.Get()) m->Player().Score += 20;
}
}  // namespace

// Delays the summary until the flying hearts have paid in, because the summary reads the score.
// Three hearts start at about 0, 0.2 and 0.4 s, the last lands near 0.9 s, and the panel changes
// at about 1.6 s.
engine::Routine GamePanel::Finish() {
    auto* m = MoleGameManager::Instance.Get();
    if (m && m->Player().Hearts > 0) {
        engine::Vec2 target{};
        if (auto* score = scoreText.Get())
            if (auto* frame = dynamic_cast<engine::RectTransform*>(score->gameObject()->parent()->transform()))
                target = frame->anchoredPosition();
        for (auto& h : hearts) {
            auto* o = h.Get();
            if (!o || !o->activeSelf()) continue;
            auto* rect = dynamic_cast<engine::RectTransform*>(o->transform());
            if (!rect) continue;
            // Comes before the flight starts, since FlyHeart reads its starting position first and
            // moves the icon relative to this parent.
            o->SetParent(gameObject());
            StartCoroutine(FlyHeart(rect, target));
            co_await engine::WaitSeconds(0.2f);
        }
        // The last heart is on its way for 0.5 s of the wait below.
        co_await engine::WaitSeconds(1);
    } else {
        co_await engine::WaitSeconds(1);
    }
    ShowSummary();
}

void GamePanel::ShowSummary() {
    if (auto* m = MoleGameManager::Instance.Get()) m->ShowPanel(MoleGameManager::SUMMARY_PANEL);
}

void SummaryPanel::OnEnable() {
    SummaryPanelBase::OnEnable();
    // No capture yet (a game over within 5 s): an empty frame, not a blank picture.
    if (auto* cap = ScreenCap.Get()) cap->set_enabled(cap->texture() != nullptr);
    auto* m = MoleGameManager::Instance.Get();
    if (!m) return;
    if (auto* t = HitMoleNumberText.Get()) t->set_text(std::to_string(m->HitMoleNumber));
    if (auto* t = HitBadMoleNumberText.Get()) t->set_text(std::to_string(m->HitBadMoleNumber));
    if (auto* t = HitHeartNumberText.Get()) t->set_text(std::to_string(m->HitHeartNumber));
}

std::string SummaryPanel::RunScoreText() {
    auto* m = MoleGameManager::Instance.Get();
    return std::to_string(m ? m->Player().Score : 0);
}

// Adds a copy of the current player to the saved list on every call, so a second call for the same
// run would enter it twice. Without a manager nothing is saved.
std::vector<SummaryPanelBase::Row> SummaryPanel::AppendSortAndSave() {
    auto* m = MoleGameManager::Instance.Get();
    if (!m) return {};
    auto list = SaveHelper::GetMoleGamePlayers();
    list.push_back(m->Player());
    auto rows = SortedRows(list);
    SaveHelper::SaveMoleGamePlayer(list);
    return rows;
}

}  // namespace MoleGame
