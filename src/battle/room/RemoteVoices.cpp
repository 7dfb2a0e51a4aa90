#include "battle/room/RemoteVoices.h"

#include <algorithm>
#include <set>

#include "platform/room/MediaCodecs.h"
#include "platform/room/RtcEngine.h"

namespace battle {

RemoteVoices::~RemoteVoices() { Clear(); }

void RemoteVoices::Clear() {
    for (auto& [uid, voice] : streams_) mixer_.RemoveStream(voice.stream);
    streams_.clear();
}

void RemoteVoices::Pump(platform::RtcEngine& engine) {
    const auto users = engine.RemoteAudioUsers();
    const std::set<uint32_t> present(users.begin(), users.end());
    for (auto it = streams_.begin(); it != streams_.end();) {
        if (present.count(it->first)) {
            ++it;
            continue;
        }
        mixer_.RemoveStream(it->second.stream);
        it = streams_.erase(it);
    }
    scratch_.resize(platform::kVoiceRate / 5);
    for (uint32_t uid : users) {
        auto& voice = streams_[uid];
        // A format change drops the mixer's streams: make a new one.
        if (!voice.stream || voice.stream->format() != mixer_.format()) {
            if (voice.stream) mixer_.RemoveStream(voice.stream);
            voice = Voice{mixer_.CreateStream()};
        }
        size_t n;
        while ((n = engine.ReadRemoteAudio(uid, scratch_.data(), scratch_.size())) > 0) Feed(voice, scratch_.data(), n);
    }
}

void RemoteVoices::Feed(Voice& voice, const int16_t* samples, size_t count) {
    const auto format = voice.stream->format();
    const int channels = format.channels();
    // More than half a second waiting means nobody is pulling the mix (or
    // it fell behind): start over rather than play ever later.
    if (voice.stream->QueuedFrames() > format.sampleRate / 2) voice.stream->Clear();
    converted_.clear();
    auto put = [&](float v) {
        for (int c = 0; c < channels; ++c) converted_.push_back(v);
    };
    if (format.sampleRate == platform::kVoiceRate) {
        for (size_t i = 0; i < count; ++i) put(samples[i] / 32768.0f);
    } else {
        // Linear interpolation over [last, samples...]; `phase` carries the
        // position into the next block so blocks join without a seam.
        const double step = double(platform::kVoiceRate) / format.sampleRate;
        auto at = [&](size_t i) { return i == 0 ? voice.last : samples[i - 1] / 32768.0f; };
        double p = voice.phase;
        while (p < double(count)) {
            const auto i = static_cast<size_t>(p);
            const float a = at(i), b = at(i + 1);
            put(a + (b - a) * float(p - double(i)));
            p += step;
        }
        voice.phase = p - double(count);
        voice.last = samples[count - 1] / 32768.0f;
    }
    voice.stream->Push(converted_);
}

}  // namespace battle
