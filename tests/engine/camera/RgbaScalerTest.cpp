#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "engine/camera/FfmpegDecoder.h"

namespace {

// swscale's vector code writes pixels in blocks; a row width that is no
// multiple of the block must still leave the bytes after the picture alone
// (an optimised build turned such an overrun into heap corruption).
TEST(RgbaScaler, WritesTheRowsAndNothingPastThem) {
    for (int width : {854, 330, 101, 640}) {
        const int height = 200;
        engine::AvFramePtr frame = engine::MakeAvFrame();
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = width;
        frame->height = height;
        ASSERT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < (p ? (height + 1) / 2 : height); ++y)
                for (int x = 0; x < (p ? (width + 1) / 2 : width); ++x)
                    frame->data[p][y * frame->linesize[p] + x] = p ? 128 : 200;

        const size_t picture = static_cast<size_t>(width) * height * 4;
        std::vector<std::uint8_t> out(picture + 256, 0xA5);
        engine::RgbaScaler scaler;
        ASSERT_TRUE(scaler.Scale(*frame, width, height, out.data(), width * 4)) << width;
        for (size_t i = picture; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5) << width << ": byte " << i - picture << " past the end";
        // A light grey picture, opaque.
        EXPECT_GT(out[0], 150) << width;
        EXPECT_EQ(out[picture - 1], 255) << width;
    }
}

}  // namespace
