/*
 * Encodes interleaved float samples as Vorbis and muxes them into an Ogg file with FFmpeg. The
 * samples are padded and clamped first, then cut into chunks, split into one plane per channel and
 * sent through the encoder, whose packets go straight to the muxer. The order matters: encoder
 * open, file open, header, frames, flush, trailer. Once the FFmpeg objects exist, success and
 * failure leave through the same cleanup, which deletes the file unless the trailer was written.
 */
#include "OggWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>

namespace {
std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

// The samples come by value, so padding and clamping leave the caller's vector alone. The early
// returns happen before the output is opened and do not touch a file already there.
bool WriteOggVorbis(const std::filesystem::path& file, std::vector<float> samples, int rate, int channels,
                    std::string& error) {
    // A little silence at the end so the last block decodes whole.
    if (channels < 1 || rate < 1) {
        error = "bad format";
        return false;
    }
    // Counts whole frames and adds rate / 50 more, which is 20 ms: 1000 mono samples at 44100
    // become 1000 + 882 = 1882. The new size is a multiple of the channel count, which the
    // interleaved indexing below relies on.
    samples.resize((samples.size() / static_cast<size_t>(channels) + static_cast<size_t>(rate / 50)) *
                       static_cast<size_t>(channels),
                   0.0f);
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    for (float& v : samples) v = std::clamp(v, -1.0f, 1.0f);
    const AVCodec* codec = avcodec_find_encoder_by_name("libvorbis");
    if (!codec) {
        error = "FFmpeg has no libvorbis encoder";
        return false;
    }
    AVFormatContext* fmt = nullptr;
    int rc = avformat_alloc_output_context2(&fmt, nullptr, "ogg", file.c_str());
    if (rc < 0 || !fmt) {
        error = "ogg muxer: " + AvError(rc);
        return false;
    }
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    AVStream* stream = avformat_new_stream(fmt, nullptr);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = false;
    // Sends one frame and writes each packet that is ready. EAGAIN (more input wanted) and EOF
    // (fully flushed) are the normal ends of the loop and count as 0. A null frame starts the
    // flush.
    auto drain = [&](AVFrame* f) {
        int r = avcodec_send_frame(enc, f);
        if (r < 0) return r;
        while ((r = avcodec_receive_packet(enc, packet)) >= 0) {
            av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if ((r = av_interleaved_write_frame(fmt, packet)) < 0) return r;
        }
        return r == AVERROR(EAGAIN) || r == AVERROR_EOF ? 0 : r;
    };
    // Runs once; a break from any step jumps to the shared cleanup below.
    do {
        enc->sample_rate = rate;
        enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&enc->ch_layout, channels);
        enc->time_base = {1, rate};
        enc->global_quality = 3 * FF_QP2LAMBDA;  // quality 3: small and clean
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        // Has to be set before avcodec_open2, where the encoder prepares its headers.
        if (fmt->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((rc = avcodec_open2(enc, codec, nullptr)) < 0) { error = "encoder: " + AvError(rc); break; }
        avcodec_parameters_from_context(stream->codecpar, enc);
        // This is a request that avformat_write_header may replace, which is why drain rescales
        // the timestamps of each packet.
        stream->time_base = enc->time_base;
        if ((rc = avio_open(&fmt->pb, file.c_str(), AVIO_FLAG_WRITE)) < 0) { error = "open: " + AvError(rc); break; }
        if ((rc = avformat_write_header(fmt, nullptr)) < 0) { error = "header: " + AvError(rc); break; }
        const int chunk = enc->frame_size > 0 ? enc->frame_size : 1024;
        // Counts sample frames, matching the encoder's time base of 1 / rate.
        int64_t pts = 0;
        bool failed = false;
        for (size_t at = 0; at < frames && !failed; at += static_cast<size_t>(chunk)) {
            const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(chunk), frames - at));
            frame->nb_samples = n;
            frame->format = enc->sample_fmt;
            frame->sample_rate = rate;
            av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
            if ((rc = av_frame_get_buffer(frame, 0)) < 0) { failed = true; break; }
            // The encoder takes one plane per channel.
            for (int c = 0; c < channels; ++c) {
                auto* plane = reinterpret_cast<float*>(frame->data[c]);
                for (int i = 0; i < n; ++i)
                    plane[i] = samples[(at + static_cast<size_t>(i)) * static_cast<size_t>(channels) + static_cast<size_t>(c)];
            }
            frame->pts = pts;
            pts += n;
            if ((rc = drain(frame)) < 0) failed = true;
            // Releases the buffers and resets the fields, so each round sets format, rate and
            // layout again.
            av_frame_unref(frame);
        }
        // After a failed chunk the flush is skipped, and rc still holds that chunk's error.
        if (failed || (rc = drain(nullptr)) < 0) { error = "encode: " + AvError(rc); break; }
        if ((rc = av_write_trailer(fmt)) < 0) { error = "trailer: " + AvError(rc); break; }
        ok = true;
    } while (false);
    // The file is closed before fmt, which holds the handle, is freed, and before a failed output
    // is removed.
    if (fmt->pb) avio_closep(&fmt->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    avformat_free_context(fmt);
    if (!ok) std::filesystem::remove(file);
    return ok;
}

