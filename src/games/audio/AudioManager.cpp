/*
 * Plays effect sounds and music on a pool of reusable sources. A play takes a source from the free
 * list, loads and starts its clip, and enters the source in the sound or music list; Release
 * undoes this. The coroutines that end or fade a sound run over many frames, so they compare
 * serials before touching a source that may have moved on to another play.
 */
#include "games/audio/AudioManager.h"

#include <algorithm>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "games/audio/GameSounds.h"

namespace {
void Remove(std::vector<engine::AudioSource*>& list, engine::AudioSource* source) {
    list.erase(std::remove(list.begin(), list.end(), source), list.end());
}
}  // namespace

AudioManager* AudioManager::Singleton() {
    engine::App* app = engine::App::Current();
    // No new manager object is created while the app is shutting down.
    if (!app || app->IsQuitting()) return nullptr;
    if (auto* i = instance_.Get()) return i;
    if (auto* found = engine::GameObject::FindObjectOfType<AudioManager>()) return found;
    auto* go = engine::GameObject::Create("AudioManager");
    go->AddComponent<AudioManager>();
    // instance_ is filled in by Awake of the new component, not here.
    return instance_.Get();
}

void AudioManager::Awake() {
    if (auto* other = instance_.Get(); other && other != this) {
        // The flag marks a second manager that leaves before it makes any sources; OnDestroy reads
        // it so that the first manager stays registered.
        duplicate_ = true;
        engine::GameObject::Destroy(gameObject());
        return;
    }
    instance_ = this;
    for (int i = 0; i < StartSources; ++i) audioPool_.push_back(MakeSource());
    engine::GameObject::DontDestroyOnLoad(gameObject());
}

void AudioManager::OnDestroy() {
    if (!duplicate_ && instance_.Get() == this) instance_.Reset();
}

engine::AudioSource* AudioManager::MakeSource() {
    auto* go = engine::GameObject::Create("AudioSourceObj", gameObject());
    auto* source = go->AddComponent<engine::AudioSource>();
    serials_[source] = ++nextSerial_;
    return source;
}

// Takes from the front while Release appends to the back, so the source that has been free longest
// goes out first; an empty pool grows by one. The five starting sources hold serials 1 to 5, so
// the first play gets 6 and its release sets 7. A coroutine still waiting with 6 then fails Owns
// and does nothing.
engine::AudioSource* AudioManager::TakeSource() {
    if (audioPool_.empty()) audioPool_.push_back(MakeSource());
    engine::AudioSource* source = audioPool_.front();
    audioPool_.erase(audioPool_.begin());
    serials_[source] = ++nextSerial_;
    return source;
}

void AudioManager::Release(engine::AudioSource* source) {
    source->Stop();
    source->SetClip(nullptr);
    Remove(playingSoundSources_, source);
    Remove(playingMusicSources_, source);
    // A source listed twice as free would be handed to two plays at once.
    if (std::find(audioPool_.begin(), audioPool_.end(), source) == audioPool_.end()) audioPool_.push_back(source);
    serials_[source] = ++nextSerial_;
}

bool AudioManager::Owns(engine::AudioSource* source, std::uint64_t serial) const {
    auto it = serials_.find(source);
    return it != serials_.end() && it->second == serial;
}

engine::AudioSource* AudioManager::FindPlaying(const std::vector<engine::AudioSource*>& list,
                                               const std::string& clipName) const {
    for (auto* s : list)
        if (s->clip() && s->clip()->name() == clipName) return s;
    return nullptr;
}

void AudioManager::PlaySound(const std::string& soundName, bool loop, bool singleton) {
    // Only the effect list is searched, so music with the same clip name does not hold the sound
    // back.
    if (singleton && FindPlaying(playingSoundSources_, soundName)) return;
    engine::AudioSource* source = StartOnFreeSource(soundName, loop, soundVolume);
    if (!source) return;
    playingSoundSources_.push_back(source);
    // A looping sound gets no end coroutine and keeps its source until it is stopped. The serial
    // passed on is the one TakeSource gave this play.
    if (!loop) StartCoroutine(ReleaseAtEnd(source, serials_[source], source->clip()->length()));
}

engine::AudioSource* AudioManager::StartOnFreeSource(const std::string& soundName, bool loop, float volume) {
    // The source is not yet in a playing list here; the callers add it only when a started source
    // comes back.
    engine::AudioSource* source = TakeSource();
    auto clip = GameSounds::Load(SoundsPath + soundName);
    if (!clip) {
        // Nothing to play: the source goes straight back.
        Release(source);
        return nullptr;
    }
    source->SetClip(clip);
    source->SetLoop(loop);
    source->SetVolume(volume);
    source->Play();
    return source;
}

engine::Routine AudioManager::ReleaseAtEnd(engine::AudioSource* source, std::uint64_t serial, double seconds) {
    co_await engine::WaitSeconds(seconds);
    if (Owns(source, serial)) Release(source);
}

void AudioManager::StopSound(const std::string& soundName) {
    // New plays are appended, so with overlapping plays of one name this stops the oldest and
    // leaves the others running.
    if (auto* s = FindPlaying(playingSoundSources_, soundName)) Release(s);
}

void AudioManager::SmoothStopSound(const std::string& soundName) {
    if (auto* s = FindPlaying(playingSoundSources_, soundName)) StartCoroutine(FadeOut(s, serials_[s]));
}

// Lowers the volume by 0.5 per second and releases the source at 0.1 or below, so a sound at
// volume 1 fades for about 1.8 seconds. Ownership is checked again each frame, because the sound
// may end or be stopped meanwhile. SetSoundVolume during a fade sets the source's volume anew, and
// the fade goes on from there.
engine::Routine AudioManager::FadeOut(engine::AudioSource* source, std::uint64_t serial) {
    while (Owns(source, serial)) {
        if (source->volume() <= 0.1f) {
            Release(source);
            co_return;
        }
        const auto* app = engine::App::Current();
        source->SetVolume(source->volume() - (app ? app->time().deltaTime : 0) * 0.5f);
        co_await engine::WaitFrame();
    }
}

void AudioManager::PlayMusic(const std::string& soundName) {
    // Music that is already playing is not restarted. Other music is left running, so a change of
    // track needs a stop call as well.
    if (FindPlaying(playingMusicSources_, soundName)) return;
    if (auto* source = StartOnFreeSource(soundName, true, musicVolume)) playingMusicSources_.push_back(source);
}

void AudioManager::StopMusic(const std::string& soundName) {
    if (auto* s = FindPlaying(playingMusicSources_, soundName)) Release(s);
}

void AudioManager::StopAllMusic() {
    // Loops over a copy because Release erases from playingMusicSources_.
    auto music = playingMusicSources_;
    for (auto* s : music) Release(s);
    playingMusicSources_.clear();
}

void AudioManager::SetSoundVolume(float v) {
    // Kept for later plays too, since StartOnFreeSource receives this value as the starting
    // volume.
    soundVolume = v;
    for (auto* s : playingSoundSources_) s->SetVolume(v);
}

void AudioManager::SetMusicVolume(float v) {
    musicVolume = v;
    for (auto* s : playingMusicSources_) s->SetVolume(v);
}
