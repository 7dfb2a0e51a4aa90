#pragma once

#include <array>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"

// Spectrum analyser of the wall game's music: every frame the analysed
// source's spectrum (512 bins of channel 0, Blackman window, magnitudes
// scaled so a sine of amplitude A on a bin reads A) is folded into eight
// bands shared by every reader.
class AudioPeer : public engine::Component {
public:
    static constexpr int SampleCount = 512;
    static constexpr int BandCount = 8;

    static inline std::array<float, BandCount> freqBand{};
    static inline engine::Weak<engine::AudioSource> _audioSource;

    const std::vector<float>& samples() const { return _samples; }

    // Band k takes the next 2^(k+1) bins, each weighted by its index + 1,
    // divided by the bins bands 0..k use together (2, 6, ..., 510).
    static void MakeFrequencyBands(const std::vector<float>& samples, std::array<float, BandCount>& bands);

    void Update() override;

private:
    std::vector<float> _samples = std::vector<float>(SampleCount);
};
