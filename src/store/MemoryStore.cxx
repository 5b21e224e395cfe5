/*
 * Keeps settings as two trees of nodes, one per root slot, and walks them name by name along a key
 * path. Find only looks, while Make adds the keys missing on the way. Writing, creating and
 * deleting hand undo_ a record of what stood there before; a rollback passes the records to
 * TakeBack, which restores the tree without recording anything itself. CopyTree fills one store
 * from another through the Store interface.
 */
#include "store/MemoryStore.hxx"

#include "store/KeyPath.hxx"

#include <cstddef>
#include <optional>
#include <span>
#include <utility>

namespace tessaril
{

namespace
{

int RootIndex(Root root)
{
    return root == Root::LocalMachine ? 0 : 1;
}

} // namespace

struct MemoryStore::Node {
    // Names as they were first created; texts cut at their first NUL as every store reads them.
    std::map<std::string, std::string, FoldedLess> values;
    // Each node has its own allocation, so a Node pointer stays valid while other keys are added;
    // erasing an entry frees the subtree it still owns.
    std::map<std::string, std::unique_ptr<Node>, FoldedLess> keys;
};

// One change, with what it takes to undo it.
struct MemoryStore::Undo {
    enum class Kind { Value, KeyCreated, KeyRemoved } kind;
    Root root;
    std::string key;  // the key path (for KeyRemoved: its parent's)
    std::string name; // the value's or the removed key's name, as stored
    // Value: the text it had, or none when it did not exist.
    std::optional<std::string> text;
    // KeyRemoved: the node itself with its values, owned by the record until it is put back or the
    // record is dropped.
    std::unique_ptr<Node> removed;
};

MemoryStore::MemoryStore()
{
    roots_[0] = std::make_unique<Node>();
    roots_[1] = std::make_unique<Node>();
}

MemoryStore::~MemoryStore() = default;

// An empty path gives the root node, so null means only that some name on the way is missing.
MemoryStore::Node* MemoryStore::Find(Root root, std::string_view key)
{
    Node* node = roots_[RootIndex(root)].get();
    for (std::string_view part : KeyNames(key)) {
        const auto it = node->keys.find(part);
        if (it == node->keys.end())
            return nullptr;
        node = it->second.get();
    }
    return node;
}

// Each missing key gets its own record, from the top down. Making "A\B\C" where only A exists
// records "A\B", then "A\B\C"; undone in reverse, the child goes before its parent and A stays.
MemoryStore::Node* MemoryStore::Make(Root root, std::string_view key)
{
    const std::vector<std::string_view> parts = KeyNames(key);
    Node* node = roots_[RootIndex(root)].get();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        auto it = node->keys.find(parts[i]);
        if (it == node->keys.end()) {
            it = node->keys.emplace(std::string(parts[i]), std::make_unique<Node>()).first;
            undo_.Record({Undo::Kind::KeyCreated,
                          root,
                          JoinKeyNames(std::span(parts).first(i + 1)),
                          {},
                          {},
                          {}});
        }
        node = it->second.get();
    }
    return node;
}

// A missing key and a missing value both give the fallback, but a stored empty text is returned as
// empty.
std::string MemoryStore::ReadValue(Root root, std::string_view key, std::string_view name,
                                   std::string_view fallback)
{
    const Node* node = Find(root, key);
    if (node == nullptr)
        return std::string(fallback);
    const auto it = node->values.find(name);
    return it == node->values.end() ? std::string(fallback) : it->second;
}

void MemoryStore::WriteValue(Root root, std::string_view key, std::string_view name,
                             std::string_view text)
{
    // The key's creation is recorded ahead of the value, so a rollback takes back the value first,
    // while its key can still be found.
    Node* node = Make(root, key);
    // "ab\0cd" is stored as "ab"; without a NUL, find gives npos and substr keeps the whole text.
    const std::string_view stored = text.substr(0, text.find('\0'));
    const auto it = node->values.find(name);
    if (it == node->values.end()) {
        // The record carries no text, which tells TakeBack to erase the value rather than restore
        // one.
        undo_.Record({Undo::Kind::Value, root, std::string(key), std::string(name), {}, {}});
        node->values.emplace(std::string(name), std::string(stored));
        return;
    }
    // The old text is copied before it is overwritten. The name comes from the map, which keeps
    // its first spelling whatever case the caller used.
    undo_.Record({Undo::Kind::Value, root, std::string(key), it->first, it->second, {}});
    it->second = stored;
}

void MemoryStore::DeleteValue(Root root, std::string_view key, std::string_view name)
{
    Node* node = Find(root, key);
    if (node == nullptr)
        return;
    const auto it = node->values.find(name);
    if (it == node->values.end())
        return;
    undo_.Record({Undo::Kind::Value, root, std::string(key), it->first, it->second, {}});
    node->values.erase(it);
}

// The root, a missing key and a key with subkeys are left alone. For "A\B" the parent path is "A";
// for "A" it is empty, which Find takes as the root.
void MemoryStore::DeleteKey(Root root, std::string_view key)
{
    const std::vector<std::string_view> parts = KeyNames(key);
    if (parts.empty())
        return;
    const std::string parent_path = JoinKeyNames(std::span(parts).first(parts.size() - 1));
    Node* parent = Find(root, parent_path);
    if (parent == nullptr)
        return;
    const auto it = parent->keys.find(parts.back());
    if (it == parent->keys.end() || !it->second->keys.empty())
        return;
    // The name is copied and the node moved out before the erase destroys the map entry; otherwise
    // the values would be lost to a rollback.
    Undo undo{Undo::Kind::KeyRemoved, root, parent_path, it->first, {}, std::move(it->second)};
    parent->keys.erase(it);
    undo_.Record(std::move(undo));
}

bool MemoryStore::KeyExists(Root root, std::string_view key)
{
    return Find(root, key) != nullptr;
}

// Names come sorted by their folded spelling, not in the order they were written.
std::vector<std::string> MemoryStore::ValueNames(Root root, std::string_view key)
{
    std::vector<std::string> names;
    if (const Node* node = Find(root, key))
        for (const auto& [name, text] : node->values)
            names.push_back(name);
    return names;
}

std::vector<std::string> MemoryStore::SubkeyNames(Root root, std::string_view key)
{
    std::vector<std::string> names;
    if (const Node* node = Find(root, key))
        for (const auto& [name, child] : node->keys)
            names.push_back(name);
    return names;
}

void MemoryStore::CreateKey(Root root, std::string_view key)
{
    Make(root, key);
}

void MemoryStore::BeginTransaction()
{
    undo_.Begin();
}

void MemoryStore::CommitTransaction()
{
    undo_.Commit();
}

void MemoryStore::RollbackTransaction()
{
    undo_.Rollback([this](Undo& undo) { TakeBack(undo); });
}

// Relies on the newest record coming first. Deleting "Foo" and then writing "FOO" leaves two
// records: the newer one erases "FOO", then the older one puts "Foo" back with its own spelling
// and text.
void MemoryStore::TakeBack(Undo& undo)
{
    switch (undo.kind) {
    case Undo::Kind::Value: {
        Node* node = Find(undo.root, undo.key);
        if (node == nullptr)
            break;
        if (undo.text)
            node->values[undo.name] = *undo.text;
        else
            node->values.erase(undo.name);
        break;
    }
    case Undo::Kind::KeyCreated: {
        // Make records only paths with at least one name, so parts is not empty and size() - 1
        // cannot wrap.
        const std::vector<std::string_view> parts = KeyNames(undo.key);
        if (Node* parent = Find(undo.root, JoinKeyNames(std::span(parts).first(parts.size() - 1))))
            parent->keys.erase(std::string(parts.back()));
        break;
    }
    case Undo::Kind::KeyRemoved:
        if (Node* parent = Find(undo.root, undo.key))
            parent->keys.emplace(undo.name, std::move(undo.removed));
        break;
    }
}

void CopyTree(Store& from, Store& to, Root root, std::string_view key)
{
    // A fallback no stored text can equal tells a value that is not text from any text.
    static constexpr std::string_view kNotText = "\x01\x02not text\x03";
    // Lives until the function returns, so the whole walk happens within it.
    ReadTransaction moment(from);
    struct Walk {
        Store& from;
        Store& to;
        Root root;
        void Copy(const std::string& path)
        {
            const std::vector<std::string> names = from.ValueNames(root, path);
            // A key without values gets no WriteValue call that would create it, so a memory
            // target is told to make it.
            if (names.empty())
                if (auto* memory = dynamic_cast<MemoryStore*>(&to))
                    memory->CreateKey(root, path);
            for (const std::string& name : names) {
                const std::string text = from.ReadValue(root, path, name, kNotText);
                if (text != kNotText)
                    to.WriteValue(root, path, name, text);
            }
            // With an empty path the child becomes "\A", whose leading backslash is ignored as an
            // empty component.
            for (const std::string& sub : from.SubkeyNames(root, path))
                Copy(path + "\\" + sub);
        }
    } walk{from, to, root};
    if (from.KeyExists(root, key))
        walk.Copy(std::string(key));
}

} // namespace tessaril
