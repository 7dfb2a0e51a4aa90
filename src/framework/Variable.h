#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <typeindex>

#include "framework/ReferencePool.h"

namespace fw {

// A typed value for data nodes and procedure data, pooled by the reference
// pool.
class Variable : public IReference {
public:
    virtual std::type_index Type() const = 0;
    virtual std::string ToString() const { return {}; }
};

// A variable holding one T. App variable classes derive from this with their
// own record type; Create takes one from the pool.
template <class T>
class VarT : public Variable {
public:
    T Value{};

    VarT() = default;
    explicit VarT(T v) : Value(std::move(v)) {}

    std::type_index Type() const override { return typeid(T); }
    void Clear() override { Value = T{}; }
    std::string ToString() const override {
        if constexpr (requires(std::ostream& os, const T& t) { os << t; }) {
            std::ostringstream os;
            os << Value;
            return os.str();
        } else {
            return {};
        }
    }
};

// Takes a variable of class V from the pool and sets its value.
template <class V, class T>
V* MakeVar(T&& value) {
    V* v = ReferencePool::Acquire<V>();
    v->Value = std::forward<T>(value);
    return v;
}

class VarInt32 : public VarT<int32_t> {
public:
    using VarT::VarT;
};
class VarInt64 : public VarT<int64_t> {
public:
    using VarT::VarT;
};
class VarSingle : public VarT<float> {
public:
    using VarT::VarT;
};
class VarBoolean : public VarT<bool> {
public:
    using VarT::VarT;
};
class VarString : public VarT<std::string> {
public:
    using VarT::VarT;
};

}  // namespace fw
