/*
 * Turns the bytes of a .tflite file into a Model that owns its data, and checks that the graph can
 * be run in the order it is listed. LoadModel reads the file and hands it to ParseModel, which
 * runs the FlatBuffers verifier over the table views before Convert reads anything through them.
 * Convert copies constants out, folds the DENSIFY and DEQUANTIZE steps into float32 constants and
 * translates the remaining operators. ValidateModel then walks those operators once, derives each
 * output shape and fills in two operator fields. Inside the parser a fault travels as a thrown
 * LoadError; callers see a null pointer and a message.
 */
#include "platform/pose_detector/tflite/TfliteModel.h"

#include <flatbuffers/flatbuffers.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <numeric>

namespace platform::tflite {
namespace {

// ---------------------------------------------------------------------------
// Views of the published .tflite schema's tables, field by field (a field's
// vtable slot is 4 + 2 * its index). Every view has a Verify that checks the
// fields it reads, so nothing is read before the verifier has checked its
// offsets and lengths against the file.

struct LoadError {
    // Holds the cause without the model's name; ParseModel puts the name in front when it catches
    // the error.
    std::string cause;
};

// The first two 16-bit entries of a vtable hold sizes, hence the 4. Field 3, for example, sits at
// 4 + 2 * 3 = 10.
constexpr flatbuffers::voffset_t Slot(int index) { return static_cast<flatbuffers::voffset_t>(4 + 2 * index); }

template <class T>
using Vec = flatbuffers::Vector<T>;
template <class T>
using TableVec = flatbuffers::Vector<flatbuffers::Offset<T>>;

// The three index tables share one layout, a single vector in field 0, and differ only in element
// type. The table doesn't record that type, so the caller must pass the one named by the type
// field beside the reference; a wrong choice would misread the vector's length in bytes.
struct ValuesTable : flatbuffers::Table {  // Int32Vector, Uint16Vector, Uint8Vector
    template <class T>
    const Vec<T>* values() const { return GetPointer<const Vec<T>*>(Slot(0)); }
    template <class T>
    bool VerifyAs(flatbuffers::Verifier& v) const {
        return VerifyTableStart(v) && VerifyOffset(v, Slot(0)) && v.VerifyVector(values<T>()) && v.EndTable();
    }
};

enum SparseIndexType : std::uint8_t { kIndexNone = 0, kInt32Vector = 1, kUint16Vector = 2, kUint8Vector = 3 };

// A missing table passes here because dense dimensions carry none; IndexValues reports it if a
// compressed dimension turns out to need it. A table that is present under type 0 or an unknown
// type fails, since its element size can't be known.
bool VerifyIndexVector(flatbuffers::Verifier& v, std::uint8_t type, const ValuesTable* table) {
    if (!table) return true;
    switch (type) {
        case kInt32Vector: return table->VerifyAs<std::int32_t>(v);
        case kUint16Vector: return table->VerifyAs<std::uint16_t>(v);
        case kUint8Vector: return table->VerifyAs<std::uint8_t>(v);
        default: return false;
    }
}

// Densify reads format 0 as dense, where dense_size counts, and format 1 as compressed, where
// segments and indices count. In Verify each type field is checked before the table it describes,
// because that check reads the type to pick an element size.
struct DimensionMetadata : flatbuffers::Table {
    std::int8_t format() const { return GetField<std::int8_t>(Slot(0), 0); }
    std::int32_t dense_size() const { return GetField<std::int32_t>(Slot(1), 0); }
    std::uint8_t segments_type() const { return GetField<std::uint8_t>(Slot(2), 0); }
    const ValuesTable* segments() const { return GetPointer<const ValuesTable*>(Slot(3)); }
    std::uint8_t indices_type() const { return GetField<std::uint8_t>(Slot(4), 0); }
    const ValuesTable* indices() const { return GetPointer<const ValuesTable*>(Slot(5)); }
    bool Verify(flatbuffers::Verifier& v) const {
        return VerifyTableStart(v) && VerifyField<std::int8_t>(v, Slot(0), 1) && VerifyField<std::int32_t>(v, Slot(1), 4) &&
               VerifyField<std::uint8_t>(v, Slot(2), 1) && VerifyOffset(v, Slot(3)) &&
               VerifyIndexVector(v, segments_type(), segments()) && VerifyField<std::uint8_t>(v, Slot(4), 1) &&
               VerifyOffset(v, Slot(5)) && VerifyIndexVector(v, indices_type(), indices()) && v.EndTable();
    }
};

// For a list of tables, VerifyVector bounds the list of offsets itself and VerifyVectorOfTables
// then follows each offset into the element's own Verify. The order matters: the second call walks
// the list that the first has bounded.
struct SparsityParameters : flatbuffers::Table {
    const Vec<std::int32_t>* traversal_order() const { return GetPointer<const Vec<std::int32_t>*>(Slot(0)); }
    const Vec<std::int32_t>* block_map() const { return GetPointer<const Vec<std::int32_t>*>(Slot(1)); }
    const TableVec<DimensionMetadata>* dim_metadata() const { return GetPointer<const TableVec<DimensionMetadata>*>(Slot(2)); }
    bool Verify(flatbuffers::Verifier& v) const {
        return VerifyTableStart(v) && VerifyOffset(v, Slot(0)) && v.VerifyVector(traversal_order()) &&
               VerifyOffset(v, Slot(1)) && v.VerifyVector(block_map()) && VerifyOffset(v, Slot(2)) &&
               v.VerifyVector(dim_metadata()) && v.VerifyVectorOfTables(dim_metadata()) && v.EndTable();
    }
};

// Fields 4 and 5 have no accessor and so no check in Verify. Whoever adds an accessor for one must
// add its check too, or the field would be read unverified.
struct TensorTable : flatbuffers::Table {
    const Vec<std::int32_t>* shape() const { return GetPointer<const Vec<std::int32_t>*>(Slot(0)); }
    std::int8_t type() const { return GetField<std::int8_t>(Slot(1), 0); }
    std::uint32_t buffer() const { return GetField<std::uint32_t>(Slot(2), 0); }
    const flatbuffers::String* name() const { return GetPointer<const flatbuffers::String*>(Slot(3)); }
    const SparsityParameters* sparsity() const { return GetPointer<const SparsityParameters*>(Slot(6)); }
    bool Verify(flatbuffers::Verifier& v) const {
        return VerifyTableStart(v) && VerifyOffset(v, Slot(0)) && v.VerifyVector(shape()) &&
               VerifyField<std::int8_t>(v, Slot(1), 1) && VerifyField<std::uint32_t>(v, Slot(2), 4) &&
               VerifyOffset(v, Slot(3)) && v.VerifyString(name()) && VerifyOffset(v, Slot(6)) &&
               (!sparsity() || sparsity()->Verify(v)) && v.EndTable();
    }
};

// Every builtin options table the models use, read as a bag of scalar fields
// (at most eight, none of them offsets except the reshape's new shape, which
// we never need: the output tensor's shape says it).
struct OptionsTable : flatbuffers::Table {};

// One scalar field of an options table, checked to lie inside the file.
template <class T>
T BoundedOption(const OptionsTable* table, int index, T fallback, std::span<const std::uint8_t> file) {
    // FlatBuffers leaves out fields that hold their default, so a missing table or field is normal
    // and gives the fallback instead of an error.
    if (!table) return fallback;
    const auto at = table->GetOptionalFieldOffset(Slot(index));
    if (!at) return fallback;
    const auto* field = reinterpret_cast<const std::uint8_t*>(table) + at;
    // VerifyOptions checks only the table's start and vtable, so the field's place and the full
    // width being read are compared with the file's bounds here, before the copy.
    if (field < file.data() || field + sizeof(T) > file.data() + file.size()) throw LoadError{"an operator's options lie outside the file"};
    T value;
    std::memcpy(&value, field, sizeof(T));
    return value;
}

struct OperatorTable : flatbuffers::Table {
    std::uint32_t opcode_index() const { return GetField<std::uint32_t>(Slot(0), 0); }
    const Vec<std::int32_t>* inputs() const { return GetPointer<const Vec<std::int32_t>*>(Slot(1)); }
    const Vec<std::int32_t>* outputs() const { return GetPointer<const Vec<std::int32_t>*>(Slot(2)); }
    // The builtin operator code, not the type tag in field 3, decides how these fields are read.
    // Verify checks that tag, but nothing uses it.
    const OptionsTable* options() const { return GetPointer<const OptionsTable*>(Slot(4)); }
    bool Verify(flatbuffers::Verifier& v) const {
        return VerifyTableStart(v) && VerifyField<std::uint32_t>(v, Slot(0), 4) && VerifyOffset(v, Slot(1)) &&
               v.VerifyVector(inputs()) && VerifyOffset(v, Slot(2)) && v.VerifyVector(outputs()) &&
               VerifyField<std::uint8_t>(v, Slot(3), 1) && VerifyOffset(v, Slot(4)) && VerifyOptions(v) && v.EndTable();
    }
    bool VerifyOptions(flatbuffers::Verifier& v) const {
        const OptionsTable* o = options();
        if (!o) return true;
        // The scalar fields are read through BoundedOption, which checks
        // each against the file at the size it reads.
        return o->VerifyTableStart(v) && v.EndTable();
    }
};

// The operator code can be stored in an 8-bit field or a 32-bit one, and Code combines the two.
struct OperatorCodeTable : flatbuffers::Table {
    std::int8_t deprecated_builtin_code() const { return GetField<std::int8_t>(Slot(0), 0); }
    std::int32_t builtin_code() const { return GetField<std::int32_t>(Slot(3), 0); }
    bool Verify(flatbuffers::Verifier& v) const {
        return VerifyTableStart(v) && VerifyField<std::int8_t>(v, Slot(0), 1) && VerifyOffset(v, Slot(1)) &&
               v.VerifyString(GetPointer<const flatbuffers::String*>(Slot(1))) && VerifyField<std::int32_t>(v, Slot(2), 4) &&
               VerifyField<std::int32_t>(v, Slot(3), 4) && v.EndTable();
    }
    // A file may fill only the older 8-bit field, leaving the other at its default of 0, so the
    // larger value is the real code. With 3 in the old field and nothing in the new one, the
    // result is 3.
    int Code() const { return std::max<int>(deprecated_builtin_code(), builtin_code()); }
};

// Verifying this table checks the whole graph, since the tensor and operator lists recurse into
// their elements. Any of the four lists may still be absent afterwards; Convert tests for that.
struct SubGraphTable : flatbuffers::Table {
    const TableVec<TensorTable>* tensors() const { return GetPointer<const TableVec<TensorTable>*>(Slot(0)); }
    const Vec<std::int32_t>* inputs() const { return GetPointer<const Vec<std::int32_t>*>(Slot(1)); }
    const Vec<std::int32_t>* outputs() const { return GetPointer<const Vec<std::int32_t>*>(Slot(2)); }
    const TableVec<OperatorTable>* operators() const { return GetPointer<const TableVec<OperatorTable>*>(Slot(3)); }
    bool Verify(flatbuffers::Verifier& v) const {
        return VerifyTableStart(v) && VerifyOffset(v, Slot(0)) && v.VerifyVector(tensors()) &&
               v.VerifyVectorOfTables(tensors()) && VerifyOffset(v, Slot(1)) && v.VerifyVector(inputs()) &&
               VerifyOffset(v, Slot(2)) && v.VerifyVector(outputs()) && VerifyOffset(v, Slot(3)) &&
               v.VerifyVector(operators()) && v.VerifyVectorOfTables(operators()) && v.EndTable();
    }
};

// Constant bytes sit either in the data vector inside the FlatBuffer or at offset and size
// elsewhere in the file. Verify covers the vector but only the two numbers of the second form;
// BufferBytes checks the range they describe.
struct BufferTable : flatbuffers::Table {
    const Vec<std::uint8_t>* data() const { return GetPointer<const Vec<std::uint8_t>*>(Slot(0)); }
    std::uint64_t offset() const { return GetField<std::uint64_t>(Slot(1), 0); }
    std::uint64_t size() const { return GetField<std::uint64_t>(Slot(2), 0); }
    bool Verify(flatbuffers::Verifier& v) const {
        return VerifyTableStart(v) && VerifyOffset(v, Slot(0)) && v.VerifyVector(data()) &&
               VerifyField<std::uint64_t>(v, Slot(1), 8) && VerifyField<std::uint64_t>(v, Slot(2), 8) && v.EndTable();
    }
};

// The root of the tree: verifying it recurses through operator codes, subgraphs and buffers, so
// one VerifyBuffer call covers all the views. Field 0 is checked but its value isn't read.
struct ModelTable : flatbuffers::Table {
    const TableVec<OperatorCodeTable>* operator_codes() const { return GetPointer<const TableVec<OperatorCodeTable>*>(Slot(1)); }
    const TableVec<SubGraphTable>* subgraphs() const { return GetPointer<const TableVec<SubGraphTable>*>(Slot(2)); }
    const TableVec<BufferTable>* buffers() const { return GetPointer<const TableVec<BufferTable>*>(Slot(4)); }
    bool Verify(flatbuffers::Verifier& v) const {
        return VerifyTableStart(v) && VerifyField<std::uint32_t>(v, Slot(0), 4) && VerifyOffset(v, Slot(1)) &&
               v.VerifyVector(operator_codes()) && v.VerifyVectorOfTables(operator_codes()) && VerifyOffset(v, Slot(2)) &&
               v.VerifyVector(subgraphs()) && v.VerifyVectorOfTables(subgraphs()) && VerifyOffset(v, Slot(4)) &&
               v.VerifyVector(buffers()) && v.VerifyVectorOfTables(buffers()) && v.EndTable();
    }
};

// Builtin operator codes and tensor types of the schema.
enum BuiltinCode {
    // The values are those stored in the file, so they must not be renumbered. An operator added
    // here also needs a case in Convert's switch and a shape rule in ValidateModel.
    kAdd = 0, kConcatenation = 2, kConv2D = 3, kDepthwiseConv2D = 4, kDepthToSpace = 5, kDequantize = 6,
    kLogistic = 14, kMaxPool2D = 17, kReshape = 22, kResizeBilinear = 23, kPad = 34, kDensify = 124,
};
enum FileType { kFloat32 = 0, kFloat16 = 1, kInt32 = 2 };

// 2^28 elements, which is 1 GiB as float32. The cap also keeps the running product of dimensions
// from overflowing.
constexpr std::size_t kMaxElements = std::size_t{1} << 28;

std::string ShapeText(const std::vector<int>& shape) {
    std::string s = "[";
    for (std::size_t i = 0; i < shape.size(); ++i) s += (i ? "," : "") + std::to_string(shape[i]);
    return s + "]";
}

// The constant bytes of a buffer, wherever the file keeps them.
std::span<const std::uint8_t> BufferBytes(const BufferTable* buffer, std::span<const std::uint8_t> file) {
    if (!buffer) return {};
    // Offsets 0 and 1 don't count as a place in the file; with them the data vector is used
    // instead.
    if (buffer->offset() > 1) {
        const std::uint64_t off = buffer->offset(), size = buffer->size();
        // The size is compared with what remains after the offset. Adding offset and size first
        // could wrap around for huge 64-bit values and pass the test.
        if (off > file.size() || size > file.size() - off) throw LoadError{"a constant buffer lies outside the file"};
        return file.subspan(static_cast<std::size_t>(off), static_cast<std::size_t>(size));
    }
    if (!buffer->data()) return {};
    // Both forms return a view into the file's memory, so the span is valid only while those bytes
    // live. Convert copies what it keeps.
    return {buffer->data()->data(), buffer->data()->size()};
}

// Copies through memcpy because the bytes may sit at any alignment. The index counts elements, not
// bytes, and the caller must keep it in range.
template <class T>
T ReadAt(std::span<const std::uint8_t> bytes, std::size_t index) {
    T value;
    std::memcpy(&value, bytes.data() + index * sizeof(T), sizeof(T));
    return value;
}

// Reads one of the three index vector kinds as plain integers.
std::vector<std::int64_t> IndexValues(std::uint8_t type, const ValuesTable* table) {
    std::vector<std::int64_t> out;
    if (!table) throw LoadError{"a sparse dimension has no index vector"};
    // Widens whichever element type the vector has to int64, so that Densify can compare all of
    // them, including negative values from a damaged int32 vector, in one signed type.
    auto copy = [&](auto* vec) {
        if (!vec) throw LoadError{"a sparse dimension has no index values"};
        out.assign(vec->begin(), vec->end());
    };
    switch (type) {
        case kInt32Vector: copy(table->values<std::int32_t>()); break;
        case kUint16Vector: copy(table->values<std::uint16_t>()); break;
        case kUint8Vector: copy(table->values<std::uint8_t>()); break;
        default: throw LoadError{"a sparse dimension has an unknown index type"};
    }
    return out;
}

// Expands a sparse float16 constant: the leading dimensions dense, the last
// one compressed row by row (CSR), no blocks. Returns the dense halves.
std::vector<std::uint16_t> Densify(const TensorTable* t, const std::vector<int>& shape, std::span<const std::uint8_t> values) {
    const SparsityParameters* sp = t->sparsity();
    const std::size_t rank = shape.size();
    if (rank == 0) throw LoadError{"a sparse tensor has no shape"};
    if (sp->block_map() && sp->block_map()->size() != 0) throw LoadError{"sparse tensors with blocks are not supported"};
    if (!sp->traversal_order() || sp->traversal_order()->size() != rank) throw LoadError{"a sparse tensor's traversal order does not fit its shape"};
    // The traversal order must be 0, 1, 2 and so on. Any other order would store the values in a
    // different sequence, and the row and column arithmetic below would put them in the wrong
    // places.
    for (std::size_t i = 0; i < rank; ++i)
        if (sp->traversal_order()->Get(static_cast<flatbuffers::uoffset_t>(i)) != static_cast<int>(i))
            throw LoadError{"sparse tensors in a reordered traversal are not supported"};
    if (!sp->dim_metadata() || sp->dim_metadata()->size() != rank) throw LoadError{"a sparse tensor's dimensions do not fit its shape"};
    // All leading dimensions are flattened into rows. A shape of [2,3,4] gives 2 * 3 = 6 rows of 4
    // columns. Convert has already capped the product of the whole shape, so this one can't
    // overflow.
    std::size_t rows = 1;
    for (std::size_t d = 0; d + 1 < rank; ++d) {
        const DimensionMetadata* m = sp->dim_metadata()->Get(static_cast<flatbuffers::uoffset_t>(d));
        if (m->format() != 0 || m->dense_size() != shape[d]) throw LoadError{"only the last dimension of a sparse tensor may be compressed"};
        rows *= static_cast<std::size_t>(shape[d]);
    }
    const DimensionMetadata* last = sp->dim_metadata()->Get(static_cast<flatbuffers::uoffset_t>(rank - 1));
    if (last->format() != 1) throw LoadError{"the last dimension of a sparse tensor is not compressed"};
    const auto segments = IndexValues(last->segments_type(), last->segments());
    const auto indices = IndexValues(last->indices_type(), last->indices());
    const std::size_t cols = static_cast<std::size_t>(shape[rank - 1]);
    const std::size_t nonZero = values.size() / 2;
    // Segments hold one start per row plus a final end, hence rows + 1 entries. Testing the length
    // first means front() and back() are never called on an empty vector. The last entry, the
    // number of indices and the number of 2-byte values must all agree.
    if (segments.size() != rows + 1 || segments.front() != 0 || static_cast<std::size_t>(segments.back()) != indices.size() ||
        indices.size() != nonZero || values.size() % 2 != 0)
        throw LoadError{"a sparse tensor's segments do not fit its values"};
    // Zero bits are a half's +0.0, so positions that no index names need no further work.
    std::vector<std::uint16_t> dense(rows * cols, 0);
    for (std::size_t r = 0; r < rows; ++r) {
        // Row r owns entries begin up to but not including end. With segments [0,2,2,3], row 0 has
        // entries 0 and 1, row 1 has none and row 2 has entry 2.
        const auto begin = segments[r], end = segments[r + 1];
        // The first segment is 0 and each begin is the previous end, so these two tests keep k
        // non-negative and below the number of both indices and values.
        if (begin > end || end > static_cast<std::int64_t>(nonZero)) throw LoadError{"a sparse tensor's segments are out of order"};
        for (auto k = begin; k < end; ++k) {
            const auto c = indices[static_cast<std::size_t>(k)];
            if (c < 0 || static_cast<std::size_t>(c) >= cols) throw LoadError{"a sparse tensor's index is out of range"};
            // If a row names the same column twice, the later entry overwrites the earlier one.
            dense[r * cols + static_cast<std::size_t>(c)] = ReadAt<std::uint16_t>(values, static_cast<std::size_t>(k));
        }
    }
    return dense;
}

// A code outside these four stops the load, so an activation the runner has no name for is never
// silently dropped.
Activation ToActivation(std::int8_t code) {
    switch (code) {
        case 0: return Activation::None;
        case 1: return Activation::Relu;
        case 2: return Activation::ReluN1To1;
        case 3: return Activation::Relu6;
        default: throw LoadError{"unsupported fused activation " + std::to_string(code)};
    }
}

Padding ToPadding(std::int8_t code) {
    if (code == 0) return Padding::Same;
    if (code == 1) return Padding::Valid;
    throw LoadError{"unknown padding " + std::to_string(code)};
}

// Expects bytes that have passed the verifier, and throws LoadError on anything it can't
// represent. Tensors are read before operators because DENSIFY and DEQUANTIZE need the constants'
// halves. The finished model holds copies only, so the file's memory may be freed afterwards.
std::shared_ptr<const Model> Convert(std::span<const std::uint8_t> file, const std::string& name) {
    const auto* root = flatbuffers::GetRoot<ModelTable>(file.data());
    if (!root->subgraphs() || root->subgraphs()->size() != 1) throw LoadError{"the file must hold exactly one graph"};
    if (!root->operator_codes() || !root->buffers()) throw LoadError{"the file has no operator codes or buffers"};
    const SubGraphTable* graph = root->subgraphs()->Get(0);
    if (!graph->tensors() || !graph->operators() || !graph->inputs() || !graph->outputs()) throw LoadError{"the graph is incomplete"};

    auto model = std::make_shared<Model>();
    model->name = name;
    const std::size_t tensorCount = graph->tensors()->size();
    // An index of -1 stands for an omitted operator input, such as a convolution without bias. It
    // is let through only where the caller allows it; graph inputs, graph outputs and operator
    // outputs must name a real tensor.
    auto checkIndex = [&](std::int64_t i, bool optional) -> int {
        if (optional && i == -1) return -1;
        if (i < 0 || static_cast<std::size_t>(i) >= tensorCount) throw LoadError{"tensor index " + std::to_string(i) + " is out of range"};
        return static_cast<int>(i);
    };

    // Float16 constants wait here until their DEQUANTIZE makes them float32.
    std::map<int, std::vector<std::uint16_t>> halves;
    // Remembers which constants were sparse, so that DENSIFY accepts only those; only the presence
    // of the key is used.
    std::map<int, const TensorTable*> sparse;
    std::vector<int> halfTensors;  // float16 tensors without values
    // Sized once, before the loop, so each tensor keeps its index from the file and the indices in
    // operators need no translation.
    model->tensors.resize(tensorCount);
    for (std::size_t i = 0; i < tensorCount; ++i) {
        const TensorTable* t = graph->tensors()->Get(static_cast<flatbuffers::uoffset_t>(i));
        Tensor& out = model->tensors[i];
        out.name = t->name() ? t->name()->str() : "tensor " + std::to_string(i);
        // A tensor without a shape is a scalar with one element.
        std::size_t count = 1;
        if (t->shape()) {
            for (auto d : *t->shape()) {
                // Zero and negative sizes are refused, so a dimension left open as -1 doesn't
                // load.
                if (d <= 0 || d > (1 << 20)) throw LoadError{"tensor " + out.name + " has a bad dimension " + std::to_string(d)};
                out.shape.push_back(d);
                count *= static_cast<std::size_t>(d);
                // Tested after every factor: count was at most 2^28 before it and the dimension is
                // at most 2^20, so the product stays within 2^48 and can't wrap in 64 bits.
                if (count > kMaxElements) throw LoadError{"tensor " + out.name + " is too large"};
            }
        }
        const auto bufferIndex = t->buffer();
        if (bufferIndex >= root->buffers()->size()) throw LoadError{"tensor " + out.name + " names a missing buffer"};
        const auto bytes = BufferBytes(root->buffers()->Get(bufferIndex), file);
        const int type = t->type();
        if (type != kFloat32 && type != kFloat16 && type != kInt32)
            throw LoadError{"tensor " + out.name + " has an unsupported type " + std::to_string(type)};
        out.isInt = type == kInt32;
        // No bytes means the values come later, from the caller for a graph input or from an
        // operator.
        if (bytes.empty()) {
            if (t->sparsity()) throw LoadError{"sparse tensor " + out.name + " has no values"};
            if (type == kFloat16) halfTensors.push_back(static_cast<int>(i));  // a DENSIFY output, or a fault
            continue;  // filled while the graph runs
        }
        // Handled before the byte count check below, since a sparse constant stores only its
        // non-zero values and its size doesn't follow from the shape.
        if (t->sparsity()) {
            if (type != kFloat16) throw LoadError{"sparse tensor " + out.name + " is not float16"};
            sparse[static_cast<int>(i)] = t;
            halves[static_cast<int>(i)] = Densify(t, out.shape, bytes);
            continue;
        }
        const std::size_t elementSize = type == kFloat16 ? 2 : 4;
        if (bytes.size() != count * elementSize)
            throw LoadError{"tensor " + out.name + " holds " + std::to_string(bytes.size()) + " bytes for shape " + ShapeText(out.shape)};
        // The tensor isn't marked constant here: its data stays empty, and only a DEQUANTIZE turns
        // the halves into a usable float32 tensor.
        if (type == kFloat16) {
            auto& h = halves[static_cast<int>(i)];
            h.resize(count);
            for (std::size_t k = 0; k < count; ++k) h[k] = ReadAt<std::uint16_t>(bytes, k);
            continue;
        }
        out.constant = true;
        // Integer constants go to their own vector; ValidateModel reads paddings and resize sizes
        // from it.
        if (out.isInt) {
            out.intData.resize(count);
            for (std::size_t k = 0; k < count; ++k) out.intData[k] = ReadAt<std::int32_t>(bytes, k);
        } else {
            out.data.resize(count);
            for (std::size_t k = 0; k < count; ++k) out.data[k] = ReadAt<float>(bytes, k);
            for (float v : out.data)
                if (!std::isfinite(v)) throw LoadError{"tensor " + out.name + " holds a value that is not finite"};
        }
    }

    for (auto i : *graph->inputs()) model->inputs.push_back(checkIndex(i, false));
    for (auto i : *graph->outputs()) model->outputs.push_back(checkIndex(i, false));

    for (flatbuffers::uoffset_t k = 0; k < graph->operators()->size(); ++k) {
        const OperatorTable* op = graph->operators()->Get(k);
        if (op->opcode_index() >= root->operator_codes()->size()) throw LoadError{"operator " + std::to_string(k) + " names a missing code"};
        const int code = root->operator_codes()->Get(op->opcode_index())->Code();
        std::vector<int> in, out;
        if (op->inputs())
            for (auto i : *op->inputs()) in.push_back(checkIndex(i, true));
        if (op->outputs())
            for (auto i : *op->outputs()) out.push_back(checkIndex(i, false));
        const std::string where = "operator " + std::to_string(k);
        if (out.size() != 1) throw LoadError{where + " must have one output"};
        // Input 0 can't be an omitted one, which makes in[0] a valid index for the lookups in both
        // folding branches below.
        if (in.empty() || in[0] < 0) throw LoadError{where + " has no input"};

        // DENSIFY and DEQUANTIZE are carried out here and never added to model->operators, so the
        // runner doesn't meet them. They work in file order: a DENSIFY must come before the
        // DEQUANTIZE that uses its output.
        if (code == kDensify) {
            // Already expanded when the sparse constant was read: the output
            // takes its halves.
            auto it = halves.find(in[0]);
            if (!sparse.count(in[0]) || it == halves.end()) throw LoadError{where + " (DENSIFY) has no sparse constant input"};
            if (model->tensors[static_cast<std::size_t>(out[0])].shape != model->tensors[static_cast<std::size_t>(in[0])].shape)
                throw LoadError{where + " (DENSIFY) changes the shape"};
            // Copied, not moved, because several operators may read the same constant. Inserting
            // into a std::map leaves the iterator valid.
            halves[out[0]] = it->second;
            continue;
        }
        if (code == kDequantize) {
            auto it = halves.find(in[0]);
            if (it == halves.end() || it->second.empty()) throw LoadError{where + " (DEQUANTIZE) has no float16 constant input"};
            Tensor& t = model->tensors[static_cast<std::size_t>(out[0])];
            if (t.isInt) throw LoadError{where + " (DEQUANTIZE) has an integer output"};
            // Equal shapes guarantee that the number of halves matches the output's element count.
            if (t.shape != model->tensors[static_cast<std::size_t>(in[0])].shape) throw LoadError{where + " (DEQUANTIZE) changes the shape"};
            // From here on the output counts as a constant, so it can serve as a filter or bias,
            // and ValidateModel refuses an operator that tries to write it.
            t.constant = true;
            t.data.resize(it->second.size());
            for (std::size_t e = 0; e < t.data.size(); ++e) t.data[e] = HalfToFloat(it->second[e]);
            for (float v : t.data)
                if (!std::isfinite(v)) throw LoadError{"tensor " + t.name + " holds a value that is not finite"};
            continue;
        }

        Operator o;
        o.inputs = in;
        o.outputs = out;
        const OptionsTable* opt = op->options();
        // The index is the field's position in this operator's own options table and differs
        // between operators: the activation is field 3 for a convolution, 4 for a depthwise one
        // and 5 for pooling.
        auto get8 = [&](int i, std::int8_t d) { return BoundedOption<std::int8_t>(opt, i, d, file); };
        auto get32 = [&](int i, std::int32_t d) { return BoundedOption<std::int32_t>(opt, i, d, file); };
        switch (code) {
            case kConv2D:
                o.type = OpType::Conv2D;
                o.padding = ToPadding(get8(0, 0));
                o.strideW = get32(1, 1);
                o.strideH = get32(2, 1);
                o.activation = ToActivation(get8(3, 0));
                o.dilationW = get32(4, 1);
                o.dilationH = get32(5, 1);
                break;
            case kDepthwiseConv2D:
                o.type = OpType::DepthwiseConv2D;
                o.padding = ToPadding(get8(0, 0));
                o.strideW = get32(1, 1);
                o.strideH = get32(2, 1);
                // The fallback 0 means not given; ValidateModel then derives the multiplier from
                // the filter's shape.
                o.depthMultiplier = get32(3, 0);
                o.activation = ToActivation(get8(4, 0));
                o.dilationW = get32(5, 1);
                o.dilationH = get32(6, 1);
                break;
            case kMaxPool2D:
                o.type = OpType::MaxPool2D;
                o.padding = ToPadding(get8(0, 0));
                o.strideW = get32(1, 1);
                o.strideH = get32(2, 1);
                o.filterW = get32(3, 1);
                o.filterH = get32(4, 1);
                o.activation = ToActivation(get8(5, 0));
                break;
            case kConcatenation:
                o.type = OpType::Concatenation;
                o.axis = get32(0, 0);
                o.activation = ToActivation(get8(1, 0));
                break;
            case kAdd:
                o.type = OpType::Add;
                o.activation = ToActivation(get8(0, 0));
                break;
            case kResizeBilinear:
                // Only the two flags come from the options. The target height and width are a
                // constant second input, which ValidateModel reads.
                o.type = OpType::ResizeBilinear;
                o.alignCorners = get8(2, 0) != 0;
                o.halfPixelCenters = get8(3, 0) != 0;
                break;
            case kDepthToSpace:
                o.type = OpType::DepthToSpace;
                o.blockSize = get32(0, 0);
                break;
            // Reshape, logistic and pad take nothing from the options: the output's shape, the
            // input alone and a constant second input tell the rest.
            case kReshape: o.type = OpType::Reshape; break;
            case kLogistic: o.type = OpType::Logistic; break;
            case kPad: o.type = OpType::Pad; break;
            default: throw LoadError{where + " has the unsupported builtin operator " + std::to_string(code)};
        }
        model->operators.push_back(std::move(o));
    }
    // Float16 tensors that never received values get an empty entry, so the loop below examines
    // them as well. DENSIFY outputs already have their halves and keep them.
    for (int index : halfTensors)
        if (!halves.count(index)) halves[index] = {};
    for (auto& [index, unused] : halves) {
        (void)unused;
        // A float16 tensor has no float32 data of its own, so any use of it by a remaining
        // operator or as a graph input or output is refused. Reading outputs[0] is fine because
        // every operator was required to have exactly one output.
        bool used = std::find(model->inputs.begin(), model->inputs.end(), index) != model->inputs.end() ||
                    std::find(model->outputs.begin(), model->outputs.end(), index) != model->outputs.end();
        for (auto& o : model->operators)
            used = used || std::find(o.inputs.begin(), o.inputs.end(), index) != o.inputs.end() || o.outputs[0] == index;
        if (used && !model->tensors[static_cast<std::size_t>(index)].constant)
            throw LoadError{"float16 tensor " + model->tensors[static_cast<std::size_t>(index)].name + " is used without DEQUANTIZE"};
    }
    // Has to run while the model is still mutable, since validation also completes some operator
    // fields.
    if (auto why = ValidateModel(*model); !why.empty()) throw LoadError{why};
    return model;
}

// ---------------------------------------------------------------------------
// Shape checks, one rule per operator.

int OutSize(int in, int kernel, int stride, int dilation, Padding padding) {
    // A dilated kernel spans more input than it has weights: kernel 3 with dilation 2 covers (3 -
    // 1) * 2 + 1 = 5 positions.
    const int effective = (kernel - 1) * dilation + 1;
    // Same padding depends on the stride alone, rounded up: 5 inputs with stride 2 give 3 outputs.
    if (padding == Padding::Same) return (in + stride - 1) / stride;
    // Valid padding counts the windows that fit whole: 7 inputs, a span of 5 and stride 2 give (7
    // - 5) / 2 + 1 = 2. Zero means not even one fits, which the caller reports as an error.
    return in < effective ? 0 : (in - effective) / stride + 1;
}

// Aligns the shapes at their last dimension by putting ones in front of the shorter, then lets a 1
// stretch to the other's size. [1,8,8,16] with [16] becomes [1,8,8,16]; [8] with [4] doesn't fit
// and gives an empty vector, which the caller takes as failure.
std::vector<int> Broadcast(std::vector<int> a, std::vector<int> b) {
    while (a.size() < b.size()) a.insert(a.begin(), 1);
    while (b.size() < a.size()) b.insert(b.begin(), 1);
    std::vector<int> out(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && a[i] != 1 && b[i] != 1) return {};
        out[i] = std::max(a[i], b[i]);
    }
    return out;
}

}  // namespace

const char* OpName(OpType type) {
    switch (type) {
        case OpType::Conv2D: return "CONV_2D";
        case OpType::DepthwiseConv2D: return "DEPTHWISE_CONV_2D";
        case OpType::Add: return "ADD";
        case OpType::MaxPool2D: return "MAX_POOL_2D";
        case OpType::Pad: return "PAD";
        case OpType::ResizeBilinear: return "RESIZE_BILINEAR";
        case OpType::Reshape: return "RESHAPE";
        case OpType::Logistic: return "LOGISTIC";
        case OpType::Concatenation: return "CONCATENATION";
        case OpType::DepthToSpace: return "DEPTH_TO_SPACE";
    }
    return "?";
}

// An empty shape gives 1, the element count of a scalar.
std::size_t Tensor::ElementCount() const {
    std::size_t n = 1;
    for (int d : shape) n *= static_cast<std::size_t>(d);
    return n;
}

// Searches in order, so the first of several tensors with the same name wins. Returns -1 if there
// is none.
int Model::FindTensor(const std::string& tensorName) const {
    for (std::size_t i = 0; i < tensors.size(); ++i)
        if (tensors[i].name == tensorName) return static_cast<int>(i);
    return -1;
}

// An estimate that needs a validated model, because it indexes filters and outputs without checks.
// Bias and activation aren't counted, and double avoids overflow in the sum.
double Model::Flops() const {
    double flops = 0;
    for (const auto& op : operators) {
        const auto& out = tensors[static_cast<std::size_t>(op.outputs[0])];
        const double outCount = static_cast<double>(out.ElementCount());
        if (op.type == OpType::Conv2D) {
            const auto& f = tensors[static_cast<std::size_t>(op.inputs[1])].shape;
            // Each output value takes one multiplication and one addition per filter weight, over
            // height, width and input depth. 1024 output values with a 3x3 filter of depth 4 cost
            // 2 * 1024 * 36 = 73728.
            flops += 2.0 * outCount * f[1] * f[2] * f[3];
        } else if (op.type == OpType::DepthwiseConv2D) {
            const auto& f = tensors[static_cast<std::size_t>(op.inputs[1])].shape;
            // A depthwise output channel reads a single input channel, so the filter's depth is
            // left out of the product.
            flops += 2.0 * outCount * f[1] * f[2];
        } else {
            // Every other operator counts as one operation per output element, whatever it really
            // does.
            flops += outCount;
        }
    }
    return flops;
}

// Returns an empty string if the model can be run, otherwise the first fault found. It isn't
// read-only: it stores the depth multiplier and a non-negative concatenation axis in the
// operators, and after a failure some of these may already have been changed.
std::string ValidateModel(Model& model) {
    const auto n = model.tensors.size();
    // Marks tensors whose values exist at the current point of the walk: constants and graph
    // inputs from the start, then each operator's output in turn.
    std::vector<bool> ready(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        const Tensor& t = model.tensors[i];
        if (t.constant) {
            // Later rules index constant data by shape without further length checks, so a
            // constant must fill its shape exactly.
            const std::size_t have = t.isInt ? t.intData.size() : t.data.size();
            if (have != t.ElementCount()) return "constant " + t.name + " does not fill its shape " + ShapeText(t.shape);
            ready[i] = true;
        }
    }
    for (int i : model.inputs) {
        if (i < 0 || static_cast<std::size_t>(i) >= n) return "an input index is out of range";
        const Tensor& t = model.tensors[static_cast<std::size_t>(i)];
        if (t.constant || t.isInt) return "input " + t.name + " is not a float32 tensor";
        ready[static_cast<std::size_t>(i)] = true;
    }
    for (std::size_t k = 0; k < model.operators.size(); ++k) {
        Operator& op = model.operators[k];
        const std::string where = "operator " + std::to_string(k) + " (" + OpName(op.type) + ")";
        for (int i : op.inputs) {
            if (i == -1) continue;
            if (i < -1 || static_cast<std::size_t>(i) >= n) return where + ": input index out of range";
            // Requires the operators to be listed in dependency order, so a runner can go straight
            // through the list without sorting it.
            if (!ready[static_cast<std::size_t>(i)]) return where + ": input " + model.tensors[static_cast<std::size_t>(i)].name + " is not computed before it is used";
        }
        if (op.outputs.size() != 1 || op.outputs[0] < 0 || static_cast<std::size_t>(op.outputs[0]) >= n) return where + ": bad output";
        Tensor& out = model.tensors[static_cast<std::size_t>(op.outputs[0])];
        // Constants and graph inputs are ready from the start, so this also catches an operator
        // that would overwrite one of them.
        if (ready[static_cast<std::size_t>(op.outputs[0])]) return where + ": output " + out.name + " is written twice";
        if (out.isInt) return where + ": output " + out.name + " is not float32";
        // Gives null both for a slot past the end of the inputs and for an omitted one, so the
        // rules below treat the two alike.
        auto tensor = [&](std::size_t slot) -> const Tensor* {
            if (slot >= op.inputs.size() || op.inputs[slot] < 0) return nullptr;
            return &model.tensors[static_cast<std::size_t>(op.inputs[slot])];
        };
        const Tensor* in = tensor(0);
        if (!in) return where + ": no input";
        // Concatenation tests every input, the first included, in its own loop.
        const bool needsFloat = op.type != OpType::Concatenation;
        if (needsFloat && in->isInt) return where + ": integer input";
        std::vector<int> expect;
        // Shared by convolutions and pooling. It returns an error text or, on success, leaves the
        // output shape in `expect`. Tensors are laid out as batch, height, width, channels, so
        // dimensions 1 and 2 are the ones the window moves over.
        auto spatial = [&](int kh, int kw, int channels) -> std::string {
            if (in->shape.size() != 4) return where + ": input is not 4-D";
            if (op.strideH < 1 || op.strideW < 1 || op.dilationH < 1 || op.dilationW < 1 || op.strideH > 64 || op.strideW > 64 ||
                op.dilationH > 64 || op.dilationW > 64)
                return where + ": bad stride or dilation";
            const int oh = OutSize(in->shape[1], kh, op.strideH, op.dilationH, op.padding);
            const int ow = OutSize(in->shape[2], kw, op.strideW, op.dilationW, op.padding);
            if (oh <= 0 || ow <= 0) return where + ": the window is larger than the input";
            expect = {in->shape[0], oh, ow, channels};
            return {};
        };
        switch (op.type) {
            case OpType::Conv2D:
            case OpType::DepthwiseConv2D: {
                const Tensor* filter = tensor(1);
                const Tensor* bias = tensor(2);
                if (!filter || !filter->constant || filter->isInt || filter->shape.size() != 4) return where + ": the filter is not a 4-D float constant";
                if (op.inputs.size() > 3) return where + ": too many inputs";
                if (in->shape.size() != 4) return where + ": input is not 4-D";
                const int channels = in->shape[3];
                int outChannels = filter->shape[0];
                if (op.type == OpType::Conv2D) {
                    // A convolution filter is laid out as output channels, height, width, input
                    // channels, so its last dimension must equal the input's channel count.
                    if (filter->shape[3] != channels) return where + ": the filter's depth " + std::to_string(filter->shape[3]) + " does not match the input's " + std::to_string(channels);
                } else {
                    // A depthwise filter has 1 in front and all output channels last. These must
                    // be a whole multiple of the input's: 16 filter channels over 8 input channels
                    // give a multiplier of 2.
                    if (filter->shape[0] != 1 || filter->shape[3] % channels != 0) return where + ": the depthwise filter does not fit the input";
                    const int m = filter->shape[3] / channels;
                    if (op.depthMultiplier != 0 && op.depthMultiplier != m) return where + ": the depth multiplier does not fit the filter";
                    // Stored even if the file gave none, so whoever runs the operator finds the
                    // real multiplier.
                    op.depthMultiplier = m;
                    outChannels = filter->shape[3];
                }
                // The bias may be missing, but one that is present needs exactly one float per
                // output channel.
                if (bias && (!bias->constant || bias->isInt || bias->ElementCount() != static_cast<std::size_t>(outChannels) || bias->shape.size() != 1))
                    return where + ": the bias does not fit the filter";
                if (auto e = spatial(filter->shape[1], filter->shape[2], outChannels); !e.empty()) return e;
                break;
            }
            case OpType::MaxPool2D:
                if (op.filterH < 1 || op.filterW < 1 || op.filterH > 64 || op.filterW > 64) return where + ": bad pooling window";
                // The 0 for an input that isn't 4-D only avoids reading a missing dimension;
                // `spatial` then refuses that input.
                if (auto e = spatial(op.filterH, op.filterW, in->shape.size() == 4 ? in->shape[3] : 0); !e.empty()) return e;
                break;
            case OpType::Add: {
                const Tensor* b = tensor(1);
                if (!b || b->isInt || op.inputs.size() != 2) return where + ": needs two float inputs";
                if (in->shape.size() > 4 || b->shape.size() > 4) return where + ": more than four dimensions";
                expect = Broadcast(in->shape, b->shape);
                if (expect.empty()) return where + ": the inputs' shapes " + ShapeText(in->shape) + " and " + ShapeText(b->shape) + " do not broadcast";
                break;
            }
            case OpType::Pad: {
                const Tensor* p = tensor(1);
                // Comparing the whole shape with [rank,2] ensures that the reads at 2 * d and 2 *
                // d + 1 stay inside the constant.
                if (!p || !p->constant || !p->isInt || p->shape != std::vector<int>{static_cast<int>(in->shape.size()), 2})
                    return where + ": the paddings are not an integer constant of shape [rank,2]";
                if (in->shape.size() > 4) return where + ": more than four dimensions";
                expect = in->shape;
                for (std::size_t d = 0; d < expect.size(); ++d) {
                    // The pairs are the amounts before and after each dimension. [1,64,64,16] with
                    // paddings 0,0, 0,1, 0,1, 0,0 becomes [1,65,65,16].
                    const auto before = p->intData[2 * d], after = p->intData[2 * d + 1];
                    if (before < 0 || after < 0 || before > 4096 || after > 4096) return where + ": bad padding";
                    expect[d] += before + after;
                }
                break;
            }
            case OpType::ResizeBilinear: {
                const Tensor* s = tensor(1);
                if (!s || !s->constant || !s->isInt || s->ElementCount() != 2) return where + ": the size is not a constant pair";
                if (in->shape.size() != 4) return where + ": input is not 4-D";
                if (s->intData[0] <= 0 || s->intData[1] <= 0 || s->intData[0] > 4096 || s->intData[1] > 4096) return where + ": bad size";
                if (op.alignCorners && op.halfPixelCenters) return where + ": align corners and half-pixel centres together";
                // The constant pair is height first, then width; batch and channels pass through
                // unchanged.
                expect = {in->shape[0], s->intData[0], s->intData[1], in->shape[3]};
                break;
            }
            case OpType::Reshape:
                // Only the element count must agree. The declared output shape is taken as the
                // target, so the comparison after the switch can't fail for a reshape, and its
                // second input isn't consulted.
                if (out.ElementCount() != in->ElementCount()) return where + ": reshape from " + ShapeText(in->shape) + " to " + ShapeText(out.shape) + " changes the size";
                expect = out.shape;
                break;
            case OpType::Logistic: expect = in->shape; break;
            case OpType::Concatenation: {
                const int rank = static_cast<int>(in->shape.size());
                // A negative axis counts from the end: -1 with rank 4 becomes 3. The result is
                // stored back, so the kernels needn't repeat this.
                int axis = op.axis < 0 ? op.axis + rank : op.axis;
                if (axis < 0 || axis >= rank) return where + ": axis out of range";
                op.axis = axis;
                expect = in->shape;
                // Starts at zero because the loop adds every input's extent, the first one's too:
                // inputs with 16 and 32 channels give 48.
                expect[static_cast<std::size_t>(axis)] = 0;
                for (std::size_t s = 0; s < op.inputs.size(); ++s) {
                    const Tensor* t = tensor(s);
                    if (!t || t->isInt || static_cast<int>(t->shape.size()) != rank) return where + ": inputs of different ranks";
                    for (int d = 0; d < rank; ++d)
                        if (d != axis && t->shape[static_cast<std::size_t>(d)] != in->shape[static_cast<std::size_t>(d)]) return where + ": inputs of different shapes";
                    expect[static_cast<std::size_t>(axis)] += t->shape[static_cast<std::size_t>(axis)];
                }
                break;
            }
            case OpType::DepthToSpace: {
                const int b = op.blockSize;
                // Each pixel's channels are spread over a b by b square, so their number must
                // divide by b * b. With b = 2, [1,16,16,64] becomes [1,32,32,16].
                if (in->shape.size() != 4 || b < 1 || b > 16 || in->shape[3] % (b * b) != 0) return where + ": the block size does not fit the input";
                expect = {in->shape[0], in->shape[1] * b, in->shape[2] * b, in->shape[3] / (b * b)};
                break;
            }
        }
        // The shape declared in the file must equal the one derived from the inputs, since a
        // runner that sizes its buffers by the declared shape would otherwise write past them or
        // leave part unfilled.
        if (out.shape != expect)
            return where + ": output " + out.name + " has shape " + ShapeText(out.shape) + ", expected " + ShapeText(expect);
        // Set only after all checks, so an operator that names its own output as an input is
        // refused as not yet computed.
        ready[static_cast<std::size_t>(op.outputs[0])] = true;
    }
    for (int i : model.outputs) {
        if (i < 0 || static_cast<std::size_t>(i) >= n) return "an output index is out of range";
        const Tensor& t = model.tensors[static_cast<std::size_t>(i)];
        // Being ready isn't enough, because constants and graph inputs are ready too; an output
        // must be written by an operator.
        const bool isInput = std::find(model.inputs.begin(), model.inputs.end(), i) != model.inputs.end();
        if (!ready[static_cast<std::size_t>(i)] || t.constant || isInput) return "output " + t.name + " is not computed by the graph";
    }
    return {};
}

// Widens the 5-bit exponent and 10-bit mantissa of a half to the 8 and 23 bits of a float. Every
// half has an exact float32 value, so nothing is rounded.
float HalfToFloat(std::uint16_t h) {
    const std::uint32_t sign = static_cast<std::uint32_t>(h & 0x8000u) << 16;
    std::uint32_t exponent = (h >> 10) & 0x1fu;
    std::uint32_t mantissa = h & 0x3ffu;
    std::uint32_t bits;
    if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {  // subnormal: normalise
            // A half subnormal is a normal number in float32, so the mantissa is shifted until its
            // top bit reaches the implicit place, and e counts the shifts less one. Mantissa 0x200
            // needs one shift: e = 0, exponent 112, value 2^-15. Mantissa 1 needs ten: e = 9,
            // exponent 103, value 2^-24.
            int e = -1;
            do {
                ++e;
                mantissa <<= 1;
            } while ((mantissa & 0x400u) == 0);
            bits = sign | static_cast<std::uint32_t>(127 - 15 - e) << 23 | (mantissa & 0x3ffu) << 13;
        }
    } else if (exponent == 31) {
        // Infinities and NaNs stay what they are; Convert refuses them when it finds one among the
        // constants.
        bits = sign | 0x7f800000u | mantissa << 13;
    } else {
        // Moves the exponent from bias 15 to bias 127. 0xC100 has exponent 16 and mantissa 0x100,
        // so it becomes exponent 128 and 1.25 * 2, negative: -2.5.
        bits = sign | (exponent + 127 - 15) << 23 | mantissa << 13;
    }
    return std::bit_cast<float>(bits);
}

// Returns null on failure and, if `error` isn't null, stores the cause behind the model's name.
// The bytes need to live only during the call.
std::shared_ptr<const Model> ParseModel(std::span<const std::uint8_t> bytes, const std::string& name, std::string* error) {
    auto fail = [&](const std::string& cause) -> std::shared_ptr<const Model> {
        if (error) *error = name + ": " + cause;
        return nullptr;
    };
    // The root offset and the identifier take four bytes each, so anything shorter can't be
    // compared in the next step.
    if (bytes.size() < 8) return fail("the file is too short to be a model");
    if (std::memcmp(bytes.data() + 4, "TFL3", 4) != 0) return fail("not a model file (no TFL3 identifier)");
    // FlatBuffers offsets are 32 bits wide, and the verifier is made for buffers below this size,
    // so the test comes before it is built.
    if (bytes.size() >= FLATBUFFERS_MAX_BUFFER_SIZE) return fail("the file is too large");
    // The last two arguments limit how deeply tables may nest and how many may be visited, so a
    // damaged file can't make the check run on without end.
    flatbuffers::Verifier verifier(bytes.data(), bytes.size(), 64, 10'000'000);
    // Convert follows offsets without testing them again, so it must not be reached unless this
    // check passes.
    if (!verifier.VerifyBuffer<ModelTable>("TFL3")) return fail("the file is damaged (its tables do not check out)");
    try {
        return Convert(bytes, name);
    } catch (const LoadError& e) {
        return fail(e.cause);
    } catch (const std::bad_alloc&) {
        // A model within the size limits can still need more memory than there is, as its
        // constants are copied and widened; the caller gets an ordinary load failure.
        return fail("out of memory");
    }
}

// Reads the whole file into memory and reports failures the same way as ParseModel, with the
// file's name in front.
std::shared_ptr<const Model> LoadModel(const std::filesystem::path& file, std::string* error) {
    const std::string name = file.filename().string();
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = name + ": cannot open " + file.string();
        return nullptr;
    }
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    in.seekg(0);
    // tellg gives -1 if the position can't be determined, so the sign is tested before the value
    // is converted to an unsigned type.
    if (size < 0 || static_cast<std::uint64_t>(size) >= FLATBUFFERS_MAX_BUFFER_SIZE) {
        if (error) *error = name + ": the file is too large";
        return nullptr;
    }
    // 16-byte alignment keeps the verifier's alignment checks meaningful.
    std::vector<std::uint64_t> storage((static_cast<std::size_t>(size) + 7) / 8 + 1);
    // The word count is rounded up and has one extra, so even an empty file has a valid pointer
    // here; ParseModel then reports it as too short. A size of 9 takes (9 + 7) / 8 + 1 = 3 words.
    auto* bytes = reinterpret_cast<std::uint8_t*>(storage.data());
    // A read that ends before `size` bytes sets the stream's fail state, so a file that shrank in
    // the meantime is reported and not parsed half filled.
    if (!in.read(reinterpret_cast<char*>(bytes), size)) {
        if (error) *error = name + ": cannot read " + file.string();
        return nullptr;
    }
    // The true byte size is passed on, not the rounded storage. The storage is released on return,
    // which the model survives because it keeps no views into it.
    return ParseModel({bytes, static_cast<std::size_t>(size)}, name, error);
}

}  // namespace platform::tflite
