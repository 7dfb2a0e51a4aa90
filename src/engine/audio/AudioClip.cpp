/*
 * Decodes a file's sound into one vector of interleaved floats in the requested format and wraps
 * it as a clip. Data goes from packets to decoded frames to resampled floats, appended as they
 * come. When the file ends, the decoder is flushed first and the resampler second, since each can
 * hold back samples and the decoder's last ones must still pass through the resampler. The FFmpeg
 * objects are handed to unique_ptrs, so the many early error returns release them.
 */
#include "engine/audio/AudioClip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <filesystem>
#include <vector>

namespace engine {

AudioClip::AudioClip(std::string name, AudioFormat format, std::vector<float> samples)
    : name_(std::move(name)), format_(format), data_(std::move(samples)) {
    const auto channels = static_cast<std::size_t>(format_.channels());
    // Cuts a partial last frame so that the size is exactly frames times channels: 7 stereo
    // samples become 6, which is 3 frames.
    data_.resize(data_.size() - data_.size() % channels);
    frames_ = static_cast<std::int64_t>(data_.size() / channels);
}

namespace {
// FFmpeg's free functions take the address of a pointer in order to null it; here and in the
// freers below that is the deleter's own parameter.
struct FormatCloser {
    void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
};
struct CodecFreer {
    void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
};
struct SwrFreer {
    void operator()(SwrContext* p) const { swr_free(&p); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* p) const { av_frame_free(&p); }
};

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Returns false so that a failing step can report and leave in one statement. With a null `error`
// the text is dropped.
bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// Converts one decoded frame (or, with null, what the resampler still
// holds) and appends it to `out`.
bool Convert(SwrContext* swr, const AVFrame* frame, int channels, std::vector<float>& out) {
    const int in = frame ? frame->nb_samples : 0;
    // This is an upper bound per channel, counting what the resampler already holds. The vector
    // grows by that much and is cut to the real count afterwards: in stereo, room for 1100 and a
    // result of 1024 add 2200 floats, then keep 2048.
    const int room = swr_get_out_samples(swr, in);
    if (room <= 0) return true;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(room) * static_cast<std::size_t>(channels));
    // Taken after the resize, which may move the storage. Interleaved output has a single plane,
    // so one pointer is enough.
    auto* dst = reinterpret_cast<std::uint8_t*>(out.data() + at);
    // Null input with a count of 0 tells the resampler to give out its remaining samples.
    const int n = swr_convert(swr, &dst, room, frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr,
                              in);
    if (n < 0) {
        // Takes back the unused room, so a failed call leaves `out` as it was.
        out.resize(at);
        return false;
    }
    out.resize(at + static_cast<std::size_t>(n) * static_cast<std::size_t>(channels));
    return true;
}

// Must run before swr_init, which otherwise builds its own mix. For stereo the matrix is {1, 1}:
// the one input goes to both outputs unscaled.
bool FullLevelFromMono(SwrContext* swr, int channels) {
    const std::vector<double> matrix(static_cast<std::size_t>(channels), 1.0);  // [out][in], one input
    return swr_set_matrix(swr, matrix.data(), 1) >= 0;
}

bool Decode(const std::string& path, AudioFormat format, std::vector<float>& out, std::string* error) {
    AVFormatContext* rawFormat = nullptr;
    if (int rc = avformat_open_input(&rawFormat, path.c_str(), nullptr, nullptr); rc < 0)
        return Fail(error, path + ": " + AvError(rc));
    // Ownership starts only here because avformat_open_input frees the context itself when it
    // fails.
    std::unique_ptr<AVFormatContext, FormatCloser> input(rawFormat);
    if (int rc = avformat_find_stream_info(input.get(), nullptr); rc < 0)
        return Fail(error, path + ": " + AvError(rc));
    const AVCodec* codec = nullptr;
    // Also picks the decoder, so a file with only pictures and one whose sound has no decoder both
    // end at the next line.
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index < 0 || !codec) return Fail(error, path + ": no sound in the file");
    std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
    if (!decoder) return Fail(error, "out of memory");
    if (int rc = avcodec_parameters_to_context(decoder.get(), input->streams[index]->codecpar); rc < 0)
        return Fail(error, path + ": " + AvError(rc));
    if (int rc = avcodec_open2(decoder.get(), codec, nullptr); rc < 0) return Fail(error, path + ": " + AvError(rc));

    AVChannelLayout layout;
    av_channel_layout_default(&layout, format.channels());
    SwrContext* rawSwr = nullptr;
    // The order matters: allocate, set the matrix, then initialise. The shared failure branch also
    // covers a failed allocation, since swr_free accepts a null context.
    if (swr_alloc_set_opts2(&rawSwr, &layout, AV_SAMPLE_FMT_FLT, format.sampleRate, &decoder->ch_layout,
                            decoder->sample_fmt, decoder->sample_rate, 0, nullptr) < 0 ||
        // A mono sound plays at full level on both speakers, not 3 dB down
        // as the resampler would spread a centre channel.
        (decoder->ch_layout.nb_channels == 1 && !FullLevelFromMono(rawSwr, format.channels())) ||
        swr_init(rawSwr) < 0) {
        swr_free(&rawSwr);
        return Fail(error, path + ": cannot convert its sound format");
    }
    std::unique_ptr<SwrContext, SwrFreer> swr(rawSwr);
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame) return Fail(error, "out of memory");

    // Takes every frame the decoder has ready. EAGAIN means it wants another packet and EOF that
    // it is fully flushed; both are normal ends.
    auto drain = [&]() -> bool {
        for (;;) {
            const int rc = avcodec_receive_frame(decoder.get(), frame.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) return Fail(error, path + ": " + AvError(rc));
            const bool ok = Convert(swr.get(), frame.get(), format.channels(), out);
            av_frame_unref(frame.get());
            if (!ok) return Fail(error, path + ": cannot convert its sound");
        }
    };
    for (;;) {
        const int rc = av_read_frame(input.get(), packet.get());
        if (rc == AVERROR_EOF) break;
        if (rc < 0) return Fail(error, path + ": " + AvError(rc));
        // Packets of other streams, such as a cover picture, are skipped. Either way the packet is
        // unreferenced before the next read reuses it.
        if (packet->stream_index == index) {
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN)) return Fail(error, path + ": " + AvError(sent));
            if (!drain()) return false;
        } else {
            av_packet_unref(packet.get());
        }
    }
    // A null packet puts the decoder in flush mode, so the drain below collects delayed frames
    // until EOF.
    avcodec_send_packet(decoder.get(), nullptr);
    if (!drain()) return false;
    if (!Convert(swr.get(), nullptr, format.channels(), out)) return Fail(error, path + ": cannot convert its sound");
    // A stream that decodes to nothing counts as a failure, so Load returns no empty clip.
    if (out.empty()) return Fail(error, path + ": no sound in the file");
    return true;
}
}  // namespace

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path, AudioFormat format, std::string* error) {
    std::vector<float> samples;
    // Samples decoded before an error stay in this local vector and are dropped with it.
    if (!Decode(path, format, samples, error)) return nullptr;
    return std::make_shared<AudioClip>(std::filesystem::path(path).stem().string(), format, std::move(samples));
}

}  // namespace engine
