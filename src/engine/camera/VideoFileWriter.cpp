/*
 * Encodes RGBA pictures and optional float sound into one container file. Open builds the whole
 * chain of container, encoders, output file and header. WriteAt converts a picture to YUV 4:2:0
 * and encodes it, WriteAudio collects samples in a fifo that EncodeAudio empties in blocks, and
 * both send their packets through DrainCodec. Close flushes the encoders and writes the trailer.
 * The working objects live in one State, whose presence means the writer is open.
 */
#include "engine/camera/VideoFileWriter.h"

#include <algorithm>
#include <cmath>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "engine/camera/FfmpegDecoder.h"

namespace engine {

// The streams belong to the container and are freed with it, hence the plain pointers. The
// destructor also has to cope with a State that Open left half built, so fifo and format may still
// be null.
struct VideoFileWriter::State {
    AVFormatContext* format = nullptr;
    std::unique_ptr<AVCodecContext, AvCodecFreer> codec;
    AVStream* stream = nullptr;
    AvFramePtr frame;
    AvPacketPtr packet;
    std::unique_ptr<SwsContext, SwsFreer> scaler;
    Options options;
    bool headerWritten = false;
    // One before the first slot, so a picture at time 0 is accepted.
    std::int64_t lastPts = -1;
    // Sound: AAC wants whole blocks of frame_size samples, planar.
    std::unique_ptr<AVCodecContext, AvCodecFreer> audioCodec;
    AVStream* audioStream = nullptr;
    AvFramePtr audioFrame;
    AVAudioFifo* fifo = nullptr;
    std::int64_t audioPts = 0;

    ~State() {
        if (fifo) av_audio_fifo_free(fifo);
        if (format) {
            if (!(format->oformat->flags & AVFMT_NOFILE)) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

VideoFileWriter::VideoFileWriter() = default;

VideoFileWriter::~VideoFileWriter() {
    if (state_) Close();
}

bool VideoFileWriter::Open(const std::filesystem::path& file, const Options& options, std::string* error) {
    RouteFfmpegLog();
    if (state_) Close();
    // Dropping the State frees whatever was built so far and leaves the writer closed; no trailer
    // is written, even when the header already was.
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        state_.reset();
        return false;
    };
    // 4:2:0 chroma has one sample per 2 x 2 pixels, hence the even sizes.
    if (options.width <= 0 || options.height <= 0 || options.width % 2 || options.height % 2 || options.frameRate <= 0)
        return fail("picture size must be even and positive, and the rate positive");
    state_ = std::make_unique<State>();
    state_->options = options;
    int rc = avformat_alloc_output_context2(&state_->format, nullptr, nullptr, file.string().c_str());
    if (rc < 0 || !state_->format) return fail("no container for \"" + file.string() + "\"");

    const AVCodec* encoder = nullptr;
    // A codec asked for by name has no fallback; only the default choice moves on to MPEG-4.
    if (!options.codec.empty()) {
        encoder = avcodec_find_encoder_by_name(options.codec.c_str());
    } else {
        encoder = avcodec_find_encoder_by_name("libx264");
        if (!encoder) encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    }
    if (!encoder) return fail("no video encoder available");
    codecName_ = encoder->name;

    state_->stream = avformat_new_stream(state_->format, nullptr);
    state_->codec.reset(avcodec_alloc_context3(encoder));
    if (!state_->stream || !state_->codec) return fail("out of memory");
    AVCodecContext* c = state_->codec.get();
    c->width = options.width;
    c->height = options.height;
    // One tick is one picture period, so a pts is a slot number: at 30 per second, pts 45 is 1.5
    // s.
    c->time_base = AVRational{1, options.frameRate};
    c->framerate = AVRational{options.frameRate, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // Seconds to pictures, rounded: 2 s at 30 gives 60. An interval of 0.01 s would give 0 and is
    // raised to 1.
    c->gop_size = std::max(1, static_cast<int>(options.keyFrameInterval * options.frameRate + 0.5));
    // Without B-frames, packets leave the encoder in display order.
    c->max_b_frames = 0;
    c->thread_count = 1;
    if (options.bitRate > 0) {
        c->bit_rate = options.bitRate;
        c->rc_max_rate = options.bitRate;
        // Room for two seconds at the full rate, capped because the field is an int.
        c->rc_buffer_size = static_cast<int>(std::min<std::int64_t>(options.bitRate * 2, INT32_MAX));
        if (codecName_ == "libx264") av_opt_set(c->priv_data, "preset", options.preset.c_str(), 0);
    } else if (codecName_ == "libx264") {
        av_opt_set(c->priv_data, "preset", options.preset.c_str(), 0);
        av_opt_set(c->priv_data, "crf", std::to_string(options.quality).c_str(), 0);
    } else {
        // Fixed quantiser for MPEG-4: small, steady quality.
        c->flags |= AV_CODEC_FLAG_QSCALE;
        // A quality of 23 gives 23 / 4 = 5; a quality of 4 would give 1 and is raised to 2.
        c->global_quality = FF_QP2LAMBDA * std::clamp(options.quality / 4, 2, 31);
    }
    if (codecName_ == "libx264" && !options.tune.empty()) av_opt_set(c->priv_data, "tune", options.tune.c_str(), 0);
    // Must be set before avcodec_open2, which then puts the codec headers in extradata for the
    // container's own header.
    if (state_->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((rc = avcodec_open2(c, encoder, nullptr)) < 0) return fail("cannot open encoder: " + AvErrorText(rc));
    // Copied after opening, since the encoder fills in extradata only then.
    if ((rc = avcodec_parameters_from_context(state_->stream->codecpar, c)) < 0)
        return fail("bad encoder parameters: " + AvErrorText(rc));
    // Only a wish: avformat_write_header may pick another time base, which is why DrainCodec
    // rescales.
    state_->stream->time_base = c->time_base;

    if (options.audioChannels > 0) {
        if (options.audioChannels > 2 || options.audioSampleRate <= 0) return fail("sound must be mono or stereo");
        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!aac) return fail("no AAC encoder available");
        state_->audioStream = avformat_new_stream(state_->format, nullptr);
        state_->audioCodec.reset(avcodec_alloc_context3(aac));
        if (!state_->audioStream || !state_->audioCodec) return fail("out of memory");
        AVCodecContext* a = state_->audioCodec.get();
        a->sample_fmt = AV_SAMPLE_FMT_FLTP;
        a->sample_rate = options.audioSampleRate;
        av_channel_layout_default(&a->ch_layout, options.audioChannels);
        a->bit_rate = options.audioBitRate;
        a->time_base = AVRational{1, options.audioSampleRate};
        if (state_->format->oformat->flags & AVFMT_GLOBALHEADER) a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((rc = avcodec_open2(a, aac, nullptr)) < 0) return fail("cannot open the AAC encoder: " + AvErrorText(rc));
        if ((rc = avcodec_parameters_from_context(state_->audioStream->codecpar, a)) < 0)
            return fail("bad sound parameters: " + AvErrorText(rc));
        state_->audioStream->time_base = a->time_base;
        state_->audioFrame = MakeAvFrame();
        state_->audioFrame->format = a->sample_fmt;
        state_->audioFrame->nb_samples = a->frame_size > 0 ? a->frame_size : 1024;
        state_->audioFrame->sample_rate = a->sample_rate;
        av_channel_layout_copy(&state_->audioFrame->ch_layout, &a->ch_layout);
        if (av_frame_get_buffer(state_->audioFrame.get(), 0) < 0) return fail("out of memory");
        // 4096 is just the starting room; av_audio_fifo_write grows the fifo when needed.
        state_->fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, options.audioChannels, 4096);
        if (!state_->fifo) return fail("out of memory");
    }

    if (!(state_->format->oformat->flags & AVFMT_NOFILE)) {
        if ((rc = avio_open(&state_->format->pb, file.string().c_str(), AVIO_FLAG_WRITE)) < 0)
            return fail("cannot write \"" + file.string() + "\": " + AvErrorText(rc));
    }
    AVDictionary* muxer = nullptr;
    // Index at the front, so players can start before the whole file is read.
    av_dict_set(&muxer, "movflags", "+faststart", 0);
    // Both streams must exist by now. An option the container does not know stays in the
    // dictionary and is no error.
    rc = avformat_write_header(state_->format, &muxer);
    av_dict_free(&muxer);
    if (rc < 0) return fail("cannot start the file: " + AvErrorText(rc));
    state_->headerWritten = true;

    state_->frame = MakeAvFrame();
    state_->frame->format = c->pix_fmt;
    state_->frame->width = c->width;
    state_->frame->height = c->height;
    if ((rc = av_frame_get_buffer(state_->frame.get(), 0)) < 0) return fail("out of memory");
    state_->packet.reset(av_packet_alloc());
    state_->scaler.reset(sws_getContext(c->width, c->height, AV_PIX_FMT_RGBA, c->width, c->height, AV_PIX_FMT_YUV420P,
                                        SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!state_->scaler) return fail("cannot convert pictures");
    frames_ = 0;
    audioFrames_ = 0;
    return true;
}

namespace {
// Takes the packets the encoder has ready and hands them to the container, for pictures and sound
// alike. EAGAIN means the encoder wants more input, EOF that it is fully flushed; both count as
// success.
bool DrainCodec(AVFormatContext* format, AVCodecContext* c, AVStream* stream, AVPacket* packet, std::string* error) {
    while (true) {
        int rc = avcodec_receive_packet(c, packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) {
            if (error) *error = "encoding failed: " + AvErrorText(rc);
            return false;
        }
        // Every picture lasts one period. Without it the last picture gets no
        // duration and players (and our own reader) leave it out.
        if (packet->duration <= 0) packet->duration = 1;
        // For example, with 1/30 in the encoder and 1/15360 in the stream, pts 3 becomes 1536.
        av_packet_rescale_ts(packet, c->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // Takes over the packet's data and leaves it blank, so one packet serves each round.
        rc = av_interleaved_write_frame(format, packet);
        if (rc < 0) {
            if (error) *error = "writing failed: " + AvErrorText(rc);
            return false;
        }
    }
}
}  // namespace

// Encodes whole blocks and keeps the rest in the fifo until a flush. With blocks of 1024, 2500
// samples give two blocks and leave 452, which a flush sends with 572 zeros behind them.
bool VideoFileWriter::EncodeAudio(bool flush, std::string* error) {
    State& st = *state_;
    AVCodecContext* a = st.audioCodec.get();
    AVFrame* f = st.audioFrame.get();
    const int block = f->nb_samples;
    while (av_audio_fifo_size(st.fifo) >= block || (flush && av_audio_fifo_size(st.fifo) > 0)) {
        // The encoder may still hold the last block's buffer; the frame then gets a new one
        // instead of overwriting it.
        if (av_frame_make_writable(f) < 0) {
            if (error) *error = "out of memory";
            return false;
        }
        const int n = std::min(block, av_audio_fifo_size(st.fifo));
        av_audio_fifo_read(st.fifo, reinterpret_cast<void**>(f->data), n);
        // The last block is padded with silence.
        for (int ch = 0; ch < st.options.audioChannels; ++ch)
            std::fill(reinterpret_cast<float*>(f->data[ch]) + n, reinterpret_cast<float*>(f->data[ch]) + block, 0.0f);
        // Counts samples per channel: at 48000 Hz the second block has pts 1024, about 21.3 ms.
        f->pts = st.audioPts;
        st.audioPts += block;
        int rc = avcodec_send_frame(a, f);
        if (rc < 0) {
            if (error) *error = "sound encoding failed: " + AvErrorText(rc);
            return false;
        }
        if (!DrainCodec(st.format, a, st.audioStream, st.packet.get(), error)) return false;
    }
    if (flush) {
        // A null frame ends the stream, so the encoder gives up what it holds back.
        avcodec_send_frame(a, nullptr);
        return DrainCodec(st.format, a, st.audioStream, st.packet.get(), error);
    }
    return true;
}

bool VideoFileWriter::WriteAudio(std::span<const float> samples, std::string* error) {
    if (!state_ || !state_->audioCodec) {
        if (error) *error = state_ ? "opened without sound" : "not open";
        return false;
    }
    const int channels = state_->options.audioChannels;
    // Whole frames only: 7 stereo values make 3, and the odd one is ignored.
    const int frames = static_cast<int>(samples.size() / static_cast<std::size_t>(channels));
    if (frames == 0) return true;
    // Interleaved in, planar for the encoder.
    std::vector<float> planes(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    void* pointers[2] = {};
    for (int ch = 0; ch < channels; ++ch) {
        float* plane = planes.data() + static_cast<std::size_t>(ch) * static_cast<std::size_t>(frames);
        // In stereo, frame 1 of channel 1 reads sample 1 * 2 + 1 = 3.
        for (int i = 0; i < frames; ++i) plane[i] = samples[static_cast<std::size_t>(i * channels + ch)];
        pointers[ch] = plane;
    }
    if (av_audio_fifo_write(state_->fifo, pointers, frames) < frames) {
        if (error) *error = "out of memory";
        return false;
    }
    audioFrames_ += frames;
    return EncodeAudio(false, error);
}

bool VideoFileWriter::Drain(std::string* error) {
    return DrainCodec(state_->format, state_->codec.get(), state_->stream, state_->packet.get(), error);
}

bool VideoFileWriter::Write(std::span<const std::uint8_t> rgba, std::string* error) {
    // The slot after the last one used, as seconds; WriteAt rounds it back to the same slot. The
    // first picture gets 0.
    const double next = state_ ? static_cast<double>(state_->lastPts + 1) / state_->options.frameRate : 0;
    return WriteAt(rgba, next, error);
}

bool VideoFileWriter::WriteAt(std::span<const std::uint8_t> rgba, double seconds, std::string* error) {
    if (!state_) {
        if (error) *error = "not open";
        return false;
    }
    const auto& o = state_->options;
    if (rgba.size() != static_cast<size_t>(o.width) * static_cast<size_t>(o.height) * 4) {
        if (error) *error = "picture of the wrong size";
        return false;
    }
    // Rounds to the nearest slot: at 30 per second, 1.51 s is 45.3 and becomes 45. Negative times
    // go to slot 0.
    const auto pts = static_cast<std::int64_t>(std::llround(std::max(0.0, seconds) * o.frameRate));
    // The encoder needs rising time stamps, so a picture for a used or earlier slot is left out
    // without an error: 1.00 s and 1.01 s both give slot 30, and the first one stays.
    if (pts <= state_->lastPts) return true;
    AVFrame* f = state_->frame.get();
    if (av_frame_make_writable(f) < 0) {
        if (error) *error = "out of memory";
        return false;
    }
    const std::uint8_t* planes[1] = {rgba.data()};
    const int strides[1] = {o.width * 4};
    sws_scale(state_->scaler.get(), planes, strides, 0, o.height, f->data, f->linesize);
    f->pts = pts;
    // Set before sending, so a picture the encoder refuses still uses up its slot.
    state_->lastPts = pts;
    int rc = avcodec_send_frame(state_->codec.get(), f);
    if (rc < 0) {
        if (error) *error = "encoding failed: " + AvErrorText(rc);
        return false;
    }
    ++frames_;
    return Drain(error);
}

bool VideoFileWriter::Close(std::string* error) {
    if (!state_) return true;
    bool ok = true;
    if (state_->headerWritten) {
        // Both encoders must be flushed before the trailer, or the pictures and samples they still
        // hold would be missing from the file.
        avcodec_send_frame(state_->codec.get(), nullptr);
        ok = Drain(error);
        if (ok && state_->audioCodec) ok = EncodeAudio(true, error);
        // Tried even after a failed flush; the first error is the one reported.
        const int rc = av_write_trailer(state_->format);
        if (rc < 0 && ok) {
            ok = false;
            if (error) *error = "cannot finish the file: " + AvErrorText(rc);
        }
    }
    state_.reset();
    return ok;
}

}  // namespace engine
