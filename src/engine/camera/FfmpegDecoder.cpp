/*
 * Decodes the video stream of a file or device and converts the pictures to packed RGBA. Open sets
 * up the demuxer and then the codec from the stream's parameters; Next feeds the codec packets
 * until it yields a picture, and FrameTime turns that picture's stamp into seconds. Open first
 * closes what was open, and a failed Open leaves the decoder closed, so Next then returns an
 * error. RgbaScaler works apart from the decoder and keeps its context and staging buffer between
 * calls.
 */
#include "engine/camera/FfmpegDecoder.h"

#include <cstdarg>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "engine/core/Log.h"

namespace engine {

// FFmpeg's free functions take the pointer's address in order to null it; here that clears only
// the local copy.
void AvFormatCloser::operator()(AVFormatContext* p) const { avformat_close_input(&p); }
void AvCodecFreer::operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
void AvFrameFreer::operator()(AVFrame* p) const { av_frame_free(&p); }
void AvPacketFreer::operator()(AVPacket* p) const { av_packet_free(&p); }
void SwsFreer::operator()(SwsContext* p) const { sws_freeContext(p); }

std::string AvErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

void RouteFfmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_callback([](void* avcl, int level, const char* fmt, va_list args) {
            // Lower levels are more severe, so errors, fatal errors and panics pass and warnings
            // do not.
            if (level > AV_LOG_ERROR) return;
            char line[1024];
            int prefix = 1;
            av_log_format_line2(avcl, level, fmt, args, line, sizeof line, &prefix);
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            if (!text.empty()) Log::Warning(text, "ffmpeg");
        });
    });
}

AvFramePtr MakeAvFrame() { return AvFramePtr(av_frame_alloc()); }

RgbaScaler::~RgbaScaler() { sws_freeContext(context_); }

bool RgbaScaler::Scale(const AVFrame& source, int width, int height, std::uint8_t* rgba, int stride) {
    if (source.width <= 0 || source.height <= 0 || width <= 0 || height <= 0 || !rgba) return false;
    // Accurate rounding keeps swscale off its fast YUV-to-RGB path, which
    // leaves the last columns of widths that are not a multiple of 8 (854)
    // unwritten.
    context_ = sws_getCachedContext(context_, source.width, source.height, static_cast<AVPixelFormat>(source.format),
                                    width, height, AV_PIX_FMT_RGBA, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr,
                                    nullptr, nullptr);
    // The call above reuses the old context or frees it, so its result has to replace context_
    // even when it is null.
    if (!context_) return false;
    const int row = width * 4;
    // Rows are padded to a multiple of 64 bytes so that wide writes past a row's end land in spare
    // space: 854 pixels are 3416 bytes, padded to 3456. Only the real bytes of each row are copied
    // out, so the caller's buffer needs no padding.
    const int padded = (row + 63) / 64 * 64;
    staging_.resize(static_cast<size_t>(padded) * static_cast<size_t>(height) + 64);
    std::uint8_t* planes[4] = {staging_.data(), nullptr, nullptr, nullptr};
    int strides[4] = {padded, 0, 0, 0};
    if (sws_scale(context_, source.data, source.linesize, 0, source.height, planes, strides) != height) return false;
    for (int y = 0; y < height; ++y)
        std::memcpy(rgba + static_cast<std::ptrdiff_t>(y) * stride, staging_.data() + static_cast<size_t>(y) * padded,
                    static_cast<size_t>(row));
    return true;
}

FfmpegDecoder::FfmpegDecoder() : packet_(av_packet_alloc()) {}
FfmpegDecoder::~FfmpegDecoder() = default;

int FfmpegDecoder::InterruptThunk(void* opaque) {
    auto* self = static_cast<FfmpegDecoder*>(opaque);
    return self->interrupt_ && self->interrupt_() ? 1 : 0;
}

bool FfmpegDecoder::Open(const std::string& url, const Options& options, std::string* error) {
    RouteFfmpegLog();
    Close();
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        Close();
        return false;
    };
    const AVInputFormat* inputFormat = nullptr;
    if (!options.formatName.empty()) {
        // av_find_input_format does not know the device formats until libavdevice has registered
        // them.
        static std::once_flag devices;
        std::call_once(devices, [] { avdevice_register_all(); });
        inputFormat = av_find_input_format(options.formatName.c_str());
        if (!inputFormat) return fail("input format \"" + options.formatName + "\" is not available");
    }
    interrupt_ = options.interrupt;
    // Allocated by hand so that the interrupt callback is already in place while the input opens.
    // The context keeps a pointer to this object, which must therefore stay at its address while
    // open.
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) return fail("out of memory");
    raw->interrupt_callback.callback = &FfmpegDecoder::InterruptThunk;
    raw->interrupt_callback.opaque = this;
    AVDictionary* dict = nullptr;
    for (const auto& [key, value] : options.input) av_dict_set(&dict, key.c_str(), value.c_str(), 0);
    int rc = avformat_open_input(&raw, url.c_str(), inputFormat, &dict);  // frees `raw` on failure
    av_dict_free(&dict);
    if (rc < 0) return fail("cannot open \"" + url + "\": " + AvErrorText(rc));
    format_.reset(raw);
    if ((rc = avformat_find_stream_info(format_.get(), nullptr)) < 0)
        return fail("cannot read \"" + url + "\": " + AvErrorText(rc));

    const AVCodec* decoder = nullptr;
    stream_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream_ < 0 || !decoder) return fail("\"" + url + "\" has no decodable video stream");
    AVStream* stream = format_->streams[stream_];
    codec_.reset(avcodec_alloc_context3(decoder));
    if (!codec_) return fail("out of memory");
    if ((rc = avcodec_parameters_to_context(codec_.get(), stream->codecpar)) < 0)
        return fail("bad stream parameters: " + AvErrorText(rc));
    // One decoding thread: the camera runs beside the app's main loop and
    // must not take every core.
    codec_->thread_count = 1;
    if ((rc = avcodec_open2(codec_.get(), decoder, nullptr)) < 0)
        return fail("cannot open the decoder: " + AvErrorText(rc));

    timeBase_ = av_q2d(stream->time_base);
    startPts_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    AVRational rate = av_guess_frame_rate(format_.get(), stream, nullptr);
    frameRate_ = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    // The stream counts its duration in its own time base, the container in AV_TIME_BASE units. If
    // neither knows it, the 0 set by Close stays.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        duration_ = static_cast<double>(stream->duration) * timeBase_;
    else if (format_->duration > 0)
        duration_ = static_cast<double>(format_->duration) / AV_TIME_BASE;
    decoded_ = 0;
    draining_ = false;
    return true;
}

void FfmpegDecoder::Close() {
    codec_.reset();
    format_.reset();
    stream_ = -1;
    frameRate_ = 0;
    duration_ = 0;
    draining_ = false;
}

// Returns 0 with a picture, AVERROR_EOF at the end, or the error of a read or decode.
// AVERROR(EAGAIN) reaches the caller only from av_read_frame, when a non-blocking device has
// nothing yet; the codec's own EAGAIN just means that it wants another packet.
int FfmpegDecoder::Next(AVFrame& frame) {
    if (!codec_) return AVERROR(EINVAL);
    while (true) {
        int rc = avcodec_receive_frame(codec_.get(), &frame);
        if (rc == 0) {
            ++decoded_;
            return 0;
        }
        if (rc != AVERROR(EAGAIN)) return rc;  // AVERROR_EOF once drained
        if (draining_) return AVERROR_EOF;
        rc = av_read_frame(format_.get(), packet_.get());
        if (rc < 0) {
            if (rc != AVERROR_EOF) return rc;
            // Flush the pictures the decoder still holds.
            draining_ = true;
            // A null packet switches the codec to draining, after which it accepts no packets
            // until Rewind flushes it.
            avcodec_send_packet(codec_.get(), nullptr);
            continue;
        }
        if (packet_->stream_index == stream_) {
            rc = avcodec_send_packet(codec_.get(), packet_.get());
            // A damaged packet is skipped; the decoder resynchronises.
            if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA) {
                av_packet_unref(packet_.get());
                return rc;
            }
        }
        // packet_ is reused for each read, so its data is released here, also for packets of other
        // streams.
        av_packet_unref(packet_.get());
    }
}

bool FfmpegDecoder::Rewind() {
    if (!codec_) return false;
    // The backward flag seeks to a keyframe at or before the start, where decoding can begin. The
    // codec has to be flushed afterwards, as a drained one would keep returning AVERROR_EOF.
    if (av_seek_frame(format_.get(), stream_, startPts_, AVSEEK_FLAG_BACKWARD) < 0) return false;
    avcodec_flush_buffers(codec_.get());
    draining_ = false;
    return true;
}

// Time is measured from the stream's start: with a time base of 1/90000 and a start of 90000, pts
// 93600 gives 3600 / 90000 = 0.04 s. A picture without a stamp is timed by its count, so the third
// one decoded at 25 per second reads 2 / 25 = 0.08 s.
double FfmpegDecoder::FrameTime(const AVFrame& frame) const {
    std::int64_t pts = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
    if (pts == AV_NOPTS_VALUE || timeBase_ <= 0)
        return frameRate_ > 0 ? static_cast<double>(decoded_ - 1) / frameRate_ : 0.0;
    return static_cast<double>(pts - startPts_) * timeBase_;
}

int FfmpegDecoder::Width() const { return codec_ ? codec_->width : 0; }
int FfmpegDecoder::Height() const { return codec_ ? codec_->height : 0; }

}  // namespace engine
