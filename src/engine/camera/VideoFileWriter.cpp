#include "engine/camera/VideoFileWriter.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "engine/camera/FfmpegDecoder.h"

namespace engine {

struct VideoFileWriter::State {
    AVFormatContext* format = nullptr;
    std::unique_ptr<AVCodecContext, AvCodecFreer> codec;
    AVStream* stream = nullptr;
    AvFramePtr frame;
    AvPacketPtr packet;
    std::unique_ptr<SwsContext, SwsFreer> scaler;
    Options options;
    bool headerWritten = false;

    ~State() {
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
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        state_.reset();
        return false;
    };
    if (options.width <= 0 || options.height <= 0 || options.width % 2 || options.height % 2 || options.frameRate <= 0)
        return fail("picture size must be even and positive, and the rate positive");
    state_ = std::make_unique<State>();
    state_->options = options;
    int rc = avformat_alloc_output_context2(&state_->format, nullptr, nullptr, file.string().c_str());
    if (rc < 0 || !state_->format) return fail("no container for \"" + file.string() + "\"");

    const AVCodec* encoder = nullptr;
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
    c->time_base = AVRational{1, options.frameRate};
    c->framerate = AVRational{options.frameRate, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->gop_size = options.frameRate * 2;
    c->max_b_frames = 0;
    c->thread_count = 1;
    if (codecName_ == "libx264") {
        av_opt_set(c->priv_data, "preset", "medium", 0);
        av_opt_set(c->priv_data, "crf", std::to_string(options.quality).c_str(), 0);
    } else {
        // Fixed quantiser for MPEG-4: small, steady quality.
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = FF_QP2LAMBDA * std::clamp(options.quality / 4, 2, 31);
    }
    if (state_->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((rc = avcodec_open2(c, encoder, nullptr)) < 0) return fail("cannot open encoder: " + AvErrorText(rc));
    if ((rc = avcodec_parameters_from_context(state_->stream->codecpar, c)) < 0)
        return fail("bad encoder parameters: " + AvErrorText(rc));
    state_->stream->time_base = c->time_base;

    if (!(state_->format->oformat->flags & AVFMT_NOFILE)) {
        if ((rc = avio_open(&state_->format->pb, file.string().c_str(), AVIO_FLAG_WRITE)) < 0)
            return fail("cannot write \"" + file.string() + "\": " + AvErrorText(rc));
    }
    AVDictionary* muxer = nullptr;
    // Index at the front, so players can start before the whole file is read.
    av_dict_set(&muxer, "movflags", "+faststart", 0);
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
    return true;
}

bool VideoFileWriter::Drain(std::string* error) {
    AVCodecContext* c = state_->codec.get();
    while (true) {
        int rc = avcodec_receive_packet(c, state_->packet.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) {
            if (error) *error = "encoding failed: " + AvErrorText(rc);
            return false;
        }
        // Every picture lasts one period. Without it the last picture gets no
        // duration and players (and our own reader) leave it out.
        if (state_->packet->duration <= 0) state_->packet->duration = 1;
        av_packet_rescale_ts(state_->packet.get(), c->time_base, state_->stream->time_base);
        state_->packet->stream_index = state_->stream->index;
        rc = av_interleaved_write_frame(state_->format, state_->packet.get());
        if (rc < 0) {
            if (error) *error = "writing failed: " + AvErrorText(rc);
            return false;
        }
    }
}

bool VideoFileWriter::Write(std::span<const std::uint8_t> rgba, std::string* error) {
    if (!state_) {
        if (error) *error = "not open";
        return false;
    }
    const auto& o = state_->options;
    if (rgba.size() != static_cast<size_t>(o.width) * static_cast<size_t>(o.height) * 4) {
        if (error) *error = "picture of the wrong size";
        return false;
    }
    AVFrame* f = state_->frame.get();
    if (av_frame_make_writable(f) < 0) {
        if (error) *error = "out of memory";
        return false;
    }
    const std::uint8_t* planes[1] = {rgba.data()};
    const int strides[1] = {o.width * 4};
    sws_scale(state_->scaler.get(), planes, strides, 0, o.height, f->data, f->linesize);
    f->pts = frames_;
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
        avcodec_send_frame(state_->codec.get(), nullptr);
        ok = Drain(error);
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
