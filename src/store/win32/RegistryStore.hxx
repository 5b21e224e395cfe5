// The settings store in the Windows registry.
//
// The program's own tree and the two entries of the operating system it writes (the Run entry
// and the folder registration) live under HKEY_CURRENT_USER, not the local-machine root the
// store's callers name: an unelevated program may not write to HKEY_LOCAL_MACHINE on current
// Windows, and every write would be dropped without a word. On a first start whose user tree
// is empty, the tree an older install left in HKEY_LOCAL_MACHINE is copied into it once, with
// what Windows had redirected of its writes into the user's VirtualStore laid over it. The
// player's registration is read from HKEY_CLASSES_ROOT.
//
// Values are REG_SZ. A value of any other type reads as missing; a text stored with or without
// its terminating NUL reads the same, and a NUL inside it ends it. Key paths are backslash
// separated, empty parts ignored; names compare without regard to case, as the registry does.
// A transaction keeps what it changed in memory and undoes it on rollback (a nested scope only
// its own part); the registry has no transactions of its own that Wine and every Windows
// version share, so its writes are seen at once, and a crash in the middle leaves them.
#pragma once

#include "store/Store.hxx"
#include "store/UndoJournal.hxx"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaril
{

enum class RegistryHive { CurrentUser, LocalMachine, ClassesRoot };

// A key of the registry: a predefined root and a path below it ("" for the root itself).
struct RegistryPlace {
    RegistryHive hive = RegistryHive::CurrentUser;
    std::string path;
};

// Where the store's roots live. Tests and tessaril-sim move all three below a key of their
// own, so they never touch the station's tree.
struct RegistryLayout {
    RegistryPlace local_machine{RegistryHive::CurrentUser, ""};
    RegistryPlace classes_root{RegistryHive::ClassesRoot, ""};
    // Where an older install kept the program's tree ("SOFTWARE\Mirelda\Tessaril" below it);
    // nothing: no copy.
    std::optional<RegistryPlace> legacy_machine = RegistryPlace{RegistryHive::LocalMachine, ""};
    // Where Windows kept what that install wrote to the local-machine root when it ran without
    // elevation (Vista and later redirect such writes of a 32-bit program there, and showed
    // them to it in place of the machine's own values); nothing: not looked at.
    std::optional<RegistryPlace> legacy_virtual_store =
        RegistryPlace{RegistryHive::CurrentUser, "Software\\Classes\\VirtualStore\\MACHINE"};
};

class RegistryStore final : public Store
{
public:
    // Copies the older tree when the program's own tree is empty (see above).
    explicit RegistryStore(RegistryLayout layout = {});

    std::string ReadValue(Root root, std::string_view key, std::string_view name,
                          std::string_view fallback) override;
    void WriteValue(Root root, std::string_view key, std::string_view name,
                    std::string_view text) override;
    void DeleteValue(Root root, std::string_view key, std::string_view name) override;
    void DeleteKey(Root root, std::string_view key) override;

    bool KeyExists(Root root, std::string_view key) override;
    std::vector<std::string> ValueNames(Root root, std::string_view key) override;
    std::vector<std::string> SubkeyNames(Root root, std::string_view key) override;

    void BeginTransaction() override;
    void CommitTransaction() override;
    void RollbackTransaction() override;

    // True when the constructor copied an older tree.
    bool CopiedLegacyTree() const { return copied_legacy_tree_; }

    // One value as the registry holds it, for what we undo and copy.
    struct RawValue {
        std::uint32_t type = 0;
        std::vector<unsigned char> data;
    };

private:
    // What one change inside a transaction did, so rollback can take it back.
    struct Undo {
        enum class Kind { Value, CreatedKey, DeletedKey } kind = Kind::Value;
        RegistryPlace key;
        std::string name;                 // Value: the value's name
        std::optional<RawValue> previous; // Value: what it held; nothing: it did not exist
        std::vector<std::pair<std::wstring, RawValue>> values; // DeletedKey: its values
    };

    RegistryPlace PlaceOf(Root root, std::string_view key) const;
    void CopyLegacyTree();
    void TakeBack(const Undo& undo);

    RegistryLayout layout_;
    bool copied_legacy_tree_ = false;
    UndoJournal<Undo> undo_;
};

// Removes a key with everything below it (tests and tessaril-sim clean up their own tree with
// it). False when it was there and could not be removed.
bool RemoveRegistryTree(const RegistryPlace& place);

} // namespace tessaril
