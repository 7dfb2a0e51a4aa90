/*
 * Drives the PNG and JPEG codec through its byte and file functions and checks the pixel store of
 * the texture type it fills. Pictures made in memory are encoded, then read back and compared:
 * exactly for PNG, within a tolerance for JPEG. The failure cases expect an empty or null result,
 * and a save that fails must leave the disk as it was. Files go into a temporary folder owned by
 * each test that needs one, so the tests share no state.
 */
#include "engine/media/ImageCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/io/DataFolder.h"

namespace engine {
namespace {

// A picture with distinct colours and alpha in every pixel, so a swapped
// channel, a flipped row or a dropped alpha shows up.
Texture Gradient(int width, int height) {
    // Both sides must be at least 2, because the ramps divide by width - 1 and height - 1. With
    // width 17, x = 16 gives 16 * 255 / 16 = 255, so the ramp reaches the full range. Alpha stays
    // between 56 and 255, so no pixel is fully transparent.
    Texture t(width, height, "gradient");
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            t.SetPixel(x, y,
                       Rgba8{static_cast<std::uint8_t>(x * 255 / (width - 1)), static_cast<std::uint8_t>(y * 255 / (height - 1)),
                             static_cast<std::uint8_t>(128), static_cast<std::uint8_t>(255 - (x + y) % 200)});
    return t;
}

TEST(ImageCodec, PngRoundTripIsExactThroughBytesAndFile) {
    TempDataFolder folder;
    const Texture original = Gradient(17, 9);

    std::string error;
    const std::vector<std::uint8_t> png = EncodePng(original, &error);
    ASSERT_FALSE(png.empty()) << error;
    // The second argument becomes the texture's name. Loading from a file takes the name from the
    // path instead, as the "out.png" check below shows.
    TexturePtr decoded = DecodeImage(png, "again", &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->Width(), 17);
    EXPECT_EQ(decoded->Height(), 9);
    EXPECT_EQ(decoded->Name(), "again");
    // PNG is lossless, so the raw bytes are compared without a tolerance.
    EXPECT_EQ(decoded->Pixels(), original.Pixels());

    const auto file = folder.File("pics/out.png");  // the folder does not exist yet
    ASSERT_TRUE(SavePng(original, file, &error)) << error;
    TexturePtr loaded = LoadImageFile(file, &error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->Name(), "out.png");
    EXPECT_EQ(loaded->Pixels(), original.Pixels());
}

TEST(ImageCodec, JpegRoundTripKeepsColoursCloseAndDropsAlpha) {
    TempDataFolder folder;
    // Two flat halves that meet at x = 8. The left half has alpha 100, which JPEG cannot store.
    Texture flat(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) flat.SetPixel(x, y, x < 8 ? Rgba8{200, 40, 30, 100} : Rgba8{20, 90, 220, 255});

    std::string error;
    const auto file = folder.File("out.jpg");
    ASSERT_TRUE(SaveJpeg(flat, file, 95, &error)) << error;
    TexturePtr loaded = LoadImageFile(file, &error);
    ASSERT_TRUE(loaded) << error;
    ASSERT_EQ(loaded->Width(), 16);
    // Columns 2 and 13 lie away from the colour edge, where lossy compression would blend the
    // halves. The left colour is expected with alpha 255 in place of its original 100.
    for (auto [x, expected] : {std::pair{2, Rgba8{200, 40, 30, 255}}, std::pair{13, Rgba8{20, 90, 220, 255}}}) {
        const Rgba8 got = loaded->GetPixel(x, 8);
        EXPECT_NEAR(got.r, expected.r, 12) << x;
        EXPECT_NEAR(got.g, expected.g, 12) << x;
        EXPECT_NEAR(got.b, expected.b, 12) << x;
        EXPECT_EQ(got.a, 255) << x;
    }
}

TEST(ImageCodec, BadInputFailsWithAReason) {
    const std::vector<std::uint8_t> png = EncodePng(Gradient(8, 8));
    // The first half of a real PNG: it starts as a valid file does, so decoding has to notice the
    // early end.
    const std::vector<std::uint8_t> truncated(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
    const std::vector<std::uint8_t> garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    for (const auto& bytes : {std::vector<std::uint8_t>{}, garbage, truncated}) {
        // A fresh string for each input, so a reason left by the previous one cannot satisfy the
        // check.
        std::string error;
        EXPECT_EQ(DecodeImage(bytes, "x", &error), nullptr);
        EXPECT_FALSE(error.empty());
    }

    std::string error;
    EXPECT_EQ(LoadImageFile("/nonexistent/picture.png", &error), nullptr);
    // The message has to name the path, so a log line tells which picture was not found.
    EXPECT_NE(error.find("/nonexistent/picture.png"), std::string::npos);
    EXPECT_TRUE(EncodePng(Texture(), &error).empty());
    EXPECT_TRUE(EncodeJpeg(Texture(0, 5), 90, &error).empty());
}

TEST(ImageCodec, FailedSaveLeavesTheOldFileAndNoLeftovers) {
    TempDataFolder folder;
    const auto file = folder.File("keep.png");
    ASSERT_TRUE(SavePng(Gradient(4, 4), file));
    const auto before = std::filesystem::file_size(file);

    // An empty texture cannot be encoded: the existing picture stays.
    EXPECT_FALSE(SavePng(Texture(), file));
    // The failed save passes no error string, so that argument is optional on the failing path
    // too.
    EXPECT_EQ(std::filesystem::file_size(file), before);

    // The target is a folder: the rename fails and the temporary file goes.
    std::filesystem::create_directory(folder.File("taken.png"));
    std::string error;
    EXPECT_FALSE(SavePng(Gradient(4, 4), folder.File("taken.png"), &error));
    EXPECT_FALSE(error.empty());
    // The iterator does not descend into subfolders, so a temporary file left beside the target
    // would make this three.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.Path())) ++entries;
    EXPECT_EQ(entries, 2);  // keep.png and the folder taken.png
}

TEST(Texture, PixelAccessStaysInBoundsAndCountsChanges) {
    Texture t(3, 2, "t");
    EXPECT_EQ(t.Pixels().size(), 3u * 2u * 4u);
    const auto start = t.Revision();
    t.SetPixel(2, 1, Rgba8{1, 2, 3, 4});
    EXPECT_EQ(t.GetPixel(2, 1), (Rgba8{1, 2, 3, 4}));
    // Rows are stored one after another with four bytes per pixel: (1 * 3 + 2) * 4 + 3 = 23 is the
    // last of 24 bytes, the alpha of the last pixel.
    EXPECT_EQ(t.Pixels()[(1 * 3 + 2) * 4 + 3], 4);
    // Writes outside the 3 x 2 area are dropped and do not raise the revision, which is why it has
    // moved by one in total. A read outside gives a default pixel.
    t.SetPixel(3, 0, Rgba8{9, 9, 9, 9});
    t.SetPixel(-1, 0, Rgba8{9, 9, 9, 9});
    EXPECT_EQ(t.GetPixel(3, 0), Rgba8{});
    EXPECT_EQ(t.Revision(), start + 1);
    // Asking for the writable pixels raises the revision by one, just as a SetPixel inside the
    // bounds does.
    t.MutablePixels()[0] = 7;
    EXPECT_EQ(t.Revision(), start + 2);

    // Pixels of the wrong size are not taken.
    Texture wrong(2, 2, std::vector<std::uint8_t>(5, 1));
    // A 2 x 2 texture needs 16 bytes and got 5, so it keeps its size and is filled with zeros.
    EXPECT_EQ(wrong.Pixels(), std::vector<std::uint8_t>(16, 0));
    EXPECT_TRUE(Texture(-4, 3).Empty());
}

}  // namespace
}  // namespace engine
