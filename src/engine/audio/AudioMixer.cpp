/*
 * Sums queued sound into output blocks. Producers push into streams; Mix copies the lists of
 * streams and taps under the mixer's lock, lets go of it, then adds up the streams, clamps the sum
 * and calls the taps. Each stream has its own mutex, so filling one queue does not block the
 * others. The mixer holds streams weakly, so one drops out once its owners release it.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>

namespace engine {

void AudioStream::Push(std::span<const float> samples) {
    const auto channels = static_cast<std::size_t>(format_.channels());
    // A stray sample would shift the channels of everything queued after it. In stereo, 5 samples
    // queue 4.
    const std::size_t usable = samples.size() - samples.size() % channels;
    std::lock_guard lock(mutex_);
    // Compact once the consumed head outgrows what is left, so the queue
    // never grows with the length of the sound.
    if (head_ > 0 && head_ >= queue_.size() - head_) {
        // With 1000 floats queued and 600 consumed, the 400 left move to the front. A move never
        // shifts more floats than were consumed, which keeps the cost per sample low.
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    queue_.insert(queue_.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(usable));
}

void AudioStream::Clear() {
    std::lock_guard lock(mutex_);
    // Pause and volume are kept; only the queue and position are reset.
    queue_.clear();
    head_ = 0;
    played_ = 0;
}

std::int64_t AudioStream::QueuedFrames() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::int64_t>((queue_.size() - head_) / static_cast<std::size_t>(format_.channels()));
}

std::int64_t AudioStream::PlayedFrames() const {
    std::lock_guard lock(mutex_);
    return played_;
}

void AudioStream::SetPaused(bool paused) {
    std::lock_guard lock(mutex_);
    paused_ = paused;
}

bool AudioStream::paused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

void AudioStream::SetVolume(float volume) {
    std::lock_guard lock(mutex_);
    // There is no upper limit: 2 doubles the samples, and Mix clamps the final sum.
    volume_ = std::max(0.0f, volume);
}

float AudioStream::volume() const {
    std::lock_guard lock(mutex_);
    return volume_;
}

int AudioStream::MixInto(float* out, int frames) {
    std::lock_guard lock(mutex_);
    if (paused_ || frames <= 0) return 0;
    const auto channels = static_cast<std::size_t>(format_.channels());
    const std::size_t available = (queue_.size() - head_) / channels;
    // Asked for 480 frames with 300 queued, it adds 300, leaves the rest of `out` untouched and
    // moves the position by 300.
    const std::size_t take = std::min(available, static_cast<std::size_t>(frames));
    const float* src = queue_.data() + head_;
    for (std::size_t i = 0; i < take * channels; ++i) out[i] += src[i] * volume_;
    head_ += take * channels;
    played_ += static_cast<std::int64_t>(take);
    return static_cast<int>(take);
}

AudioMixer& AudioMixer::Main() {
    static AudioMixer mixer;
    return mixer;
}

AudioFormat AudioMixer::format() const {
    std::lock_guard lock(mutex_);
    return format_;
}

void AudioMixer::SetFormat(AudioFormat format) {
    std::lock_guard lock(mutex_);
    // Setting the same format again must not drop the streams.
    if (format == format_) return;
    format_ = format;
    streams_.clear();
}

std::shared_ptr<AudioStream> AudioMixer::CreateStream() {
    std::lock_guard lock(mutex_);
    auto stream = std::make_shared<AudioStream>(format_);
    streams_.push_back(stream);
    return stream;
}

void AudioMixer::RemoveStream(const std::shared_ptr<AudioStream>& stream) {
    std::lock_guard lock(mutex_);
    std::erase_if(streams_, [&](const std::weak_ptr<AudioStream>& s) {
        auto live = s.lock();
        // Expired entries are swept out too; a null `stream` removes only those.
        return !live || live == stream;
    });
}

std::size_t AudioMixer::StreamCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(streams_.begin(), streams_.end(), [](const auto& s) { return !s.expired(); }));
}

AudioMixer::TapId AudioMixer::AddTap(Tap tap) {
    std::lock_guard lock(mutex_);
    // Ids count up and are not handed out again, so an old id cannot remove a newer tap.
    const TapId id = nextTap_++;
    // Shared ownership keeps the function alive if it is removed while Mix is about to call it.
    taps_.emplace_back(id, std::make_shared<Tap>(std::move(tap)));
    return id;
}

void AudioMixer::RemoveTap(TapId id) {
    std::lock_guard lock(mutex_);
    std::erase_if(taps_, [id](const auto& t) { return t.first == id; });
}

void AudioMixer::Mix(float* out, int frames) {
    if (frames <= 0) return;
    std::vector<std::shared_ptr<AudioStream>> streams;
    std::vector<std::shared_ptr<Tap>> taps;
    AudioFormat format;
    {
        // The mutex is not recursive, so it is released before the taps run and they can call the
        // mixer. Copying the format together with the streams keeps the two matched if SetFormat
        // comes in during the block.
        std::lock_guard lock(mutex_);
        format = format_;
        std::erase_if(streams_, [](const auto& s) { return s.expired(); });
        for (const auto& s : streams_)
            if (auto live = s.lock()) streams.push_back(std::move(live));
        for (const auto& t : taps_) taps.push_back(t.second);
        mixed_ += frames;
    }
    const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(format.channels());
    // MixInto only adds, so the buffer must start at silence.
    std::fill(out, out + count, 0.0f);
    for (const auto& s : streams) s->MixInto(out, frames);
    // Clamping waits for the full sum: 0.8 + 0.7 - 0.6 stays 0.9, where clamping after each stream
    // would give 0.4.
    for (std::size_t i = 0; i < count; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    // A tap removed while this block was mixed may still get this one block.
    for (const auto& t : taps) (*t)(std::span<const float>(out, count), format);
}

std::int64_t AudioMixer::MixedFrames() const {
    std::lock_guard lock(mutex_);
    return mixed_;
}

}  // namespace engine
