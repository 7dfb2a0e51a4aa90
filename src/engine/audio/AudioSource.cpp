/*
 * Queues a clip's samples on a mixer stream and turns the stream's count of played frames back
 * into a clip position. StartAt clears the stream, notes the clip frame it begins at and calls
 * Feed, which pushes the whole rest of a one-shot clip or a few seconds of a looping one.
 * SmoothedSeconds carries the position on between device blocks. Nothing signals a clip's end:
 * Refresh finds it by an empty queue, so isPlaying and time call it before they read state_.
 * GetSpectrumData reads the clip's own samples at that position.
 */
#include "engine/audio/AudioSource.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>

#include "engine/audio/AudioOutput.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
// A looping clip is queued this far ahead and topped up each frame once
// less than half of it is left, so a slow frame never starves the device.
constexpr double kLoopAheadSeconds = 4.0;
// Smoothing never runs further ahead of the device than about two of its
// blocks: past that the device has stalled and the clock should wait.
constexpr double kMaxSmoothingSeconds = 0.05;

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// Spectrum set-up for one length and window, kept between calls. The destructor also clears up a
// half-built one, since these FFmpeg frees accept null.
struct AudioSource::Transform {
    int length = 0;
    FFTWindow window = FFTWindow::Rectangular;
    AVTXContext* context = nullptr;
    av_tx_fn run = nullptr;
    float* in = nullptr;
    AVComplexFloat* out = nullptr;
    std::vector<float> weights;
    double weightSum = 1;

    ~Transform() {
        av_tx_uninit(&context);
        av_free(in);
        av_free(out);
    }
};

AudioSource::~AudioSource() { Release(); }

void AudioSource::OnDestroy() { Release(); }

// Runs from both OnDestroy and the destructor; once stream_ is reset, a second run has nothing
// left to remove.
void AudioSource::Release() {
    if (stream_) AudioMixer::Main().RemoveStream(stream_);
    stream_.reset();
    state_ = State::Stopped;
}

bool AudioSource::Usable() const {
    if (!clip_ || clip_->samples() == 0) return false;
    if (clip_->format() != AudioMixer::Main().format()) {
        Log::Warning("clip \"" + clip_->name() + "\" is not in the mixer's format; not played", "audio");
        return false;
    }
    return true;
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    Stop();
    clip_ = std::move(clip);
}

void AudioSource::SetLoop(bool loop) {
    if (loop == loop_) return;
    const bool active = state_ == State::Playing || state_ == State::Paused;
    // Read before loop_ changes, since FramePosition wraps or clamps according to it.
    const std::int64_t at = active ? FramePosition() : 0;
    loop_ = loop;
    // What is queued was cut for the old setting: queue again from here.
    if (active) StartAt(at, state_ == State::Paused);
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (stream_) stream_->SetVolume(volume_);
}

// Starting, seeking and a change of loop all come through here. The stream is made anew if the
// mixer's format has changed since. The smoothing marks are reset because lastReported_ would
// otherwise hold the time at its old value after a jump backwards.
void AudioSource::StartAt(std::int64_t frame, bool paused) {
    if (!stream_ || stream_->format() != AudioMixer::Main().format()) {
        if (stream_) AudioMixer::Main().RemoveStream(stream_);
        stream_ = AudioMixer::Main().CreateStream();
    }
    stream_->SetPaused(true);  // nothing mixed while it is refilled
    stream_->Clear();
    stream_->SetVolume(volume_);
    startFrame_ = frame;
    pushed_ = 0;
    seenPlayed_ = -1;
    lastReported_ = -1;
    state_ = paused ? State::Paused : State::Playing;
    Feed();
    stream_->SetPaused(paused);
}

void AudioSource::Feed() const {
    if (!stream_ || !clip_) return;
    const std::int64_t length = clip_->samples();
    const auto channels = static_cast<std::size_t>(clip_->channels());
    const auto& data = clip_->data();
    auto push = [&](std::int64_t from, std::int64_t to) {
        stream_->Push(std::span<const float>(data.data() + static_cast<std::size_t>(from) * channels,
                                             static_cast<std::size_t>(to - from) * channels));
        pushed_ += to - from;
    };
    if (!loop_) {
        // pushed_ makes this a single push, as later calls find it above zero. A start at the
        // clip's very end pushes nothing, and Refresh then reports Ended.
        if (pushed_ == 0 && startFrame_ < length) push(startFrame_, length);
        return;
    }
    const auto ahead = static_cast<std::int64_t>(kLoopAheadSeconds * clip_->frequency());
    if (stream_->QueuedFrames() >= ahead / 2) return;
    // A 1 s clip at 48000 Hz started at frame 12000 pushes 36000 frames, then 48000 at a time
    // until at least 192000 are queued, which happens at 228000. The clip must not be empty, or
    // the remainder would divide by zero; Play and SetTime turn such clips away.
    while (stream_->QueuedFrames() < ahead) {
        const std::int64_t at = (startFrame_ + pushed_) % length;
        push(at, length);
    }
}

void AudioSource::Update() {
    if (state_ == State::Playing || state_ == State::Paused) Feed();
}

void AudioSource::Refresh() const {
    if (state_ != State::Playing || !stream_) return;
    if (loop_) {
        Feed();
        return;
    }
    // An empty queue means the end because a one-shot clip is pushed in one piece.
    if (stream_->QueuedFrames() == 0) state_ = State::Ended;
}

void AudioSource::Play() {
    if (!Usable()) return;
    Refresh();
    if (state_ == State::Paused) {
        UnPause();
        return;
    }
    // Only a stopped source uses pendingFrame_; one that is playing or has ended starts at 0.
    const std::int64_t from = state_ == State::Stopped ? pendingFrame_ : 0;
    pendingFrame_ = 0;
    StartAt(from, false);
}

void AudioSource::Pause() {
    Refresh();
    if (state_ != State::Playing) return;
    stream_->SetPaused(true);
    state_ = State::Paused;
    lastReported_ = -1;
}

void AudioSource::UnPause() {
    if (state_ != State::Paused) return;
    // Forces a new time stamp at the next read, so the length of the pause is not taken for
    // playing time.
    seenPlayed_ = -1;
    stream_->SetPaused(false);
    state_ = State::Playing;
}

void AudioSource::Stop() {
    if (stream_) {
        stream_->SetPaused(true);
        stream_->Clear();
    }
    state_ = State::Stopped;
    pendingFrame_ = 0;
    lastReported_ = -1;
}

bool AudioSource::isPlaying() const {
    Refresh();
    return state_ == State::Playing;
}

std::int64_t AudioSource::RawFrame() const { return startFrame_ + (stream_ ? stream_->PlayedFrames() : 0); }

// The result is not wrapped: for a looping clip it rises past the clip's length, so the comparison
// with lastReported_ also holds across the seam. Callers do the wrapping.
double AudioSource::SmoothedSeconds() const {
    const double rate = clip_->frequency();
    const std::int64_t played = stream_->PlayedFrames();
    double seconds = static_cast<double>(startFrame_ + played) / rate;
    const bool smooth = state_ == State::Playing &&
                        (clock_ || (Audio::output() && Audio::output()->name() != "null"));
    if (!smooth) return seconds;
    const double now = clock_ ? clock_() : SteadySeconds();
    // A changed count means that another block was taken, which becomes the new anchor. With 48000
    // frames played at 48000 Hz and enough queued, a read 10 ms later gives 1.01 s, and one 200 ms
    // later without a new block gives 1.05 s.
    if (played != seenPlayed_) {
        seenPlayed_ = played;
        seenAt_ = now;
    }
    // Run on from the last block the device took, but never past what is
    // queued, and never backwards from what was already reported.
    const double queued = static_cast<double>(stream_->QueuedFrames()) / rate;
    seconds += std::clamp(now - seenAt_, 0.0, std::min(kMaxSmoothingSeconds, queued));
    seconds = std::max(seconds, lastReported_);
    lastReported_ = seconds;
    return seconds;
}

// Works from whole played frames without smoothing, so that SetLoop queues again from what was
// really taken and skips nothing.
std::int64_t AudioSource::FramePosition() const {
    if (!clip_) return 0;
    const std::int64_t length = clip_->samples();
    if (state_ == State::Stopped) return pendingFrame_;
    if (state_ == State::Ended || !stream_) return length;
    const std::int64_t raw = RawFrame();
    return loop_ ? raw % length : std::min(raw, length);
}

double AudioSource::time() const {
    if (!clip_) return 0;
    Refresh();
    const double length = clip_->length();
    if (state_ == State::Stopped) return static_cast<double>(pendingFrame_) / clip_->frequency();
    if (state_ == State::Ended || !stream_) return length;
    const double seconds = SmoothedSeconds();
    return loop_ ? std::fmod(seconds, length) : std::min(seconds, length);
}

void AudioSource::SetTime(double seconds) {
    if (!clip_ || clip_->samples() == 0) return;
    Refresh();
    const std::int64_t length = clip_->samples();
    auto frame = static_cast<std::int64_t>(std::llround(std::max(0.0, seconds) * clip_->frequency()));
    frame = std::min(frame, length);
    if (loop_ && frame == length) frame = 0;
    if (state_ == State::Playing || state_ == State::Paused) {
        StartAt(frame, state_ == State::Paused);
    } else {
        // Set on a stopped (or finished) source: the next play starts here.
        state_ = State::Stopped;
        pendingFrame_ = frame;
    }
}

std::vector<float> AudioSource::GetSpectrumData(int size, int channel, FFTWindow window) const {
    if (size < 64 || size > 8192 || (size & (size - 1)) != 0) return {};
    if (!clip_ || channel < 0 || channel >= clip_->channels()) return {};
    std::vector<float> magnitudes(static_cast<std::size_t>(size), 0.0f);
    if (!isPlaying()) return magnitudes;

    const int n = 2 * size;
    // The set-up and its buffers are reused until size or window changes, so calls on one source
    // must not overlap.
    if (!transform_ || transform_->length != n || transform_->window != window) {
        auto t = std::make_shared<Transform>();
        t->length = n;
        t->window = window;
        // av_malloc gives the alignment that the transform's vector code expects. The n real
        // samples yield n / 2 + 1 bins, of which the last is not returned.
        t->in = static_cast<float*>(av_malloc(sizeof(float) * static_cast<std::size_t>(n)));
        t->out = static_cast<AVComplexFloat*>(av_malloc(sizeof(AVComplexFloat) * static_cast<std::size_t>(n / 2 + 1)));
        const float scale = 1.0f;
        if (!t->in || !t->out || av_tx_init(&t->context, &t->run, AV_TX_FLOAT_RDFT, 0, n, &scale, 0) < 0) {
            Log::Error("cannot set up the spectrum transform", "audio");
            return magnitudes;
        }
        t->weights.resize(static_cast<std::size_t>(n));
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            const double x = 2 * std::numbers::pi * i / (n - 1);
            double w = 1;
            if (window == FFTWindow::Hanning) w = 0.5 - 0.5 * std::cos(x);
            if (window == FFTWindow::Blackman) w = 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x);
            t->weights[static_cast<std::size_t>(i)] = static_cast<float>(w);
            sum += w;
        }
        t->weightSum = sum;
        transform_ = std::move(t);
    }
    Transform& t = *transform_;

    const std::int64_t length = clip_->samples();
    const int channels = clip_->channels();
    const auto& data = clip_->data();
    // The play position the listener hears now; a looping clip reaches back
    // over its start into its end.
    const std::int64_t end = std::min(loop_ ? std::numeric_limits<std::int64_t>::max() : length,
                                      static_cast<std::int64_t>(std::llround(SmoothedSeconds() * clip_->frequency())));
    for (int i = 0; i < n; ++i) {
        std::int64_t frame = end - n + i;
        float sample = 0;
        // The second remainder lifts negative frames: with a length of 1000, frame -24 becomes
        // 976. Without looping, frames before the clip's start count as silence.
        if (loop_) frame = ((frame % length) + length) % length;
        if (frame >= 0 && frame < length)
            sample = data[static_cast<std::size_t>(frame * channels + channel)];
        t.in[i] = sample * volume_ * t.weights[static_cast<std::size_t>(i)];
    }
    t.run(t.context, t.out, t.in, sizeof(float));
    // With a rectangular window and n = 128, a sine of amplitude A on a bin gives a magnitude of
    // 64 A, and 2 / 128 brings it back to A.
    const double scale = 2.0 / t.weightSum;
    for (int k = 0; k < size; ++k)
        magnitudes[static_cast<std::size_t>(k)] =
            static_cast<float>(std::hypot(t.out[k].re, t.out[k].im) * scale);
    return magnitudes;
}

}  // namespace engine
