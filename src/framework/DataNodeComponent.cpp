/*
 * Stores pooled variables in a tree whose nodes are addressed by split paths. Find walks the tree
 * from the root for both reading and writing, and only SetData lets it create nodes. Each node
 * owns its variable, so destroying a node releases its whole subtree to the pool.
 */
#include "framework/DataNodeComponent.h"

#include <vector>

namespace fw {
namespace {
// Empty parts are dropped: "A..B/" gives "A" and "B", and an empty path gives no parts. The views
// point into the caller's path and must not outlive it.
std::vector<std::string_view> Split(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '.' || path[i] == '/') {
            if (i > start) parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}
}  // namespace

DataNodeComponent::Node::~Node() {
    if (data) ReferencePool::Release(data);
}

DataNodeComponent::~DataNodeComponent() = default;

DataNodeComponent::Node* DataNodeComponent::Find(std::string_view path, bool create) const {
    Node* node = &root_;
    for (auto part : Split(path)) {
        auto it = node->children.find(part);
        if (it == node->children.end()) {
            if (!create) return nullptr;
            it = node->children.emplace(std::string(part), std::make_unique<Node>()).first;
        }
        node = it->second.get();
    }
    return node;
}

void DataNodeComponent::SetData(std::string_view path, Variable* data) {
    Node* node = Find(path, true);
    // Without this check, setting the same pointer again would release the variable and then keep
    // it in the tree.
    if (node->data == data) return;
    if (node->data) ReferencePool::Release(node->data);
    node->data = data;
}

Variable* DataNodeComponent::GetData(std::string_view path) const {
    Node* node = Find(path, false);
    return node ? node->data : nullptr;
}

bool DataNodeComponent::HasNode(std::string_view path) const { return Find(path, false) != nullptr; }

void DataNodeComponent::RemoveNode(std::string_view path) {
    auto parts = Split(path);
    // The root itself cannot be removed; Clear empties it.
    if (parts.empty()) return;
    Node* parent = &root_;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        auto it = parent->children.find(parts[i]);
        if (it == parent->children.end()) return;
        parent = it->second.get();
    }
    auto it = parent->children.find(parts.back());
    if (it != parent->children.end()) parent->children.erase(it);
}

void DataNodeComponent::Clear() {
    root_.children.clear();
    if (root_.data) ReferencePool::Release(root_.data);
    // The root outlives Clear, so its pointer is reset to keep the destructor from releasing the
    // variable again.
    root_.data = nullptr;
}

}  // namespace fw
