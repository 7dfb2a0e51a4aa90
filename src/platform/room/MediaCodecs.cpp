/*
 * Turns RGBA pictures into H.264 packets and back, and 20 ms voice blocks into Opus packets and
 * back, with raw byte copies behind the same interfaces. A pushed buffer first goes through
 * PreparePicture, whose even-sided result suits the encoder; a decoder gives tightly packed RGBA
 * again. Each libavcodec object owns its context, frames and packet and reuses them from call to
 * call, so it serves one stream and its calls must not overlap. A codec that does not open leaves
 * a null context, and its calls then yield nothing instead of throwing.
 */
#include "platform/room/MediaCodecs.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace platform {

namespace {

constexpr const char* kLog = "room-media";

// The libav free functions take the address of a pointer and null it. Here they null only the
// deleter's own copy, which is enough since unique_ptr has already let go of the object.
struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFree>;

// The codec libraries' own chatter (x264's summaries) stays out of our log.
void QuietCodecLogs() {
    // A function-local static runs its initializer once, even when several threads build codecs
    // together. The level it sets holds for the whole process.
    static const bool once = [] {
        av_log_set_level(AV_LOG_ERROR);
        return true;
    }();
    (void)once;
}

// Copies by length, so zero bytes inside the packet survive and the result outlives the packet's
// unref.
std::string PacketBytes(const AVPacket& p) {
    return std::string(reinterpret_cast<const char*>(p.data), static_cast<size_t>(p.size));
}

// ctx_ stays null until the first picture arrives, as the size is known only then. The frames,
// packet and scaler are made along with it and fit that one size.
class H264Encoder final : public VideoEncoder {
public:
    explicit H264Encoder(int fps) : fps_(fps) { QuietCodecLogs(); }

    // Both frames are reused. libavcodec may still hold a reference to the one sent last, so each
    // is made writable again before new pixels go in.
    std::optional<EncodedVideo> Encode(const RgbaPicture& picture, bool forceKey) override {
        // Multiplying in size_t keeps the byte count from overflowing int. A short buffer is
        // refused because the row copies below would read past its end; 640x480 needs 1,228,800
        // bytes.
        if (picture.width <= 0 || picture.height <= 0 || picture.pixels.size() < size_t(picture.width) * picture.height * 4)
            return std::nullopt;
        if (!ctx_ || picture.width != ctx_->width || picture.height != ctx_->height) {
            if (!Open(picture.width, picture.height)) return std::nullopt;
            // A new stream has nothing to predict from, so its first picture is a key frame
            // whatever the caller asked.
            forceKey = true;
        }
        // The picture's rows are not padded as swscale's vector paths read
        // them: copy them into a padded frame first.
        if (av_frame_make_writable(frame_.get()) < 0 || av_frame_make_writable(rgba_.get()) < 0) return std::nullopt;
        // linesize can be larger than width * 4, so rows are copied one at a time: the frame
        // advances by linesize, the picture by width * 4.
        for (int y = 0; y < picture.height; ++y)
            std::memcpy(rgba_->data[0] + size_t(y) * rgba_->linesize[0], &picture.pixels[size_t(y) * picture.width * 4],
                        size_t(picture.width) * 4);
        // Both sides have the same size, so this changes only the colour format.
        sws_scale(sws_.get(), rgba_->data, rgba_->linesize, 0, picture.height, frame_->data, frame_->linesize);
        // Counts pictures in ticks of 1/fps, not wall time: it rises by one for each picture
        // however unevenly they arrive.
        frame_->pts = pts_++;
        frame_->pict_type = forceKey ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        if (avcodec_send_frame(ctx_.get(), frame_.get()) < 0) return std::nullopt;
        // One send is matched by one receive. This relies on zerolatency and on having no
        // B-frames: otherwise x264 would hold pictures back and packets would trail behind them.
        if (avcodec_receive_packet(ctx_.get(), packet_.get()) < 0) return std::nullopt;
        EncodedVideo out{PacketBytes(*packet_), (packet_->flags & AV_PKT_FLAG_KEY) != 0};
        av_packet_unref(packet_.get());
        return out;
    }

private:
    bool Open(int width, int height) {
        // Dropped first, so that after a failed Open the next Encode finds no context and tries
        // again.
        ctx_.reset();
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (!codec) {
            engine::Log::Error("no libx264 encoder in libavcodec", kLog);
            return false;
        }
        CodecPtr ctx(avcodec_alloc_context3(codec));
        ctx->width = width;
        ctx->height = height;
        ctx->time_base = {1, fps_};
        ctx->framerate = {fps_, 1};
        ctx->pix_fmt = AV_PIX_FMT_YUV420P;
        // With fps_ = 15 that is 30 pictures; a forced key frame can come sooner.
        ctx->gop_size = 2 * fps_;  // a key frame every 2 s
        // A B-frame waits for a later picture, which would add delay.
        ctx->max_b_frames = 0;
        ctx->thread_count = 1;
        // These private options have to be set before avcodec_open2, which reads them when it
        // starts x264.
        av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
        av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
        av_opt_set(ctx->priv_data, "crf", "23", 0);
        av_opt_set(ctx->priv_data, "forced-idr", "1", 0);
        // Every key frame carries its parameter sets: a late joiner starts there.
        av_opt_set(ctx->priv_data, "x264-params", "repeat-headers=1", 0);
        if (avcodec_open2(ctx.get(), codec, nullptr) < 0) {
            engine::Log::Error("the H.264 encoder did not open", kLog);
            return false;
        }
        FramePtr frame(av_frame_alloc());
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = width;
        frame->height = height;
        if (av_frame_get_buffer(frame.get(), 64) < 0) return false;
        FramePtr rgba(av_frame_alloc());
        rgba->format = AV_PIX_FMT_RGBA;
        rgba->width = width;
        rgba->height = height;
        if (av_frame_get_buffer(rgba.get(), 64) < 0) return false;
        sws_.reset(sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P, SWS_POINT, nullptr,
                                  nullptr, nullptr));
        if (!sws_) return false;
        // Set only after every step that can return false, so a non-null ctx_ means that the
        // frames and the scaler match its size.
        ctx_ = std::move(ctx);
        frame_ = std::move(frame);
        rgba_ = std::move(rgba);
        packet_.reset(av_packet_alloc());
        pts_ = 0;
        return true;
    }

    int fps_;
    CodecPtr ctx_;
    FramePtr frame_;
    FramePtr rgba_;
    PacketPtr packet_;
    SwsPtr sws_;
    int64_t pts_ = 0;
};

// Serves one sender, because pictures are predicted from earlier ones of the same stream. If the
// codec is absent or does not open, ctx_ stays null and Decode returns nothing.
class H264Decoder final : public VideoDecoder {
public:
    H264Decoder() {
        QuietCodecLogs();
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        if (!codec) return;
        CodecPtr ctx(avcodec_alloc_context3(codec));
        ctx->thread_count = 1;
        // Asks for pictures without a reordering delay, which suits a stream that has no B-frames.
        ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
        if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return;
        ctx_ = std::move(ctx);
        frame_.reset(av_frame_alloc());
        packet_.reset(av_packet_alloc());
    }

    // The two size arguments are ignored, as H.264 carries its size in the stream. An empty result
    // covers both an error and a decoder that has no picture to give yet.
    std::optional<RgbaPicture> Decode(const std::string& bytes, int, int) override {
        if (!ctx_ || bytes.empty()) return std::nullopt;
        // av_new_packet adds the zeroed padding that libavcodec requires behind the data, so the
        // bytes are copied in and not merely pointed at.
        if (av_new_packet(packet_.get(), static_cast<int>(bytes.size())) < 0) return std::nullopt;
        std::memcpy(packet_->data, bytes.data(), bytes.size());
        const int sent = avcodec_send_packet(ctx_.get(), packet_.get());
        av_packet_unref(packet_.get());
        if (sent < 0) return std::nullopt;
        if (avcodec_receive_frame(ctx_.get(), frame_.get()) < 0) return std::nullopt;
        RgbaPicture out;
        out.width = frame_->width;
        out.height = frame_->height;
        out.pixels.resize(size_t(out.width) * out.height * 4);
        // The scaler is kept while size and pixel format stay the same. If making it failed, sws_
        // is null and the next picture tries again.
        if (!sws_ || swsW_ != out.width || swsH_ != out.height || swsFormat_ != frame_->format) {
            sws_.reset(sws_getContext(out.width, out.height, static_cast<AVPixelFormat>(frame_->format), out.width,
                                      out.height, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr));
            swsW_ = out.width;
            swsH_ = out.height;
            swsFormat_ = frame_->format;
        }
        if (!sws_) return std::nullopt;
        // swscale's vector paths write past the end of rows that are not
        // padded: convert into a padded frame, then copy the rows out.
        if (!rgba_ || rgba_->width != out.width || rgba_->height != out.height) {
            rgba_.reset(av_frame_alloc());
            rgba_->format = AV_PIX_FMT_RGBA;
            rgba_->width = out.width;
            rgba_->height = out.height;
            if (av_frame_get_buffer(rgba_.get(), 64) < 0) {
                // A kept frame would pass the size test next time and be converted into without a
                // buffer.
                rgba_.reset();
                return std::nullopt;
            }
        }
        sws_scale(sws_.get(), frame_->data, frame_->linesize, 0, out.height, rgba_->data, rgba_->linesize);
        // Leaves the row padding behind: a 90-pixel row has 360 bytes of pixels, but its linesize
        // is larger, a multiple of 64.
        for (int y = 0; y < out.height; ++y)
            std::memcpy(&out.pixels[size_t(y) * out.width * 4], rgba_->data[0] + size_t(y) * rgba_->linesize[0],
                        size_t(out.width) * 4);
        av_frame_unref(frame_.get());
        return out;
    }

private:
    CodecPtr ctx_;
    FramePtr frame_;
    FramePtr rgba_;
    PacketPtr packet_;
    SwsPtr sws_;
    int swsW_ = 0, swsH_ = 0, swsFormat_ = -1;
};

// Every packet is marked as a key frame, so a receiver can begin with any of them.
class RawVideoEncoder final : public VideoEncoder {
public:
    std::optional<EncodedVideo> Encode(const RgbaPicture& p, bool) override {
        return EncodedVideo{std::string(p.pixels.begin(), p.pixels.end()), true};
    }
};

class RawVideoDecoder final : public VideoDecoder {
public:
    std::optional<RgbaPicture> Decode(const std::string& bytes, int width, int height) override {
        // The bytes carry no size of their own, so the caller's width and height must account for
        // them exactly: 2x2 takes 16 bytes.
        if (width <= 0 || height <= 0 || bytes.size() != size_t(width) * height * 4) return std::nullopt;
        return RgbaPicture{width, height, std::vector<uint8_t>(bytes.begin(), bytes.end())};
    }
};

// The Opus state runs on from block to block, so the blocks must come from one voice and in order.
class OpusEncoder final : public VoiceEncoder {
public:
    OpusEncoder() {
        QuietCodecLogs();
        const AVCodec* codec = avcodec_find_encoder_by_name("libopus");
        if (!codec) {
            engine::Log::Error("no libopus encoder in libavcodec", kLog);
            return;
        }
        CodecPtr ctx(avcodec_alloc_context3(codec));
        ctx->sample_rate = kVoiceRate;
        av_channel_layout_default(&ctx->ch_layout, 1);
        ctx->sample_fmt = AV_SAMPLE_FMT_S16;
        // In bits a second: about 80 bytes for each 20 ms block.
        ctx->bit_rate = 32000;
        ctx->frame_size = kVoiceFrame;
        av_opt_set(ctx->priv_data, "application", "voip", 0);
        if (avcodec_open2(ctx.get(), codec, nullptr) < 0) {
            engine::Log::Error("the Opus encoder did not open", kLog);
            return;
        }
        ctx_ = std::move(ctx);
        frame_.reset(av_frame_alloc());
        frame_->format = AV_SAMPLE_FMT_S16;
        frame_->nb_samples = kVoiceFrame;
        frame_->sample_rate = kVoiceRate;
        av_channel_layout_default(&frame_->ch_layout, 1);
        // Without a sample buffer Encode must not run; dropping the context makes it return
        // nothing at its first test.
        if (av_frame_get_buffer(frame_.get(), 0) < 0) ctx_.reset();
        packet_.reset(av_packet_alloc());
    }

    // Reads exactly kVoiceFrame samples, so the caller's buffer must hold at least 960.
    std::optional<std::string> Encode(const int16_t* samples) override {
        if (!ctx_ || av_frame_make_writable(frame_.get()) < 0) return std::nullopt;
        std::memcpy(frame_->data[0], samples, sizeof(int16_t) * kVoiceFrame);
        // Audio time counts samples: 0, 960, 1920 and so on.
        frame_->pts = pts_;
        pts_ += kVoiceFrame;
        if (avcodec_send_frame(ctx_.get(), frame_.get()) < 0) return std::nullopt;
        if (avcodec_receive_packet(ctx_.get(), packet_.get()) < 0) return std::nullopt;
        std::string out = PacketBytes(*packet_);
        av_packet_unref(packet_.get());
        return out;
    }

private:
    CodecPtr ctx_;
    FramePtr frame_;
    PacketPtr packet_;
    int64_t pts_ = 0;
};

class OpusDecoder final : public VoiceDecoder {
public:
    OpusDecoder() {
        const AVCodec* codec = avcodec_find_decoder_by_name("libopus");
        // The fallback decoder may give planar floats where libopus gives 16-bit samples, which is
        // why Decode handles several formats.
        if (!codec) codec = avcodec_find_decoder(AV_CODEC_ID_OPUS);
        if (!codec) return;
        CodecPtr ctx(avcodec_alloc_context3(codec));
        ctx->sample_rate = kVoiceRate;
        av_channel_layout_default(&ctx->ch_layout, 1);
        ctx->request_sample_fmt = AV_SAMPLE_FMT_S16;
        if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return;
        ctx_ = std::move(ctx);
        frame_.reset(av_frame_alloc());
        packet_.reset(av_packet_alloc());
    }

    std::vector<int16_t> Decode(const std::string& bytes) override {
        std::vector<int16_t> out;
        if (!ctx_ || bytes.empty()) return out;
        if (av_new_packet(packet_.get(), static_cast<int>(bytes.size())) < 0) return out;
        std::memcpy(packet_->data, bytes.data(), bytes.size());
        const int sent = avcodec_send_packet(ctx_.get(), packet_.get());
        av_packet_unref(packet_.get());
        if (sent < 0) return out;
        // A packet may yield no frame or several, so frames are taken until the decoder has no
        // more.
        while (avcodec_receive_frame(ctx_.get(), frame_.get()) >= 0) {
            const int n = frame_->nb_samples;
            // Only the first channel is kept: interleaved formats step over the others, planar
            // ones read plane 0. A format not listed below gives silence of the same length.
            const int channels = frame_->ch_layout.nb_channels > 0 ? frame_->ch_layout.nb_channels : 1;
            for (int i = 0; i < n; ++i) {
                float v = 0;
                switch (frame_->format) {
                    case AV_SAMPLE_FMT_S16: v = reinterpret_cast<const int16_t*>(frame_->data[0])[i * channels] / 32768.0f; break;
                    case AV_SAMPLE_FMT_S16P: v = reinterpret_cast<const int16_t*>(frame_->data[0])[i] / 32768.0f; break;
                    case AV_SAMPLE_FMT_FLT: v = reinterpret_cast<const float*>(frame_->data[0])[i * channels]; break;
                    case AV_SAMPLE_FMT_FLTP: v = reinterpret_cast<const float*>(frame_->data[0])[i]; break;
                    default: break;
                }
                // The sample passes through a -1 to 1 scale: 16384 becomes 0.5 and then 16383, as
                // the cast cuts the fraction. The clamp keeps louder floats from overflowing
                // int16_t.
                out.push_back(static_cast<int16_t>(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
            }
            av_frame_unref(frame_.get());
        }
        return out;
    }

private:
    CodecPtr ctx_;
    FramePtr frame_;
    PacketPtr packet_;
};

class RawVoiceEncoder final : public VoiceEncoder {
public:
    std::optional<std::string> Encode(const int16_t* samples) override {
        return std::string(reinterpret_cast<const char*>(samples), sizeof(int16_t) * kVoiceFrame);
    }
};

class RawVoiceDecoder final : public VoiceDecoder {
public:
    std::vector<int16_t> Decode(const std::string& bytes) override {
        // The division drops an odd byte at the end: 5 bytes give 2 samples.
        std::vector<int16_t> out(bytes.size() / sizeof(int16_t));
        // An empty vector has no buffer to copy into (not even zero bytes).
        if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(int16_t));
        return out;
    }
};

}  // namespace

// Works backwards: for each output pixel it finds the one source pixel to copy, so the output has
// no holes whatever the turn or scale.
std::optional<RgbaPicture> PreparePicture(const uint8_t* rgba, size_t bytes, int stride, int height, int cropLeft,
                                          int cropTop, int cropRight, int cropBottom, int rotation, int maxWidth,
                                          int maxHeight) {
    if (!rgba || stride <= 0 || height <= 0 || cropLeft < 0 || cropTop < 0 || cropRight < 0 || cropBottom < 0)
        return std::nullopt;
    // The whole buffer must be there, cropped edges included. stride counts pixels, not bytes.
    if (bytes < size_t(stride) * size_t(height) * 4) return std::nullopt;
    const int w = stride - cropLeft - cropRight;
    const int h = height - cropTop - cropBottom;
    if (w < 2 || h < 2) return std::nullopt;
    // Brings any angle into 0 to 359: -90 becomes 270 and 450 becomes 90.
    rotation = ((rotation % 360) + 360) % 360;
    if (rotation % 90 != 0) return std::nullopt;
    // A quarter turn swaps the sides before fitting. 1280x720 turned by 90 is 720x1280; the scale
    // to fit 640x480 is 0.375, giving 270x480. The 1.0 means a small picture is never enlarged.
    const bool turned = rotation == 90 || rotation == 270;
    const int rw = turned ? h : w;
    const int rh = turned ? w : h;
    const double scale = std::min({1.0, double(maxWidth) / rw, double(maxHeight) / rh});
    // Clearing the lowest bit rounds down to an even side, 101 to 100, and no side falls below 2.
    const int ow = std::max(2, int(rw * scale) & ~1);
    const int oh = std::max(2, int(rh * scale) & ~1);
    RgbaPicture out;
    out.width = ow;
    out.height = oh;
    out.pixels.resize(size_t(ow) * oh * 4);
    for (int y = 0; y < oh; ++y) {
        // Nearest pixel, rounded down. As y < oh, v stays below rh, and the 64-bit product cannot
        // overflow.
        const int v = int(int64_t(y) * rh / oh);
        for (int x = 0; x < ow; ++x) {
            const int u = int(int64_t(x) * rw / ow);
            int sx = u, sy = v;
            switch (rotation) {
                // Undoes the turn. At 90 degrees the output's top left, u = v = 0, reads column 0
                // of row h - 1: the source's bottom left, which a clockwise turn brings to the
                // top.
                case 90: sx = v; sy = h - 1 - u; break;
                case 180: sx = w - 1 - u; sy = h - 1 - v; break;
                case 270: sx = w - 1 - v; sy = u; break;
                default: break;
            }
            // The crop is given in source coordinates, so it is added only after the turn is
            // undone.
            const uint8_t* src = rgba + (size_t(sy + cropTop) * stride + size_t(sx + cropLeft)) * 4;
            std::memcpy(&out.pixels[(size_t(y) * ow + x) * 4], src, 4);
        }
    }
    return out;
}

// Nothing is opened yet: a missing libx264 shows up at the first Encode, not here.
std::unique_ptr<VideoEncoder> MakeH264Encoder(int fps) {
    return std::make_unique<H264Encoder>(fps);
}
std::unique_ptr<VideoDecoder> MakeH264Decoder() {
    return std::make_unique<H264Decoder>();
}
std::unique_ptr<VideoEncoder> MakeRawVideoEncoder() {
    return std::make_unique<RawVideoEncoder>();
}
std::unique_ptr<VideoDecoder> MakeRawVideoDecoder() {
    return std::make_unique<RawVideoDecoder>();
}
std::unique_ptr<VoiceEncoder> MakeOpusEncoder() {
    return std::make_unique<OpusEncoder>();
}
std::unique_ptr<VoiceDecoder> MakeOpusDecoder() {
    return std::make_unique<OpusDecoder>();
}
std::unique_ptr<VoiceEncoder> MakeRawVoiceEncoder() {
    return std::make_unique<RawVoiceEncoder>();
}
std::unique_ptr<VoiceDecoder> MakeRawVoiceDecoder() {
    return std::make_unique<RawVoiceDecoder>();
}

}  // namespace platform
