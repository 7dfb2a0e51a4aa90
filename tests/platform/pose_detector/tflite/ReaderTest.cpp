// The .tflite reader: the four pose models load with their shapes; damaged,
// crafted and unsupported files give their load errors, never a crash.
#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/pose_detector/tflite/TfliteModel.h"

using namespace platform::tflite;
namespace fs = std::filesystem;

namespace {

// Gives the folder the model tests read from. MORVEXA_POSE_MODELS wins when it is set and not
// empty; an empty value counts as unset and falls back to build/pose_models under the source tree.
fs::path ModelFolder() {
    if (const char* folder = std::getenv("MORVEXA_POSE_MODELS"); folder && *folder) return folder;
    return fs::path(MORVEXA_SOURCE_DIR) / "build/pose_models";
}

// Reads the whole file through istreambuf_iterator, which keeps whitespace bytes that a formatted
// read would skip. A file that cannot be opened gives an empty vector and no error, so callers
// must check the size before they index into it.
std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A macro, because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave only the helper and the test would go on. Only pose_detection.bytes is looked for, so a
// folder that has it but lacks another model makes the test fail rather than skip.
#define REQUIRE_MODELS()                                                                          \
    if (!fs::exists(ModelFolder() / "pose_detection.bytes")) GTEST_SKIP() << "no models in " << ModelFolder() \
                                                                          << " (./dev test fetches them)"

// Turns a field number into its place in a FlatBuffers vtable. Two 16-bit sizes come first and
// each entry takes two bytes, so field 0 is at 4 and field 3 at 10.
constexpr flatbuffers::voffset_t Slot(int i) { return static_cast<flatbuffers::voffset_t>(4 + 2 * i); }

// A file of one operator with builtin `code` from a [1,4] tensor to a tensor
// of `outShape`, both of `type`.
std::vector<std::uint8_t> OneOperatorFile(int code, std::int8_t type = 0, std::vector<int> outShape = {1, 4}) {
    // FlatBuffers is written from the leaves up: a table can only point at what is already in the
    // buffer, and no vector, string or other table may be started between StartTable and EndTable.
    // Hence the order here: tensors, index vectors, operator, graph, codes, buffers, root.
    flatbuffers::FlatBufferBuilder b;
    auto tensor = [&](std::vector<int> shape, const char* name) {
        auto s = b.CreateVector(shape);
        auto n = b.CreateString(name);
        auto start = b.StartTable();
        b.AddOffset(Slot(0), s);
        // AddElement leaves out a value equal to its default argument. Passing -1 keeps type 0 in
        // the file as a stored field; the other odd-looking defaults in these builders do the same
        // for their values.
        b.AddElement<std::int8_t>(Slot(1), type, -1);
        b.AddElement<std::uint32_t>(Slot(2), 0, 1);
        b.AddOffset(Slot(3), n);
        return flatbuffers::Offset<void>(b.EndTable(start));
    };
    // Braced initializers run left to right, so "in" is tensor 0 and "out" is tensor 1, the
    // numbers the index vectors below use. Only the output takes outShape; the input stays [1,4],
    // which lets a caller make the two disagree.
    std::vector<flatbuffers::Offset<void>> tensors{tensor({1, 4}, "in"), tensor(outShape, "out")};
    auto tensorVec = b.CreateVector(tensors);
    auto ins = b.CreateVector(std::vector<int>{0});
    auto outs = b.CreateVector(std::vector<int>{1});
    auto opIns = b.CreateVector(std::vector<int>{0});
    auto opOuts = b.CreateVector(std::vector<int>{1});
    auto opStart = b.StartTable();
    // This is an index into the list of operator codes, not the builtin code itself. The list has
    // one entry, so it is 0.
    b.AddElement<std::uint32_t>(Slot(0), 0, 1);
    b.AddOffset(Slot(1), opIns);
    b.AddOffset(Slot(2), opOuts);
    std::vector<flatbuffers::Offset<void>> ops{flatbuffers::Offset<void>(b.EndTable(opStart))};
    auto opVec = b.CreateVector(ops);
    auto graphStart = b.StartTable();
    b.AddOffset(Slot(0), tensorVec);
    b.AddOffset(Slot(1), ins);
    b.AddOffset(Slot(2), outs);
    b.AddOffset(Slot(3), opVec);
    std::vector<flatbuffers::Offset<void>> graphs{flatbuffers::Offset<void>(b.EndTable(graphStart))};
    auto graphVec = b.CreateVector(graphs);
    auto codeStart = b.StartTable();
    // The code is stored twice: in an 8-bit field capped at 127 and in full in the 32-bit field of
    // slot 3. Code 14 reads 14 in both, while 200 would read 127 and 200.
    b.AddElement<std::int8_t>(Slot(0), static_cast<std::int8_t>(std::min(code, 127)), -1);
    b.AddElement<std::int32_t>(Slot(3), code, -1);
    std::vector<flatbuffers::Offset<void>> codes{flatbuffers::Offset<void>(b.EndTable(codeStart))};
    auto codeVec = b.CreateVector(codes);
    // The only buffer is an empty table. Both tensors point at buffer 0, so neither carries
    // constant data.
    auto bufferStart = b.StartTable();
    std::vector<flatbuffers::Offset<void>> buffers{flatbuffers::Offset<void>(b.EndTable(bufferStart))};
    auto bufferVec = b.CreateVector(buffers);
    auto root = b.StartTable();
    b.AddElement<std::uint32_t>(Slot(0), 3, 0);
    b.AddOffset(Slot(1), codeVec);
    b.AddOffset(Slot(2), graphVec);
    b.AddOffset(Slot(4), bufferVec);
    // Finish adds the root offset and the four-character identifier, which lands in bytes 4 to 7
    // of the file. The buffer pointer and size below may be asked for only after this call.
    b.Finish(flatbuffers::Offset<void>(b.EndTable(root)), "TFL3");
    // Copies the bytes out, since the builder owns the buffer and frees it on return.
    return {b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize()};
}

// A file whose ADD reads a sparse float16 constant through DENSIFY and
// DEQUANTIZE: shape [1,2,3], the last dimension compressed with 8-bit
// segments and indices.
std::vector<std::uint8_t> SparseWeightFile(std::vector<std::uint8_t> segments, std::vector<std::uint8_t> indices) {
    flatbuffers::FlatBufferBuilder b;
    const std::uint16_t halves[] = {0x3c00, 0x4000, 0xb800};  // 1, 2, -0.5
    auto values = b.CreateVector(reinterpret_cast<const std::uint8_t*>(halves), sizeof(halves));
    // Wraps the bytes in a table of their own, because the segments and indices are union members
    // and a FlatBuffers union value is reached through an offset next to a separate type tag.
    auto indexVector = [&](const std::vector<std::uint8_t>& v) {
        auto data = b.CreateVector(v);
        auto start = b.StartTable();
        b.AddOffset(Slot(0), data);
        return flatbuffers::Offset<void>(b.EndTable(start));
    };
    auto dim = [&](bool sparse, int size, const std::vector<std::uint8_t>* seg, const std::vector<std::uint8_t>* idx) {
        // Both index tables must be finished before this dimension's own table starts. For a dense
        // dimension the offsets stay null and are not used, so seg and idx may be null there.
        flatbuffers::Offset<void> segOffset, idxOffset;
        if (sparse) {
            segOffset = indexVector(*seg);
            idxOffset = indexVector(*idx);
        }
        auto start = b.StartTable();
        b.AddElement<std::int8_t>(Slot(0), sparse ? 1 : 0, -1);
        b.AddElement<std::int32_t>(Slot(1), size, -1);
        if (sparse) {
            b.AddElement<std::uint8_t>(Slot(2), 3, 0);  // Uint8Vector
            b.AddOffset(Slot(3), segOffset);
            b.AddElement<std::uint8_t>(Slot(4), 3, 0);
            b.AddOffset(Slot(5), idxOffset);
        }
        return flatbuffers::Offset<void>(b.EndTable(start));
    };
    // Dimensions 0 and 1 are dense and give 1 * 2 = 2 rows, so the compressed last dimension needs
    // three segment bounds. Row r owns the values from segments[r] up to, but not including,
    // segments[r + 1], and indices gives the column of each value.
    std::vector<flatbuffers::Offset<void>> dims{dim(false, 1, nullptr, nullptr), dim(false, 2, nullptr, nullptr), dim(true, 3, &segments, &indices)};
    auto dimVec = b.CreateVector(dims);
    auto order = b.CreateVector(std::vector<int>{0, 1, 2});
    auto sparsityStart = b.StartTable();
    b.AddOffset(Slot(0), order);
    b.AddOffset(Slot(2), dimVec);
    auto sparsity = flatbuffers::Offset<void>(b.EndTable(sparsityStart));
    // The default of 99 for the buffer index keeps both 0 and 1 stored in the file. The sparsity
    // table is attached only on request, and its offset must exist before this lambda runs.
    auto tensor = [&](const char* name, std::int8_t type, std::uint32_t buffer, bool sparse) {
        auto shape = b.CreateVector(std::vector<int>{1, 2, 3});
        auto n = b.CreateString(name);
        auto start = b.StartTable();
        b.AddOffset(Slot(0), shape);
        b.AddElement<std::int8_t>(Slot(1), type, -1);
        b.AddElement<std::uint32_t>(Slot(2), buffer, 99);
        b.AddOffset(Slot(3), n);
        if (sparse) b.AddOffset(Slot(6), sparsity);
        return flatbuffers::Offset<void>(b.EndTable(start));
    };
    // The positions are the tensor numbers used by the operators: 0 in, 1 sparse, 2 dense, 3
    // weights, 4 out. Only tensor 1 points at buffer 1, the one with values; the others point at
    // the empty buffer 0.
    std::vector<flatbuffers::Offset<void>> tensors{tensor("in", 0, 0, false), tensor("sparse", 1, 1, true), tensor("dense", 1, 0, false),
                                                   tensor("weights", 0, 0, false), tensor("out", 0, 0, false)};
    auto tensorVec = b.CreateVector(tensors);
    // The code argument is a position in the list of codes written further down, so it has to
    // follow that list's order.
    auto op = [&](std::uint32_t code, std::vector<int> in, int out) {
        auto i = b.CreateVector(in);
        auto o = b.CreateVector(std::vector<int>{out});
        auto start = b.StartTable();
        b.AddElement<std::uint32_t>(Slot(0), code, 99);
        b.AddOffset(Slot(1), i);
        b.AddOffset(Slot(2), o);
        return flatbuffers::Offset<void>(b.EndTable(start));
    };
    // The chain runs 1 to 2 through DENSIFY, 2 to 3 through DEQUANTIZE, and then ADD takes the
    // graph input 0 and the weights 3 into 4. Each operator comes after the one whose output it
    // reads.
    std::vector<flatbuffers::Offset<void>> ops{op(0, {1}, 2), op(1, {2}, 3), op(2, {0, 3}, 4)};
    auto opVec = b.CreateVector(ops);
    auto ins = b.CreateVector(std::vector<int>{0});
    auto outs = b.CreateVector(std::vector<int>{4});
    auto graphStart = b.StartTable();
    b.AddOffset(Slot(0), tensorVec);
    b.AddOffset(Slot(1), ins);
    b.AddOffset(Slot(2), outs);
    b.AddOffset(Slot(3), opVec);
    std::vector<flatbuffers::Offset<void>> graphs{flatbuffers::Offset<void>(b.EndTable(graphStart))};
    auto graphVec = b.CreateVector(graphs);
    std::vector<flatbuffers::Offset<void>> codes;
    // The order fixes what op() refers to: 0 is DENSIFY (124), 1 is DEQUANTIZE (6), 2 is ADD (0).
    // All three fit in the 8-bit field, so no cap is needed as in OneOperatorFile.
    for (int code : {124, 6, 0}) {
        auto start = b.StartTable();
        b.AddElement<std::int8_t>(Slot(0), static_cast<std::int8_t>(code), -1);
        b.AddElement<std::int32_t>(Slot(3), code, -1);
        codes.push_back(flatbuffers::Offset<void>(b.EndTable(start)));
    }
    auto codeVec = b.CreateVector(codes);
    auto emptyStart = b.StartTable();
    auto empty = flatbuffers::Offset<void>(b.EndTable(emptyStart));
    auto valueStart = b.StartTable();
    b.AddOffset(Slot(0), values);
    auto valueBuffer = flatbuffers::Offset<void>(b.EndTable(valueStart));
    // The order matters: buffer 0 is the empty one shared by the tensors without data, buffer 1
    // holds the six bytes of half floats.
    auto bufferVec = b.CreateVector(std::vector<flatbuffers::Offset<void>>{empty, valueBuffer});
    auto root = b.StartTable();
    b.AddElement<std::uint32_t>(Slot(0), 3, 0);
    b.AddOffset(Slot(1), codeVec);
    b.AddOffset(Slot(2), graphVec);
    b.AddOffset(Slot(4), bufferVec);
    b.Finish(flatbuffers::Offset<void>(b.EndTable(root)), "TFL3");
    return {b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize()};
}

TEST(TfliteReader, SparseHalfWeightsAreExpandedAndFoldedAtLoad) {
    std::string error;
    auto model = ParseModel(SparseWeightFile({0, 1, 3}, {2, 0, 1}), "sparse.bytes", &error);
    ASSERT_TRUE(model) << error;
    ASSERT_EQ(model->operators.size(), 1u) << "DENSIFY and DEQUANTIZE leave no operator behind";
    EXPECT_EQ(model->operators[0].type, OpType::Add);
    // The weights are found through the ADD's second input rather than by the number 3 from the
    // file, so the check holds even if the reader numbers its tensors differently.
    const auto& weights = model->tensors[static_cast<std::size_t>(model->operators[0].inputs[1])];
    EXPECT_TRUE(weights.constant);
    // Segments {0,1,3} give row 0 the first value and row 1 the other two. Indices {2,0,1} put 1
    // in column 2 of row 0, then 2 and -0.5 in columns 0 and 1 of row 1; the rest is filled with
    // zeros.
    EXPECT_EQ(weights.data, (std::vector<float>{0, 0, 1, 2, -0.5f, 0}));

    // Each case breaks one rule of the good pair above: column 5 in a row of three; segments that
    // end at 2 although there are three values; bounds that go from 4 back to 3; and two bounds
    // where two rows need three.
    const struct {
        std::vector<std::uint8_t> segments, indices;
        const char* message;
    } broken[] = {
        {{0, 1, 3}, {2, 0, 5}, "index is out of range"},
        {{0, 1, 2}, {2, 0, 1}, "segments do not fit its values"},
        {{0, 4, 3}, {2, 0, 1}, "out of order"},
        {{0, 3}, {2, 0, 1}, "segments do not fit its values"},
    };
    for (const auto& c : broken) {
        EXPECT_FALSE(ParseModel(SparseWeightFile(c.segments, c.indices), "sparse.bytes", &error)) << c.message;
        // The error string is shared by all cases, but neighbouring cases expect different
        // messages, so one left over from the case before would not match.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(TfliteReader, ReadsACraftedOneOperatorFile) {
    const auto bytes = OneOperatorFile(14);  // LOGISTIC
    std::string error;
    auto model = ParseModel(bytes, "tiny.bytes", &error);
    ASSERT_TRUE(model) << error;
    ASSERT_EQ(model->operators.size(), 1u);
    EXPECT_EQ(model->operators[0].type, OpType::Logistic);
    // The file itself declares [1,4] for the output, and the input has the same shape, so this
    // also shows that an element-wise operator with equal shapes passes the shape check.
    EXPECT_EQ(model->tensors[static_cast<std::size_t>(model->outputs[0])].shape, (std::vector<int>{1, 4}));
}

TEST(TfliteReader, RefusesWhatItCannotRun) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    // The crafted files are well formed apart from the one thing named. In "wrong shape" the
    // output claims [1,5] while LOGISTIC keeps its input's [1,4]. The four-byte file ends before
    // the identifier at bytes 4 to 7; the 64-byte one is long enough to have it but reads "AAAA"
    // there.
    const Case cases[] = {
        {"unknown operator", OneOperatorFile(9), "unsupported builtin operator 9"},
        {"custom operator", OneOperatorFile(32), "unsupported builtin operator 32"},
        {"unknown type", OneOperatorFile(14, 9), "unsupported type 9"},
        {"wrong shape", OneOperatorFile(14, 0, {1, 5}), "has shape [1,5], expected [1,4]"},
        {"bad dimension", OneOperatorFile(14, 0, {1, -4}), "bad dimension -4"},
        {"too short", {0x1c, 0, 0, 0}, "too short"},
        {"not a model", std::vector<std::uint8_t>(64, 0x41), "no TFL3 identifier"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseModel(c.bytes, "crafted.bytes", &error)) << c.what;
        // rfind with position 0 matches only at the very start, so this demands that the message
        // begins with the file name, not merely contains it.
        EXPECT_EQ(error.rfind("crafted.bytes: ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

TEST(TfliteReader, TruncatedCraftedFilesFailCleanly) {
    const auto bytes = OneOperatorFile(14);
    // Runs over every proper prefix, from no bytes at all to one byte short. The full length is
    // left out because that file loads.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        std::string error;
        EXPECT_FALSE(ParseModel(std::span(bytes).first(length), "cut.bytes", &error)) << length;
        EXPECT_FALSE(error.empty());
    }
}

TEST(TfliteReader, BitFlipsInTheTablesFailCleanlyOrLoadSoundly) {
    // Every single-bit flip of the small file: each either gives a load
    // error or a model that passed every check.
    const auto bytes = OneOperatorFile(14);
    int refused = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at)
        for (int bit = 0; bit < 8; ++bit) {
            // A fresh copy for every flip, so the file under test differs from the good one in
            // exactly one bit.
            auto damaged = bytes;
            damaged[at] ^= static_cast<std::uint8_t>(1u << bit);
            std::string error;
            auto model = ParseModel(damaged, "flipped.bytes", &error);
            if (!model) {
                ++refused;
                EXPECT_EQ(error.rfind("flipped.bytes: ", 0), 0u) << error;
            } else {
                auto copy = *model;
                EXPECT_EQ(ValidateModel(copy), "");
            }
        }
    // Without this the loop would also pass with a parser that accepts every damaged file.
    EXPECT_GT(refused, 0);
}

TEST(TfliteReader, MissingFileNamesItself) {
    std::string error;
    EXPECT_FALSE(LoadModel("/nonexistent/pose_landmark_full.bytes", &error));
    // Looks for the file name and the reason together, wherever they stand in the message.
    EXPECT_NE(error.find("pose_landmark_full.bytes: cannot open"), std::string::npos) << error;
}

TEST(TfliteReader, ThePoseModelsLoadWithTheirShapes) {
    REQUIRE_MODELS();
    struct Expect {
        const char* file;
        std::vector<int> input;
        std::vector<std::vector<int>> outputs;
    };
    // Shared by the three landmark models. The shapes are compared by position, so the order of
    // the outputs is part of what is checked.
    const std::vector<std::vector<int>> landmarkOutputs = {{1, 195}, {1, 1}, {1, 256, 256, 1}, {1, 64, 64, 39}, {1, 117}};
    const Expect models[] = {
        {"pose_detection.bytes", {1, 224, 224, 3}, {{1, 2254, 12}, {1, 2254, 1}}},
        {"pose_landmark_lite.bytes", {1, 256, 256, 3}, landmarkOutputs},
        {"pose_landmark_full.bytes", {1, 256, 256, 3}, landmarkOutputs},
        {"pose_landmark_heavy.bytes", {1, 256, 256, 3}, landmarkOutputs},
    };
    for (const auto& m : models) {
        std::string error;
        auto model = LoadModel(ModelFolder() / m.file, &error);
        ASSERT_TRUE(model) << error;
        EXPECT_EQ(model->name, m.file);
        ASSERT_EQ(model->inputs.size(), 1u);
        EXPECT_EQ(model->tensors[static_cast<std::size_t>(model->inputs[0])].shape, m.input) << m.file;
        // Must be a fatal check: the loop below indexes model->outputs by the expected count and
        // would run past the end if the model had fewer.
        ASSERT_EQ(model->outputs.size(), m.outputs.size()) << m.file;
        for (std::size_t i = 0; i < m.outputs.size(); ++i)
            EXPECT_EQ(model->tensors[static_cast<std::size_t>(model->outputs[i])].shape, m.outputs[i]) << m.file << " output " << i;
    }
}

TEST(TfliteReader, DamagedPoseModelsGiveLoadErrors) {
    REQUIRE_MODELS();
    const auto bytes = ReadBytes(ModelFolder() / "pose_detection.bytes");
    // Catches a failed read, which ReadBytes returns as an empty vector, and makes sure the first
    // and last 1024 bytes used below exist and do not overlap.
    ASSERT_GT(bytes.size(), 100000u);
    std::string error;
    EXPECT_FALSE(ParseModel(std::span(bytes).first(bytes.size() / 2), "pose_detection.bytes", &error));
    EXPECT_NE(error.find("pose_detection.bytes: the file is damaged"), std::string::npos) << error;

    // Flips in the file's table areas (its first and last kilobytes): each
    // gives a load error or a sound model, and the reader reads nothing out
    // of range (the sanitizers watch).
    std::mt19937 rng(3);
    int refused = 0;
    for (int k = 0; k < 48; ++k) {
        auto damaged = bytes;
        std::size_t at = rng() % 1024;
        // Odd rounds mirror the position to the end of the file: 0 becomes the last byte and 1023
        // the byte at size - 1024. Even rounds stay in the first 1024 bytes.
        if (k % 2) at = bytes.size() - 1 - at;
        damaged[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        auto model = ParseModel(damaged, "pose_detection.bytes", &error);
        if (!model) {
            ++refused;
            EXPECT_EQ(error.rfind("pose_detection.bytes: ", 0), 0u) << error;
        }
    }
    EXPECT_GT(refused, 0);
}

}  // namespace
