#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "framework/FrameworkComponent.h"
#include "framework/Variable.h"

namespace fw {

// A tree of variables by path ("A.B" or "A/B"). A variable set into the tree
// belongs to it: replacing it or removing its node releases it to the pool.
// Reading a node that was never set gives null, never a default value.
class DataNodeComponent : public FrameworkComponent {
public:
    ~DataNodeComponent() override;

    // Takes ownership of `data` (null clears the node's value).
    void SetData(std::string_view path, Variable* data);
    Variable* GetData(std::string_view path) const;
    template <class V>
    V* GetData(std::string_view path) const {
        return dynamic_cast<V*>(GetData(path));
    }
    bool HasNode(std::string_view path) const;
    void RemoveNode(std::string_view path);
    void Clear();

private:
    struct Node {
        Variable* data = nullptr;
        std::map<std::string, std::unique_ptr<Node>, std::less<>> children;
        ~Node();
    };
    Node* Find(std::string_view path, bool create) const;

    mutable Node root_;
};

}  // namespace fw
