#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"

// The games' shared sound player: a pool of sources on child objects
// "AudioSourceObj", kept across scene loads. A source is free, playing an
// effect sound, or playing music, one of the three at a time.
//
// Every time a source is taken it gets a new serial, and it gets another
// when it is given back. Playing sounds are found by their clip's own name,
// which is the file's name without folder: "打地鼠/击中" plays a clip named
// "击中", so a name with a folder finds nothing to stop or to keep single.
// The end of a one-shot and a fade-out act on their source only while it
// still carries the serial of their own play, so a source stopped by name
// and taken again for a later sound is not cut short by the earlier end.
class AudioManager : public engine::Component {
public:
    static inline const std::string ButtonClick = "";
    static inline const std::string CountDown321 = "321倒计时";
    static inline const std::string HitMole = "打地鼠/击中";
    static inline const std::string HitBadMole = "打地鼠/受伤";
    static inline const std::string ShowNormalMole = "打地鼠/棕地鼠出来";
    static inline const std::string RedMoleWarning = "打地鼠/红地鼠出来预警";
    static inline const std::string MoleGameStart = "打地鼠/开始";
    static inline const std::string GetHeart = "打地鼠/加血";
    static inline const std::string ClearPoint = "ReactionFlow/成功命中";
    static inline const std::string ClearWrongPoint = "ReactionFlow/错误命中";
    static inline const std::string TimeWarning = "ReactionFlow/倒计时";
    static inline const std::string FireTorch = "点燃火炬";
    static inline const std::string MissTorch = "错过火炬";
    static inline const std::string UpLevel = "upgrade";
    static inline const std::string SoundsPath = "Sounds/";
    static constexpr int StartSources = 5;

    // The instance: found in the loaded scenes, or made on an object
    // "AudioManager". Null once the app quits.
    static AudioManager* Singleton();
    static AudioManager* instance() { return instance_.Get(); }

    float MusicVolume() const { return musicVolume; }
    float SoundVolume() const { return soundVolume; }

    void PlaySound(const std::string& soundName, bool loop = false, bool singleton = false);
    void StopSound(const std::string& soundName);
    void SmoothStopSound(const std::string& soundName);
    void PlayMusic(const std::string& soundName);
    void StopMusic(const std::string& soundName);
    void StopAllMusic();
    void SetSoundVolume(float v);
    void SetMusicVolume(float v);

    // The three lists, for the games' panels and tests.
    const std::vector<engine::AudioSource*>& audioPool() const { return audioPool_; }
    const std::vector<engine::AudioSource*>& playingSoundSources() const { return playingSoundSources_; }
    const std::vector<engine::AudioSource*>& playingMusicSources() const { return playingMusicSources_; }

    void Awake() override;
    void OnDestroy() override;

private:
    engine::AudioSource* MakeSource();
    engine::AudioSource* TakeSource();
    // A free source playing the sound; null (the source freed again) when
    // there is no such sound.
    engine::AudioSource* StartOnFreeSource(const std::string& soundName, bool loop, float volume);
    // Stops the source, clears its clip and returns it to the free list,
    // out of whichever playing list holds it.
    void Release(engine::AudioSource* source);
    engine::AudioSource* FindPlaying(const std::vector<engine::AudioSource*>& list, const std::string& clipName) const;
    bool Owns(engine::AudioSource* source, std::uint64_t serial) const;
    engine::Routine ReleaseAtEnd(engine::AudioSource* source, std::uint64_t serial, double seconds);
    engine::Routine FadeOut(engine::AudioSource* source, std::uint64_t serial);

    static inline engine::Weak<AudioManager> instance_;
    float musicVolume = 1;
    float soundVolume = 1;
    bool duplicate_ = false;
    std::vector<engine::AudioSource*> audioPool_;
    std::vector<engine::AudioSource*> playingSoundSources_;
    std::vector<engine::AudioSource*> playingMusicSources_;
    std::unordered_map<engine::AudioSource*, std::uint64_t> serials_;
    std::uint64_t nextSerial_ = 0;
};
