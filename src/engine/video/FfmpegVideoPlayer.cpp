/*
 * Plays media by decoding it on a worker thread and showing its pictures from the main thread. Run
 * opens the media, then fills a picture queue and the mixer's audio stream; Update takes pictures
 * off the queue by a clock that follows the sound, or frame time when no sound is left. The
 * threads meet in the Session, whose mutex guards what they exchange. A seek raises the session's
 * serial, so results for the old position are dropped. The mutex is not recursive: Clock, duration
 * and hasAudio lock it and must be called without it held.
 */
#include "engine/video/FfmpegVideoPlayer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "engine/audio/AudioOutput.h"
#include "engine/camera/FfmpegDecoder.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// The decoder may run this far ahead of the clock in sound, and this many
// pictures when the file's sound lags its pictures (the oldest picture is
// dropped then, so the sound that drives the clock keeps coming).
constexpr double kAudioAhead = 0.3;
constexpr std::size_t kHardFrameCap = 24;

struct SwrFreer {
    void operator()(SwrContext* p) const { swr_free(&p); }
};

// One decoded picture: time is in seconds from the start of the media, rgba is width * height * 4
// bytes without row padding, so 640 x 360 takes 921600.
struct Frame {
    double time = 0;
    std::vector<std::uint8_t> rgba;
};

}  // namespace

// State shared by the player and its worker, each holding a shared_ptr to it. quit is atomic
// because FFmpeg's interrupt callback reads it without the lock, in the middle of blocking I/O.
struct FfmpegVideoPlayer::Session {
    std::string url;
    std::mutex m;
    std::condition_variable cv;
    std::atomic<bool> quit{false};
    std::thread worker;

    // Written by the worker.
    bool opened = false;
    bool failed = false;
    std::string error;
    int width = 0;
    int height = 0;
    double duration = 0;
    bool hasAudio = false;
    bool eof = false;  // of the current seek serial
    // The worker appends and Present takes from the front. Times must rise along the queue, since
    // Present stops looking at the first picture later than the clock.
    std::deque<Frame> frames;
    // Pixel buffers of shown or dropped pictures, reused so that not every picture needs a new
    // allocation.
    std::vector<std::vector<std::uint8_t>> spare;
    double audioBase = -1;  // media time of the first sample queued since the last seek

    // Written by the main thread.
    int serial = 0;
    bool seekPending = false;
    double seekTarget = 0;
    std::shared_ptr<AudioStream> audio;  // null when the engine plays no sound
    AudioFormat audioFormat;

    static void Run(const std::shared_ptr<Session>& self);
    void Fail(std::string why) {
        std::lock_guard lock(m);
        failed = true;
        error = std::move(why);
    }
    bool AudioStarving() const { return audio && hasAudio && audio->QueuedFrames() == 0; }
};

// The worker's body: open the media and its decoders, publish the result through opened, then
// wait, seek, read and decode until quit. Trouble with the container or the pictures before the
// loop ends the thread through Fail; trouble with the sound only turns the sound off.
void FfmpegVideoPlayer::Session::Run(const std::shared_ptr<Session>& self) {
    Session& s = *self;
    RouteFfmpegLog();
    const std::string shown = UrlWithoutQuery(s.url);
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) return s.Fail("out of memory");
    // Lets FFmpeg give up blocking I/O once quit is set; without it the join in EndSession could
    // last as long as a stalled read.
    raw->interrupt_callback.callback = [](void* p) { return static_cast<Session*>(p)->quit.load() ? 1 : 0; };
    raw->interrupt_callback.opaque = &s;
    AVDictionary* options = nullptr;
    // A server that stops answering ends the media instead of hanging it.
    av_dict_set(&options, "rw_timeout", "15000000", 0);
    int rc = avformat_open_input(&raw, s.url.c_str(), nullptr, &options);  // frees `raw` on failure
    av_dict_free(&options);
    if (rc < 0) return s.Fail("cannot open \"" + shown + "\": " + AvErrorText(rc));
    std::unique_ptr<AVFormatContext, AvFormatCloser> format(raw);
    if ((rc = avformat_find_stream_info(format.get(), nullptr)) < 0)
        return s.Fail("cannot read \"" + shown + "\": " + AvErrorText(rc));

    const AVCodec* videoCodec = nullptr;
    const int video = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &videoCodec, 0);
    if (video < 0 || !videoCodec) return s.Fail("\"" + shown + "\" has no decodable video stream");
    std::unique_ptr<AVCodecContext, AvCodecFreer> vc(avcodec_alloc_context3(videoCodec));
    if (!vc || avcodec_parameters_to_context(vc.get(), format->streams[video]->codecpar) < 0)
        return s.Fail("bad video stream in \"" + shown + "\"");
    // One thread: the player decodes beside the app's own work.
    vc->thread_count = 1;
    if ((rc = avcodec_open2(vc.get(), videoCodec, nullptr)) < 0)
        return s.Fail("cannot decode \"" + shown + "\": " + AvErrorText(rc));

    std::unique_ptr<AVCodecContext, AvCodecFreer> ac;
    std::unique_ptr<SwrContext, SwrFreer> swr;
    int audio = -1;
    // Read without the lock: the main thread resets the stream only after it has seen opened,
    // which is set further down.
    if (s.audio) {
        const AVCodec* audioCodec = nullptr;
        audio = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, video, &audioCodec, 0);
        if (audio >= 0 && audioCodec) {
            ac.reset(avcodec_alloc_context3(audioCodec));
            SwrContext* raw_swr = nullptr;
            AVChannelLayout out{};
            av_channel_layout_default(&out, s.audioFormat.channels());
            if (!ac || avcodec_parameters_to_context(ac.get(), format->streams[audio]->codecpar) < 0 ||
                avcodec_open2(ac.get(), audioCodec, nullptr) < 0 ||
                swr_alloc_set_opts2(&raw_swr, &out, AV_SAMPLE_FMT_FLT, s.audioFormat.sampleRate, &ac->ch_layout,
                                    ac->sample_fmt, ac->sample_rate, 0, nullptr) < 0 ||
                swr_init(raw_swr) < 0) {
                // Pictures without sound beat no media at all.
                Log::Warning("the sound of \"" + shown + "\" cannot be decoded; playing pictures only", "video");
                swr_free(&raw_swr);
                ac.reset();
                audio = -1;
            } else {
                swr.reset(raw_swr);
            }
            av_channel_layout_uninit(&out);
        } else {
            audio = -1;
        }
    }

    // A container may start at a time other than zero, so timestamps have origin taken off and
    // seeks add it back. With origin 1.4, a pts of 135000 at a time base of 1/90000 is 1.5 s and
    // becomes media time 0.1.
    const double origin = format->start_time != AV_NOPTS_VALUE ? static_cast<double>(format->start_time) / AV_TIME_BASE : 0;
    const double videoBase = av_q2d(format->streams[video]->time_base);
    const double audioTimeBase = audio >= 0 ? av_q2d(format->streams[audio]->time_base) : 0;
    AVRational guessed = av_guess_frame_rate(format.get(), format->streams[video], nullptr);
    const double frameRate = guessed.num > 0 && guessed.den > 0 ? av_q2d(guessed) : 30;
    double duration = 0;
    if (format->duration > 0) duration = static_cast<double>(format->duration) / AV_TIME_BASE;
    else if (format->streams[video]->duration > 0) duration = static_cast<double>(format->streams[video]->duration) * videoBase;
    {
        std::lock_guard lock(s.m);
        s.width = vc->width;
        s.height = vc->height;
        s.duration = duration;
        s.hasAudio = audio >= 0;
        s.opened = true;
    }
    if (vc->width <= 0 || vc->height <= 0) return s.Fail("\"" + shown + "\" has pictures of no size");

    RgbaScaler scaler;
    AvPacketPtr packet(av_packet_alloc());
    AvFramePtr frame = MakeAvFrame();
    const int width = vc->width;
    const int height = vc->height;
    const int rate = s.audioFormat.sampleRate;
    const int channels = s.audioFormat.channels();
    int serial = 0;
    double skipUntil = 0;
    double audioNext = -1;
    std::vector<float> samples;

    auto takeVideo = [&]() {
        while (avcodec_receive_frame(vc.get(), frame.get()) == 0) {
            const std::int64_t pts =
                frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
            const double t = pts != AV_NOPTS_VALUE ? static_cast<double>(pts) * videoBase - origin : 0;
            // A seek lands at or before the target, so earlier pictures are decoded and thrown
            // away. Half a picture of slack absorbs rounding: at 25 pictures a second and a target
            // of 2.0 the limit is 1.98, so 1.96 goes and 2.00 stays.
            if (t < skipUntil - 0.5 / frameRate) {
                av_frame_unref(frame.get());
                continue;
            }
            std::vector<std::uint8_t> buffer;
            {
                std::lock_guard lock(s.m);
                if (!s.spare.empty()) {
                    buffer = std::move(s.spare.back());
                    s.spare.pop_back();
                }
            }
            buffer.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
            const bool ok = scaler.Scale(*frame, width, height, buffer.data(), width * 4);
            av_frame_unref(frame.get());
            if (!ok) continue;
            std::lock_guard lock(s.m);
            // A seek came in while this picture was being scaled, so it belongs to the old
            // position.
            if (s.serial != serial) continue;
            s.frames.push_back(Frame{t, std::move(buffer)});
            // Reading goes on while the sound is short, so the queue can outgrow kQueuedFrames.
            // With the mixer out of sound, the 25th picture pushes out the oldest.
            if (s.frames.size() > kHardFrameCap && s.AudioStarving()) {
                s.spare.push_back(std::move(s.frames.front().rgba));
                s.frames.pop_front();
            }
        }
    };
    // Resamples what the audio decoder has ready to interleaved floats at the mixer's rate and
    // pushes it to the stream. Call it only when ac is set; swr is then set too.
    auto takeAudio = [&]() {
        while (avcodec_receive_frame(ac.get(), frame.get()) == 0) {
            const int room = swr_get_out_samples(swr.get(), frame->nb_samples);
            samples.resize(static_cast<std::size_t>(std::max(room, 0)) * static_cast<std::size_t>(channels));
            auto* out = reinterpret_cast<std::uint8_t*>(samples.data());
            const int n = swr_convert(swr.get(), &out, room, const_cast<const std::uint8_t**>(frame->extended_data),
                                      frame->nb_samples);
            const std::int64_t pts =
                frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
            av_frame_unref(frame.get());
            if (n <= 0) continue;
            // A block without a timestamp continues where the previous one ended, and so does one
            // stamped before the start of the media.
            double t0 = pts != AV_NOPTS_VALUE ? static_cast<double>(pts) * audioTimeBase - origin : audioNext;
            if (t0 < 0 && audioNext >= 0) t0 = audioNext;
            audioNext = t0 + static_cast<double>(n) / rate;
            // Exact seeks: the sound before the target is cut off.
            int skip = 0;
            // With a target of 2.0 and a block that starts at 1.99, 480 samples per channel are
            // skipped at 48000 Hz and audioBase becomes 2.0.
            if (t0 < skipUntil) skip = std::min(n, static_cast<int>((skipUntil - t0) * rate + 0.5));
            if (skip >= n) continue;
            std::lock_guard lock(s.m);
            if (s.serial != serial || !s.audio) continue;
            if (s.audioBase < 0) s.audioBase = t0 + static_cast<double>(skip) / rate;
            s.audio->Push(std::span<const float>(samples.data() + static_cast<std::size_t>(skip) * channels,
                                                 static_cast<std::size_t>(n - skip) * channels));
        }
    };

    bool draining = false;
    while (!s.quit) {
        bool seek = false;
        double target = 0;
        {
            std::unique_lock lock(s.m);
            auto enough = [&] {
                const bool videoFull = s.frames.size() >= static_cast<std::size_t>(kQueuedFrames);
                // Having no sound to decode counts as full, or pictures alone could never satisfy
                // the test. At 48000 Hz the sound is full at about 14400 queued frames.
                const bool audioFull = audio < 0 || !s.audio || s.audio->QueuedFrames() >= kAudioAhead * rate;
                return videoFull && audioFull;
            };
            // The mixer drains sound without telling anyone: look again soon.
            s.cv.wait_for(lock, std::chrono::milliseconds(5),
                          [&] { return s.quit || s.seekPending || (!s.eof && !enough()); });
            if (s.quit) break;
            if (s.seekPending) {
                s.seekPending = false;
                seek = true;
                target = s.seekTarget;
                // Taken together with the target, so that all that is decoded from here on counts
                // as belonging to this seek.
                serial = s.serial;
                s.eof = false;
            } else if (s.eof || enough()) {
                continue;
            }
            serial = s.serial;
        }
        if (seek) {
            // Passing ts as the upper bound keeps the seek from landing past the target; takeVideo
            // and takeAudio then cut off what lies before it.
            const auto ts = static_cast<std::int64_t>((target + origin) * AV_TIME_BASE);
            if (avformat_seek_file(format.get(), -1, INT64_MIN, ts, ts, 0) < 0)
                av_seek_frame(format.get(), -1, ts, AVSEEK_FLAG_BACKWARD);
            // The decoders still hold data from the old position, and once drained they accept no
            // packets until they are flushed.
            avcodec_flush_buffers(vc.get());
            if (ac) {
                avcodec_flush_buffers(ac.get());
                swr_convert(swr.get(), nullptr, 0, nullptr, 0);
            }
            skipUntil = target;
            audioNext = -1;
            draining = false;
            continue;
        }
        if (draining) continue;
        rc = av_read_frame(format.get(), packet.get());
        if (rc < 0) {
            // A cancelled read leaves the loop. Other read errors are logged and then treated like
            // the normal end, so what was decoded still plays and the media finishes there.
            if (rc != AVERROR_EOF && !s.quit) {
                if (rc == AVERROR_EXIT) break;
                Log::Warning("reading \"" + shown + "\" stopped: " + AvErrorText(rc), "video");
            }
            // Flush what the decoders still hold; the media then ends here.
            avcodec_send_packet(vc.get(), nullptr);
            takeVideo();
            if (ac) {
                avcodec_send_packet(ac.get(), nullptr);
                takeAudio();
            }
            draining = true;
            std::lock_guard lock(s.m);
            // If a seek came in during the flush, eof must stay false: this end belongs to the old
            // position.
            if (s.serial == serial) s.eof = true;
            continue;
        }
        if (packet->stream_index == video) {
            // A damaged packet is skipped; the decoder resynchronises.
            avcodec_send_packet(vc.get(), packet.get());
            takeVideo();
        } else if (ac && packet->stream_index == audio) {
            avcodec_send_packet(ac.get(), packet.get());
            takeAudio();
        }
        av_packet_unref(packet.get());
    }
}

FfmpegVideoPlayer::FfmpegVideoPlayer() = default;

FfmpegVideoPlayer::~FfmpegVideoPlayer() { EndSession(); }

void FfmpegVideoPlayer::OnDestroy() { EndSession(); }

// The stream starts paused, so nothing is heard before Update lets it run. url, audio and
// audioFormat are set before the thread starts, which is why the worker can read them without the
// lock.
void FfmpegVideoPlayer::StartSession(bool autoPlay) {
    auto s = std::make_shared<Session>();
    s->url = url_;
    if (Audio::running()) {
        s->audio = Audio::mixer().CreateStream();
        s->audio->SetPaused(true);
        s->audioFormat = s->audio->format();
    }
    autoPlay_ = autoPlay;
    session_ = s;
    s->worker = std::thread([s] { Session::Run(s); });
}

// Joins the worker before removing its stream, because the worker pushes sound until it ends.
// session_ is emptied first, so a second call, as from the destructor after OnDestroy, does
// nothing. Never call it with the session's mutex held: the worker may need that to finish.
void FfmpegVideoPlayer::EndSession() {
    if (!session_) return;
    auto s = std::move(session_);
    s->quit = true;
    s->cv.notify_all();
    if (s->worker.joinable()) s->worker.join();
    if (s->audio) Audio::mixer().RemoveStream(s->audio);
}

// Resets firstFrameRaised_ too, so the next media raises FirstFrameReady again. Closing raises no
// event.
void FfmpegVideoPlayer::CloseMedia() {
    EndSession();
    url_.clear();
    error_.clear();
    texture_.reset();
    ready_ = playing_ = finished_ = shownSinceSeek_ = firstFrameRaised_ = false;
    soundClock_ = true;
    clock_ = 0;
    shownTime_ = -1;
}

void FfmpegVideoPlayer::OpenMedia(const std::string& url, bool autoPlay) {
    CloseMedia();
    url_ = url;
    StartSession(autoPlay);
}

// Before the media is open this only asks for autoplay, and Update raises Started later. The sound
// is resumed by the next Update, not here.
void FfmpegVideoPlayer::Play() {
    if (!session_) return;
    if (!ready_) {
        autoPlay_ = true;
        return;
    }
    if (finished_) Seek(0);
    if (playing_) return;
    playing_ = true;
    Raise(VideoPlayerEvent::Started);
}

void FfmpegVideoPlayer::Pause() {
    if (!ready_) autoPlay_ = false;
    playing_ = false;
    if (session_ && session_->audio) session_->audio->SetPaused(true);
}

// The seek clears shownSinceSeek_, so a later Update shows the first picture although the player
// is paused.
void FfmpegVideoPlayer::Stop() {
    Pause();
    if (ready_) Seek(0);
}

// Moves the clock at once and leaves the file work to the worker; playing_ stays as it is. With a
// length of 120, a seek to 500 becomes 120; while the length is unknown only the lower bound of 0
// applies.
void FfmpegVideoPlayer::Seek(double seconds) {
    if (!session_) return;
    Session& s = *session_;
    {
        std::lock_guard lock(s.m);
        if (s.failed) return;
        double length = s.opened ? s.duration : 0;
        seconds = std::max(0.0, seconds);
        if (length > 0) seconds = std::min(seconds, length);
        // The new serial makes the worker drop what it is decoding right now; clearing the queue
        // and the stream removes what it has already delivered.
        ++s.serial;
        s.seekPending = true;
        s.seekTarget = seconds;
        s.eof = false;
        for (auto& f : s.frames) s.spare.push_back(std::move(f.rgba));
        s.frames.clear();
        s.audioBase = -1;
        if (s.audio) s.audio->Clear();
    }
    s.cv.notify_all();
    clock_ = seconds;
    shownSinceSeek_ = false;
    finished_ = false;
}

bool FfmpegVideoPlayer::hasMedia() const {
    if (!session_) return false;
    std::lock_guard lock(session_->m);
    return !session_->failed;
}

// Media time by the sound: after a seek to 12, with 24000 frames played at 48000 Hz, it is 12.5.
// This needs PlayedFrames to count from the first sample pushed since the seek. When the sound
// does not drive the clock, or none has arrived yet, clock_ is the answer.
double FfmpegVideoPlayer::Clock() const {
    if (!session_ || !ready_) return clock_;
    Session& s = *session_;
    std::lock_guard lock(s.m);
    if (!soundClock_ || !s.audio || !s.hasAudio || s.audioBase < 0) return clock_;
    return s.audioBase + static_cast<double>(s.audio->PlayedFrames()) / s.audioFormat.sampleRate;
}

double FfmpegVideoPlayer::time() const {
    const double length = duration();
    if (finished_) return length;
    const double t = std::max(0.0, Clock());
    return length > 0 ? std::min(t, length) : t;
}

double FfmpegVideoPlayer::duration() const {
    if (!session_) return 0;
    std::lock_guard lock(session_->m);
    return session_->opened && !session_->failed ? session_->duration : 0;
}

// The order of the tests matters: opening and waiting for the first picture after a seek count as
// buffering even while paused, running dry only while playing and not once the worker has reached
// the end.
bool FfmpegVideoPlayer::isBuffering() const {
    if (!session_) return false;
    Session& s = *session_;
    std::lock_guard lock(s.m);
    if (s.failed) return false;
    if (!ready_) return true;
    if (!shownSinceSeek_) return true;
    if (finished_ || s.eof) return false;
    if (s.frames.empty() && playing_) return true;
    return playing_ && s.audio && s.hasAudio && s.audio->QueuedFrames() == 0;
}

FfmpegVideoPlayer::TimeRange FfmpegVideoPlayer::seekableRange() const {
    return ready_ ? TimeRange{0, duration()} : TimeRange{};
}

bool FfmpegVideoPlayer::hasAudio() const {
    if (!session_) return false;
    std::lock_guard lock(session_->m);
    return session_->hasAudio && session_->audio != nullptr;
}

int FfmpegVideoPlayer::videoWidth() const { return texture_ ? texture_->Width() : 0; }
int FfmpegVideoPlayer::videoHeight() const { return texture_ ? texture_->Height() : 0; }

void FfmpegVideoPlayer::Present(double clock) {
    Session& s = *session_;
    std::vector<std::uint8_t> shown;
    double shownTime = -1;
    {
        std::lock_guard lock(s.m);
        // The newest picture the clock has reached; right after an open or a
        // seek the first picture shows at once, even while paused.
        std::size_t pick = 0;
        bool found = false;
        for (std::size_t i = 0; i < s.frames.size(); ++i) {
            if (s.frames[i].time <= clock + 1e-6) {
                pick = i;
                found = true;
            } else {
                break;
            }
        }
        // pick is still 0 here: after a seek to 3.00, a first picture at 3.01 does not wait for
        // the clock.
        if (!found && !shownSinceSeek_ && !s.frames.empty()) found = true;
        if (!found) return;
        for (std::size_t i = 0; i < pick; ++i) s.spare.push_back(std::move(s.frames[i].rgba));
        shown = std::move(s.frames[pick].rgba);
        shownTime = s.frames[pick].time;
        s.frames.erase(s.frames.begin(), s.frames.begin() + static_cast<std::ptrdiff_t>(pick) + 1);
    }
    s.cv.notify_all();
    // The swap hands the new pixels over without a copy and turns the old ones into a spare of the
    // right size.
    if (texture_ && shown.size() == texture_->Pixels().size()) {
        std::swap(texture_->MutablePixels(), shown);
        std::lock_guard lock(s.m);
        s.spare.push_back(std::move(shown));
    }
    shownTime_ = shownTime;
    shownSinceSeek_ = true;
}

// The main thread's step: take over an open or a failure, advance the clock, show the due picture,
// test for the end, and raise the gathered events last. Each locked block closes before a call
// that locks again.
void FfmpegVideoPlayer::Update() {
    if (!session_) return;
    Session& s = *session_;
    std::vector<VideoPlayerEvent> events;
    bool failed = false;
    {
        std::lock_guard lock(s.m);
        if (s.failed) {
            failed = true;
            error_ = s.error;
        } else if (s.opened && !ready_) {
            ready_ = true;
            texture_ = std::make_shared<Texture>(s.width, s.height, UrlWithoutQuery(url_));
            if (s.audio && !s.hasAudio) {
                Audio::mixer().RemoveStream(s.audio);
                s.audio.reset();
            }
            if (autoPlay_) {
                playing_ = true;
                events.push_back(VideoPlayerEvent::Started);
            }
        }
    }
    if (failed) {
        // The session ends before Error is raised, so a handler can open other media. s must not
        // be used after this.
        EndSession();
        ready_ = playing_ = false;
        texture_.reset();
        Log::Warning(error_, "video");
        Raise(VideoPlayerEvent::Error, error_);
        return;
    }
    if (!ready_) return;

    bool eof = false;
    bool queueEmpty = false;
    bool audioDrained = true;
    {
        std::lock_guard lock(s.m);
        eof = s.eof;
        queueEmpty = s.frames.empty();
        if (s.audio) {
            s.audio->SetPaused(!playing_);
            audioDrained = s.audio->QueuedFrames() == 0;
        }
    }
    // Sound drives the clock until it runs out (pictures may last longer).
    soundClock_ = hasAudio() && !(eof && audioDrained);
    // Copying the sound's time into clock_ lets the other branch carry on from it: if the sound
    // ends at 10.0 and the pictures at 12.0, the last two seconds run on unscaledDeltaTime.
    if (soundClock_) {
        clock_ = Clock();
    } else if (playing_ && (!queueEmpty || eof)) {
        auto* app = App::Current();
        clock_ += app ? app->time().unscaledDeltaTime : 0;
    }
    Present(Clock());
    // Raised once for each opened media: a seek clears shownSinceSeek_ but not firstFrameRaised_.
    if (!firstFrameRaised_ && shownSinceSeek_) {
        firstFrameRaised_ = true;
        events.push_back(VideoPlayerEvent::FirstFrameReady);
    }
    {
        std::lock_guard lock(s.m);
        queueEmpty = s.frames.empty();
        eof = s.eof;
        // The sound waits for the pictures: when the next picture is not
        // decoded yet the clock must not run past it, or pictures would lag
        // the sound whenever the decoder falls behind.
        if (s.audio) s.audio->SetPaused(!playing_ || (queueEmpty && !eof));
    }
    // The end needs the worker at the end of the media, no picture left and no sound queued.
    // Looping seeks to 0 with playing_ still set and raises no event.
    if (playing_ && eof && queueEmpty && audioDrained) {
        if (loop) {
            Seek(0);
        } else {
            playing_ = false;
            finished_ = true;
            if (s.audio) s.audio->SetPaused(true);
            events.push_back(VideoPlayerEvent::FinishedPlaying);
        }
    }
    // A handler may open other media: the rest of these events belong to
    // the media that was replaced.
    const auto* session = session_.get();
    for (auto e : events) {
        if (session_.get() != session) break;
        Raise(e);
    }
}

}  // namespace engine
