// The games' sound player, the spectrum bands, the band visualiser and the
// beat timer, on the null output and the virtual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "engine/audio/AudioOutput.h"
#include "engine/canvas/Image.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "games/audio/AudioManager.h"
#include "games/audio/AudioPeer.h"
#include "games/audio/AudioShowToObjcet.h"
#include "games/audio/BpeerM.h"
#include "games/audio/GameSounds.h"

using engine::AudioClip;
using engine::AudioSource;

namespace {
// Used for both the output and the made clips, so clip lengths and playing time count in the same
// 48000 frames per second.
constexpr engine::AudioFormat kFormat{48000, engine::SpeakerMode::Stereo};

// Makes a stereo clip with the same sample on both channels, interleaved left and right. The
// length is cut to whole frames: 0.5 s gives 24000 frames and 48000 floats. Tests rely on this
// length to know when a sound ends.
std::shared_ptr<AudioClip> Sine(const std::string& name, double seconds, double hz = 440, float amplitude = 0.5f) {
    const auto frames = static_cast<size_t>(seconds * kFormat.sampleRate);
    std::vector<float> v(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        // The phase is worked out in double and narrowed only at the end, so the tone stays
        // accurate late in a long clip.
        float s = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / kFormat.sampleRate));
        v[i * 2] = s;
        v[i * 2 + 1] = s;
    }
    return std::make_shared<AudioClip>(name, kFormat, std::move(v));
}

class GameAudio : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Audio::Start(app, engine::Audio::Options{true, kFormat});
        app.Step(0.01f);
        // "Sounds/<folder>/<name>" is a clip named <name>, as files are.
        GameSounds::Override = [this](const std::string& path) -> std::shared_ptr<AudioClip> {
            // The table is read at the time of the call, so a test may change or add a length
            // before it plays the sound. A path that isn't listed yields null, which is how a
            // missing sound is produced.
            auto it = lengths.find(path);
            if (it == lengths.end()) return nullptr;
            // Keeps what follows the last slash: "Sounds/打地鼠/击中" becomes a clip named "击中".
            return Sine(path.substr(path.find_last_of('/') + 1), it->second);
        };
    }
    void TearDown() override {
        // The override captures this fixture, so it must not outlive it.
        GameSounds::Override = nullptr;
        engine::Audio::Stop();
    }
    // Sounds and music together, that is, each source that isn't in the free list.
    static int InUse(AudioManager* m) { return static_cast<int>(m->playingSoundSources().size() + m->playingMusicSources().size()); }

    engine::App app;
    std::map<std::string, double> lengths{{"Sounds/点燃火炬", 0.5}, {"Sounds/错过火炬", 2.0},
                                          {"Sounds/打地鼠/击中", 0.3}, {"Sounds/upgrade", 1.0}};
};

TEST_F(GameAudio, TheSingletonIsMadeOnceWithFiveFreeSourcesAndKeptAcrossLoads) {
    AudioManager* m = AudioManager::Singleton();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->gameObject()->name(), "AudioManager");
    EXPECT_EQ(AudioManager::Singleton(), m);
    EXPECT_EQ(m->audioPool().size(), 5u);
    for (auto* s : m->audioPool()) EXPECT_EQ(s->gameObject()->name(), "AudioSourceObj");
    // A second one made by hand goes away.
    auto* second = engine::GameObject::Create("Another")->AddComponent<AudioManager>();
    (void)second;
    // The step gives the duplicate time to be destroyed before it is looked up by name.
    app.Step();
    EXPECT_EQ(engine::GameObject::Find("Another"), nullptr);
    EXPECT_EQ(AudioManager::Singleton(), m);
    EXPECT_EQ(m->SoundVolume(), 1);
    EXPECT_EQ(m->MusicVolume(), 1);
}

TEST_F(GameAudio, SixOneShotsInOneFrameGrowThePoolToSixAndAllComeBack) {
    AudioManager* m = AudioManager::Singleton();
    // Five sources are free at the start, so the sixth play in the same frame needs a new one. It
    // is kept afterwards, which is why the pool ends at six and not five.
    for (int i = 0; i < 6; ++i) m->PlaySound(AudioManager::FireTorch);
    EXPECT_EQ(m->playingSoundSources().size(), 6u);
    EXPECT_TRUE(m->audioPool().empty());
    for (auto* s : m->playingSoundSources()) EXPECT_TRUE(s->isPlaying());
    app.RunFor(0.6, 0.01f);
    EXPECT_TRUE(m->playingSoundSources().empty());
    ASSERT_EQ(m->audioPool().size(), 6u);
    // A returned source must let go of its clip, or the free list would hold on to sounds that are
    // over.
    for (auto* s : m->audioPool()) EXPECT_EQ(s->clip(), nullptr);
}

TEST_F(GameAudio, SingletonPlaysAreIgnoredWhileTheClipPlaysAndFolderNamesNeverMatch) {
    AudioManager* m = AudioManager::Singleton();
    m->PlaySound(AudioManager::FireTorch, false, true);
    // With true as the third argument, a play is dropped while a source is already playing a clip
    // of the requested name.
    m->PlaySound(AudioManager::FireTorch, false, true);
    EXPECT_EQ(m->playingSoundSources().size(), 1u);
    // The clip of "打地鼠/击中" is named "击中": a second single play is not held back.
    m->PlaySound(AudioManager::HitMole, false, true);
    m->PlaySound(AudioManager::HitMole, false, true);
    // One torch and both mole sounds make three.
    EXPECT_EQ(m->playingSoundSources().size(), 3u);
    // Longer than both clips, 0.5 s and 0.3 s, so all three sources are free again before the next
    // play.
    app.RunFor(0.6, 0.01f);
    m->PlaySound(AudioManager::FireTorch, false, true);  // the first has ended
    EXPECT_EQ(m->playingSoundSources().size(), 1u);
}

TEST_F(GameAudio, AMissingSoundPlaysNothingAndFreesItsSource) {
    AudioManager* m = AudioManager::Singleton();
    // This name has no entry in the length table, so loading gives null. The source must not stay
    // out of the free list because of it.
    m->PlaySound(AudioManager::CountDown321);
    EXPECT_TRUE(m->playingSoundSources().empty());
    EXPECT_EQ(m->audioPool().size(), 5u);
    m->PlayMusic("nothing here");
    EXPECT_TRUE(m->playingMusicSources().empty());
    EXPECT_EQ(m->audioPool().size(), 5u);
}

TEST_F(GameAudio, AFadeFromFullVolumeTakesOnePointEightSeconds) {
    AudioManager* m = AudioManager::Singleton();
    // Long enough that the clip can't end by itself during the fade. It has to be set before the
    // play that loads it.
    lengths["Sounds/错过火炬"] = 10;
    m->PlaySound(AudioManager::MissTorch);
    // Taken now because the list is empty once the fade is over.
    AudioSource* s = m->playingSoundSources().at(0);
    m->SmoothStopSound(AudioManager::MissTorch);
    app.RunFor(1.75);
    EXPECT_TRUE(s->isPlaying());
    // The volume falls by 0.5 per second, so 1.75 s leaves 1 - 0.875 = 0.125. The tolerance covers
    // the error of a frame or so.
    EXPECT_NEAR(s->volume(), 1 - 1.75f * 0.5f, 0.02f);
    app.RunFor(0.1);
    // At 1.85 s the same slope would still give 0.075, so the source is stopped before the volume
    // reaches zero.
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(m->playingSoundSources().empty());
    EXPECT_EQ(m->audioPool().size(), 5u);
}

TEST_F(GameAudio, ASourceStoppedAndTakenAgainIsNotCutShortByTheEarlierSoundsEnd) {
    AudioManager* m = AudioManager::Singleton();
    m->PlaySound(AudioManager::FireTorch);  // 0.5 s
    AudioSource* s = m->playingSoundSources().at(0);
    app.RunFor(0.2, 0.01f);
    m->StopSound(AudioManager::FireTorch);
    EXPECT_FALSE(s->isPlaying());
    // A freed source goes to the end of the free list.
    EXPECT_EQ(m->audioPool().back(), s);
    // Take every free source so the stopped one is reused for a 1 s sound.
    for (int i = 0; i < 5; ++i) m->PlaySound(AudioManager::UpLevel);
    ASSERT_NE(std::find(m->playingSoundSources().begin(), m->playingSoundSources().end(), s),
              m->playingSoundSources().end());
    // The first sound would have ended 0.3 s from now.
    app.RunFor(0.5, 0.01f);
    // Had the end of the first sound still been pending, it would have freed this source 0.3 s
    // after the stop. The new sound is only halfway through its second.
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(s->clip()->name(), "upgrade");
    EXPECT_EQ(m->playingSoundSources().size(), 5u);
    // Brings the total to 1.1 s, past the end of the 1 s sounds.
    app.RunFor(0.6, 0.01f);
    EXPECT_TRUE(m->playingSoundSources().empty());
    EXPECT_EQ(m->audioPool().size(), 5u);
    // Each source is in the free list once.
    std::vector<AudioSource*> pool = m->audioPool();
    // Works on a copy, and sorts it because unique only finds equal neighbours. If it returns the
    // end, no source was in the list twice.
    std::sort(pool.begin(), pool.end());
    EXPECT_EQ(std::unique(pool.begin(), pool.end()), pool.end());
}

TEST_F(GameAudio, VolumesApplyAtOnceToPlayingSourcesOfTheirKind) {
    AudioManager* m = AudioManager::Singleton();
    // Adds an entry for the music before PlayMusic asks for it.
    lengths["Sounds/music"] = 3;
    m->PlayMusic("music");
    m->PlayMusic("music");  // already playing
    ASSERT_EQ(m->playingMusicSources().size(), 1u);
    EXPECT_TRUE(m->playingMusicSources()[0]->loop());
    m->PlaySound(AudioManager::UpLevel);
    m->SetSoundVolume(0.25f);
    m->SetMusicVolume(0.5f);
    // Each setter must reach only its own kind, which is why the two volumes differ.
    EXPECT_FLOAT_EQ(m->playingSoundSources()[0]->volume(), 0.25f);
    EXPECT_FLOAT_EQ(m->playingMusicSources()[0]->volume(), 0.5f);
    m->PlaySound(AudioManager::FireTorch);
    // A sound started after the change takes the set volume too. New sources are appended, so it
    // is at index 1.
    EXPECT_FLOAT_EQ(m->playingSoundSources()[1]->volume(), 0.25f);
    m->StopAllMusic();
    EXPECT_TRUE(m->playingMusicSources().empty());
    // The two sounds go on: stopping the music leaves them alone.
    EXPECT_EQ(InUse(m), 2);
}

TEST_F(GameAudio, BeatsAt120BpmFallEveryHalfSecondAndEighthsEverySixteenth) {
    auto* bpm = engine::GameObject::Create("Beat")->AddComponent<BpeerM>();
    bpm->_bpm = 120;
    // The counters are static and could still hold counts from an earlier timer.
    BpeerM::_beatCountFull = 0;
    BpeerM::_beatCountD8 = 0;
    const float dt = 1.0f / 128;  // eight frames per eighth, exact in binary
    std::vector<int> fullFrames, d8Frames;
    for (int i = 1; i <= 256; ++i) {
        app.Step(dt);
        // The flags mark only the frame in which a beat falls, so they are sampled after every
        // step.
        if (BpeerM::_beatFull) fullFrames.push_back(i);
        if (BpeerM::_beatD8) d8Frames.push_back(i);
    }
    // Two seconds: four beats, 32 eighths, each once in its frame.
    EXPECT_EQ(BpeerM::_beatCountFull, 4);
    EXPECT_EQ(fullFrames.size(), 4u);
    EXPECT_EQ(BpeerM::_beatCountD8, 32);
    // At 120 beats per minute a beat lasts 0.5 s, or 64 frames of 1/128 s. The short beat lasts
    // 0.0625 s, or 8 frames. Only distances are compared, so the frame of the first beat is left
    // open.
    for (size_t i = 1; i < fullFrames.size(); ++i) EXPECT_EQ(fullFrames[i] - fullFrames[i - 1], 64);
    for (size_t i = 1; i < d8Frames.size(); ++i) EXPECT_EQ(d8Frames[i] - d8Frames[i - 1], 8);
    // A second timer removes itself.
    engine::GameObject::Create("Beat2")->AddComponent<BpeerM>();
    app.Step(dt);
    EXPECT_EQ(engine::GameObject::Find("Beat2"), nullptr);
    // The first timer stays the instance; the later one must not replace it.
    EXPECT_EQ(BpeerM::instance(), bpm);
}

TEST_F(GameAudio, BandsFollowTheSinesOfTheAnalysedSource) {
    // 48 kHz over 1024 samples: bin k is k * 46.875 Hz. A tone on bin 3
    // falls in band 1 (bins 2..5), one on bin 100 in band 5 (bins 62..125).
    auto* go = engine::GameObject::Create("Music");
    auto* source = go->AddComponent<AudioSource>();
    auto* peer = go->AddComponent<AudioPeer>();
    // Both tones run through the same source and peer, so the second round also shows that the
    // bands let go of the first tone.
    for (double hz : {3 * 46.875, 100 * 46.875}) {
        source->SetClip(Sine("tone", 2.0, hz, 0.5f));
        source->Play();
        AudioPeer::_audioSource = source;
        // A window of 1024 samples covers about 21 ms, so 0.2 s is plenty for it to fill with the
        // current tone.
        app.RunFor(0.2, 0.01f);
        const auto& bands = AudioPeer::freqBand;
        int top = static_cast<int>(std::max_element(bands.begin(), bands.end()) - bands.begin());
        // The first tone is 140.625 Hz and the second 4687.5 Hz, so 1000 separates them.
        EXPECT_EQ(top, hz < 1000 ? 1 : 5) << hz;
        EXPECT_GT(bands[static_cast<size_t>(top)], 0.1f);
        EXPECT_LT(bands[7], 0.01f);  // far from either tone
        (void)peer;
    }
    // Without a source the bands stay as they were.
    AudioPeer::_audioSource.Reset();
    // A copy of the static array, to compare with after the step.
    auto before = AudioPeer::freqBand;
    app.Step();
    EXPECT_EQ(AudioPeer::freqBand, before);
}

TEST_F(GameAudio, BuiltInSoundsDecodeFromTheAssetsOnceAndMissingOnesAreNone) {
    GameSounds::Override = nullptr;
    // Makes the load below really decode the asset instead of finding an earlier clip.
    GameSounds::ClearCache();
    auto clip = GameSounds::Load(AudioManager::SoundsPath + AudioManager::HitMole);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "击中");
    EXPECT_EQ(clip->frequency(), kFormat.sampleRate);
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_NEAR(clip->length(), 0.2, 0.05);
    // The same path written out in full must give the same object, not merely an equal one.
    EXPECT_EQ(GameSounds::Load("Sounds/打地鼠/击中"), clip);  // cached
    engine::LogCapture log;
    EXPECT_EQ(GameSounds::Load("Sounds/none"), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no sound"));
    // Every sound the games name is there.
    for (const std::string* name :
         {&AudioManager::CountDown321, &AudioManager::HitMole, &AudioManager::HitBadMole, &AudioManager::ShowNormalMole,
          &AudioManager::RedMoleWarning, &AudioManager::MoleGameStart, &AudioManager::GetHeart, &AudioManager::ClearPoint,
          &AudioManager::ClearWrongPoint, &AudioManager::TimeWarning, &AudioManager::FireTorch, &AudioManager::MissTorch,
          &AudioManager::UpLevel})
        EXPECT_NE(GameSounds::Load(AudioManager::SoundsPath + *name), nullptr) << *name;
    // Leaves no decoded clips behind for later tests.
    GameSounds::ClearCache();
}

TEST(AudioPeerBands, WeightsAndDivisorsAsTheBandsGrow) {
    // With every bin at 1, the result shows nothing but the weights and divisors.
    std::vector<float> ones(512, 1.0f);
    std::array<float, AudioPeer::BandCount> bands{};
    AudioPeer::MakeFrequencyBands(ones, bands);
    // Band k sums indexes n0+1 .. n0+w over the n0+w bins used so far.
    int used = 0;
    for (int k = 0; k < AudioPeer::BandCount; ++k) {
        const int w = 2 << k;
        // Sum of consecutive whole numbers: first plus last, times the count, halved. For k = 1,
        // two bins are used and w is 4, so 3 + 4 + 5 + 6 = 18, and over 6 bins that gives 3.
        const float sum = static_cast<float>((used + 1 + used + w) * w / 2);
        used += w;
        EXPECT_FLOAT_EQ(bands[static_cast<size_t>(k)], sum / static_cast<float>(used)) << k;
    }
    // The widths 2, 4, 8 up to 256 add up to 510, so the last two of the 512 bins belong to no
    // band.
    EXPECT_EQ(used, 510);
}

TEST_F(GameAudio, TheVisualiserRisesAtOnceFallsSteadilyAndGlows) {
    auto* go = engine::GameObject::Create("Bar");
    auto* image = go->AddComponent<engine::Image>();
    auto* bar = go->AddComponent<AudioShowToObjcet>();
    bar->audioSampleIndex = 2;
    bar->multiple = 2;
    // The bands are static and may hold values from another test. No peer is created here, so what
    // is written by hand stays.
    AudioPeer::freqBand.fill(0);
    AudioPeer::freqBand[2] = 0.4f;
    app.Step(0.1f);
    // The rise isn't smoothed: a single step reaches the full band value.
    EXPECT_FLOAT_EQ(bar->volume, 0.4f);
    EXPECT_FLOAT_EQ(go->transform()->localScale.y, 2.0f);
    EXPECT_FLOAT_EQ(go->transform()->localScale.x, 1.0f);
    EXPECT_FLOAT_EQ(image->material().GetFloat("_Emission"), 0.8f);
    AudioPeer::freqBand[2] = 0;
    app.Step(0.1f);
    // A step of 0.1 s takes off 0.2, from 0.4 to 0.2.
    EXPECT_NEAR(bar->volume, 0.2f, 1e-5);
    app.RunFor(0.5, 0.1f);
    // Allows a rounding remainder; the next step has to bring it to exactly 0.
    EXPECT_LE(bar->volume, 0.0f + 1e-5);
    app.Step(0.1f);
    EXPECT_EQ(bar->volume, 0.0f);
}

}  // namespace
