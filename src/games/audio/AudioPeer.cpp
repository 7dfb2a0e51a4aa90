/*
 * Reads the current spectrum of the shared source each frame and folds it into the static bands.
 * With no source, or a spectrum of another size, the bands keep their last values.
 */
#include "games/audio/AudioPeer.h"

void AudioPeer::MakeFrequencyBands(const std::vector<float>& samples, std::array<float, BandCount>& bands) {
    // Runs on across the bands. With every bin at 1, band 0 is (1+2)/2 = 1.5 and band 1 is
    // (3+4+5+6)/6 = 3. The widths add up to 510, so the last two of 512 bins are not used.
    int count = 0;
    for (int k = 0; k < BandCount; ++k) {
        const int width = 2 << k;
        float sum = 0;
        for (int j = 0; j < width; ++j, ++count)
            if (count < static_cast<int>(samples.size())) sum += samples[static_cast<size_t>(count)] * static_cast<float>(count + 1);
        bands[static_cast<size_t>(k)] = sum / static_cast<float>(count);
    }
}

void AudioPeer::Update() {
    auto* source = _audioSource.Get();
    if (!source) return;
    auto spectrum = source->GetSpectrumData(SampleCount, 0, engine::FFTWindow::Blackman);
    if (spectrum.size() != static_cast<size_t>(SampleCount)) return;
    _samples = std::move(spectrum);
    MakeFrequencyBands(_samples, freqBand);
}
