#include "store/win32/RegistryStore.hxx"

#include "platform/win32/WideText.hxx"
#include "store/KeyPath.hxx"
#include "store/RootKeys.hxx"

#include <windows.h>

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace tessaril
{

namespace
{

HKEY HiveKey(RegistryHive hive)
{
    switch (hive) {
    case RegistryHive::LocalMachine:
        return HKEY_LOCAL_MACHINE;
    case RegistryHive::ClassesRoot:
        return HKEY_CLASSES_ROOT;
    // Leaves the switch for the shared return below, which also gives the function a result on
    // every path.
    case RegistryHive::CurrentUser:
        break;
    }
    return HKEY_CURRENT_USER;
}

RegistryPlace Below(const RegistryPlace& base, std::string_view key)
{
    std::vector<std::string_view> parts = KeyNames(base.path);
    for (std::string_view part : KeyNames(key))
        parts.push_back(part);
    return {base.hive, JoinKeyNames(parts)};
}

// Owns one registry handle and closes it on every way out of a scope. Copying is deleted because
// two owners would close the same handle twice.
class Key
{
public:
    Key() = default;
    ~Key()
    {
        if (key_ != nullptr)
            ::RegCloseKey(key_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    bool Open(const RegistryPlace& place, REGSAM access)
    {
        const std::wstring path = WideFromUtf8(place.path);
        return ::RegOpenKeyExW(HiveKey(place.hive), path.c_str(), 0, access, &key_) ==
               ERROR_SUCCESS;
    }
    // Opens the key if it exists and otherwise creates it along with any missing keys above it, so
    // callers need not build the path level by level.
    bool Create(const RegistryPlace& place, REGSAM access)
    {
        const std::wstring path = WideFromUtf8(place.path);
        return ::RegCreateKeyExW(HiveKey(place.hive), path.c_str(), 0, nullptr,
                                 REG_OPTION_NON_VOLATILE, access, nullptr, &key_,
                                 nullptr) == ERROR_SUCCESS;
    }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// Tested by opening the key for queries; the temporary handle is closed again on return.
bool Exists(const RegistryPlace& place)
{
    Key key;
    return key.Open(place, KEY_QUERY_VALUE);
}

// The first key of the path that does not exist yet, which writing would create.
std::optional<RegistryPlace> FirstMissing(const RegistryPlace& place)
{
    const std::vector<std::string_view> parts = KeyNames(place.path);
    for (std::size_t count = 1; count <= parts.size(); ++count) {
        RegistryPlace part{place.hive, JoinKeyNames(std::span(parts).first(count))};
        if (!Exists(part))
            return part;
    }
    return std::nullopt;
}

// Reads a value of any type as plain bytes: one call asks for the size, a second fetches the data.
// Gives nullopt when the value is missing or still outgrows the buffer at the fourth attempt.
std::optional<RegistryStore::RawValue> ReadRaw(HKEY key, const std::wstring& name)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0;
        DWORD size = 0;
        if (::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return std::nullopt;
        RegistryStore::RawValue raw;
        raw.data.resize(size);
        const LONG result =
            ::RegQueryValueExW(key, name.c_str(), nullptr, &type, raw.data.data(), &size);
        if (result == ERROR_MORE_DATA)
            continue; // it grew in between
        if (result != ERROR_SUCCESS)
            return std::nullopt;
        // The value may have shrunk since its size was asked, so the buffer is cut to what the
        // second call delivered. The type comes from that same call and so matches the data.
        raw.data.resize(size);
        raw.type = type;
        return raw;
    }
    return std::nullopt;
}

bool WriteRaw(HKEY key, const std::wstring& name, const RegistryStore::RawValue& raw)
{
    return ::RegSetValueExW(key, name.c_str(), 0, raw.type, raw.data.data(),
                            static_cast<DWORD>(raw.data.size())) == ERROR_SUCCESS;
}

std::vector<std::pair<std::wstring, RegistryStore::RawValue>> AllValues(HKEY key)
{
    std::vector<std::pair<std::wstring, RegistryStore::RawValue>> values;
    for (DWORD index = 0;; ++index) {
        wchar_t name[16384];
        // Set anew on each round, because the call replaces the buffer size with the length of the
        // name it found, without the NUL.
        DWORD length = static_cast<DWORD>(std::size(name));
        if (::RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        std::wstring wide(name, length);
        // The data is fetched by name in a separate step; a value that vanished in between is left
        // out of the list.
        if (auto raw = ReadRaw(key, wide))
            values.emplace_back(std::move(wide), std::move(*raw));
    }
    return values;
}

std::vector<std::wstring> AllSubkeys(HKEY key)
{
    std::vector<std::wstring> names;
    for (DWORD index = 0;; ++index) {
        // A key name has at most 255 characters, so 256 leaves room for the NUL.
        wchar_t name[256];
        DWORD length = static_cast<DWORD>(std::size(name));
        if (::RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    return names;
}

// An existing key with neither values nor subkeys counts as having no content, just like a missing
// one.
bool HasContent(const RegistryPlace& place)
{
    Key key;
    if (!key.Open(place, KEY_QUERY_VALUE))
        return false;
    DWORD subkeys = 0;
    DWORD values = 0;
    if (::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                           &values, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    return subkeys > 0 || values > 0;
}

// Copies a key with its values and everything below it; false at the first failure.
bool CopyTree(HKEY from, const RegistryPlace& to)
{
    Key target;
    // Create accepts an existing target, and values of the same name are overwritten.
    // CopyLegacyTree relies on this to lay a second tree over the first.
    if (!target.Create(to, KEY_SET_VALUE))
        return false;
    for (const auto& [name, raw] : AllValues(from)) {
        if (!WriteRaw(target.get(), name, raw))
            return false;
    }
    for (const auto& name : AllSubkeys(from)) {
        HKEY child = nullptr;
        if (::RegOpenKeyExW(from, name.c_str(), 0, KEY_READ, &child) != ERROR_SUCCESS)
            return false;
        // The result is kept so that the child handle is closed before a failure returns.
        const bool copied = CopyTree(child, Below(to, Utf8FromWide(name)));
        ::RegCloseKey(child);
        if (!copied)
            return false;
    }
    return true;
}

RegistryStore::RawValue TextValue(std::string_view text)
{
    // REG_SZ with its terminating NUL, as the registry documents it: every reader finds the end.
    const std::wstring wide = WideFromUtf8(text);
    RegistryStore::RawValue raw;
    raw.type = REG_SZ;
    const auto* bytes = reinterpret_cast<const unsigned char*>(wide.c_str());
    // The size counts bytes and includes the NUL: "ab" takes (2 + 1) * 2 = 6 bytes.
    raw.data.assign(bytes, bytes + (wide.size() + 1) * sizeof(wchar_t));
    return raw;
}

} // namespace

bool RemoveRegistryTree(const RegistryPlace& place)
{
    if (KeyNames(place.path).empty())
        return false; // never a whole root
    const std::wstring path = WideFromUtf8(place.path);
    const LONG result = ::RegDeleteTreeW(HiveKey(place.hive), path.c_str());
    if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
        return false;
    return ::RegDeleteKeyW(HiveKey(place.hive), path.c_str()) == ERROR_SUCCESS || !Exists(place);
}

RegistryStore::RegistryStore(RegistryLayout layout) : layout_(std::move(layout))
{
    CopyLegacyTree();
}

void RegistryStore::CopyLegacyTree()
{
    const RegistryPlace own = Below(layout_.local_machine, keys::kTessaril);
    // With any content of its own the store is left alone, so an earlier copy or settings written
    // since are not overwritten by the old tree.
    if (HasContent(own))
        return;
    enum class Copy { Nothing, Done, Failed };
    // The view flag applies only to opening the source; the copy goes to the store's own place. A
    // source that is missing or empty gives Nothing, and the loop below moves on to the next
    // candidate.
    auto copy_from = [&](const RegistryPlace& place, REGSAM view) {
        Key from;
        if (!from.Open(place, KEY_READ | view))
            return Copy::Nothing;
        if (AllValues(from.get()).empty() && AllSubkeys(from.get()).empty())
            return Copy::Nothing;
        return CopyTree(from.get(), own) ? Copy::Done : Copy::Failed;
    };

    // The older program was 32-bit: on 64-bit Windows its tree is in the 32-bit view, and what
    // Windows redirected of its writes lies below WOW6432Node in the VirtualStore. The
    // machine's tree goes first, the redirected values over it, as that program saw them.
    std::vector<std::pair<RegistryPlace, REGSAM>> machine;
    if (layout_.legacy_machine) {
        const RegistryPlace legacy = Below(*layout_.legacy_machine, keys::kTessaril);
        machine = {{legacy, KEY_WOW64_32KEY}, {legacy, KEY_WOW64_64KEY}};
    }
    std::vector<std::pair<RegistryPlace, REGSAM>> redirected;
    if (layout_.legacy_virtual_store) {
        const RegistryPlace& store = *layout_.legacy_virtual_store;
        // Cuts the first nine characters, so kTessaril has to begin with "SOFTWARE\". The
        // remainder is then placed below WOW6432Node.
        const std::string below_software(
            keys::kTessaril.substr(std::string_view("SOFTWARE\\").size()));
        redirected = {{Below(store, "SOFTWARE\\WOW6432Node\\" + below_software), 0},
                      {Below(store, keys::kTessaril), 0}};
    }

    bool copied = false;
    for (const auto* places : {&machine, &redirected}) {
        for (const auto& [place, view] : *places) {
            const Copy result = copy_from(place, view);
            if (result == Copy::Failed) {
                // Half a tree would read as a tree of its own on the next start and never be
                // completed: take it away, so the copy is tried again then. It was empty.
                RemoveRegistryTree(own);
                return;
            }
            if (result == Copy::Done) {
                copied = true;
                break; // each tree is in one place only
            }
        }
    }
    copied_legacy_tree_ = copied;
}

// Turns a root and key into a real registry place. The layout decides where each root lies, so the
// methods here never name a hive themselves.
RegistryPlace RegistryStore::PlaceOf(Root root, std::string_view key) const
{
    return Below(root == Root::ClassesRoot ? layout_.classes_root : layout_.local_machine, key);
}

std::string RegistryStore::ReadValue(Root root, std::string_view key, std::string_view name,
                                     std::string_view fallback)
{
    Key opened;
    if (!opened.Open(PlaceOf(root, key), KEY_QUERY_VALUE))
        return std::string(fallback);
    const std::wstring wide_name = WideFromUtf8(name);
    // RegGetValue gives REG_SZ only (with RRF_NOEXPAND a REG_EXPAND_SZ is not one), and always
    // with its NUL: a text stored without one reads the same as with it. The size may change
    // in between; a few tries settle it.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD size = 0;
        LONG result = ::RegGetValueW(opened.get(), nullptr, wide_name.c_str(),
                                     RRF_RT_REG_SZ | RRF_NOEXPAND, nullptr, nullptr, &size);
        if (result != ERROR_SUCCESS)
            return std::string(fallback);
        // Two spare characters beyond the reported size leave room for a NUL and slight growth.
        // For "ab" with its NUL, 6 bytes give 3 + 2 = 5 characters.
        std::wstring buffer(size / sizeof(wchar_t) + 2, L' ');
        size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        result = ::RegGetValueW(opened.get(), nullptr, wide_name.c_str(),
                                RRF_RT_REG_SZ | RRF_NOEXPAND, nullptr, buffer.data(), &size);
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            return std::string(fallback);
        // The size now counts the bytes delivered, NUL included. Cutting at the first NUL drops
        // the terminator and whatever follows an embedded one, as the Store interface promises.
        buffer.resize(size / sizeof(wchar_t));
        if (const auto nul = buffer.find(L'\0'); nul != std::wstring::npos)
            buffer.resize(nul);
        return Utf8FromWide(buffer);
    }
    return std::string(fallback);
}

void RegistryStore::WriteValue(Root root, std::string_view key, std::string_view name,
                               std::string_view text)
{
    const RegistryPlace place = PlaceOf(root, key);
    const std::wstring wide_name = WideFromUtf8(name);
    if (undo_.Open()) {
        if (auto missing = FirstMissing(place)) {
            undo_.Record({Undo::Kind::CreatedKey, *missing, {}, {}, {}});
        } else {
            Key before;
            std::optional<RawValue> previous;
            if (before.Open(place, KEY_QUERY_VALUE))
                previous = ReadRaw(before.get(), wide_name);
            undo_.Record({Undo::Kind::Value, place, std::string(name), std::move(previous), {}});
        }
    }
    Key opened;
    if (!opened.Create(place, KEY_SET_VALUE))
        return;
    WriteRaw(opened.get(), wide_name, TextValue(text));
}

void RegistryStore::DeleteValue(Root root, std::string_view key, std::string_view name)
{
    const RegistryPlace place = PlaceOf(root, key);
    Key opened;
    if (!opened.Open(place, KEY_QUERY_VALUE | KEY_SET_VALUE))
        return;
    const std::wstring wide_name = WideFromUtf8(name);
    if (undo_.Open()) {
        if (auto previous = ReadRaw(opened.get(), wide_name))
            undo_.Record({Undo::Kind::Value, place, std::string(name), std::move(previous), {}});
    }
    ::RegDeleteValueW(opened.get(), wide_name.c_str());
}

void RegistryStore::DeleteKey(Root root, std::string_view key)
{
    const RegistryPlace place = PlaceOf(root, key);
    if (KeyNames(key).empty())
        return; // the root of the store is not a key of the program's to delete
    std::vector<std::pair<std::wstring, RawValue>> values;
    {
        Key opened;
        if (!opened.Open(place, KEY_READ))
            return;
        // Refused with subkeys, on every Windows and on Wine alike.
        if (!AllSubkeys(opened.get()).empty())
            return;
        if (undo_.Open())
            values = AllValues(opened.get());
    }
    const std::wstring path = WideFromUtf8(place.path);
    if (::RegDeleteKeyW(HiveKey(place.hive), path.c_str()) == ERROR_SUCCESS)
        undo_.Record({Undo::Kind::DeletedKey, place, {}, {}, std::move(values)});
}

bool RegistryStore::KeyExists(Root root, std::string_view key)
{
    return Exists(PlaceOf(root, key));
}

// Gives an empty list both for a missing key and for one without values; KeyExists tells them
// apart. A default value that is set appears as an empty name.
std::vector<std::string> RegistryStore::ValueNames(Root root, std::string_view key)
{
    std::vector<std::string> names;
    Key opened;
    if (!opened.Open(PlaceOf(root, key), KEY_READ))
        return names;
    for (const auto& [name, raw] : AllValues(opened.get()))
        names.push_back(Utf8FromWide(name));
    return names;
}

std::vector<std::string> RegistryStore::SubkeyNames(Root root, std::string_view key)
{
    std::vector<std::string> names;
    Key opened;
    if (!opened.Open(PlaceOf(root, key), KEY_READ))
        return names;
    for (const auto& name : AllSubkeys(opened.get()))
        names.push_back(Utf8FromWide(name));
    return names;
}

void RegistryStore::BeginTransaction()
{
    undo_.Begin();
}

void RegistryStore::CommitTransaction()
{
    undo_.Commit();
}

void RegistryStore::RollbackTransaction()
{
    undo_.Rollback([this](const Undo& undo) { TakeBack(undo); });
}

// Reverses one record by calling the registry helpers directly rather than the public methods, so
// undoing adds no records of its own.
void RegistryStore::TakeBack(const Undo& undo)
{
    switch (undo.kind) {
    case Undo::Kind::CreatedKey:
        RemoveRegistryTree(undo.key);
        break;
    case Undo::Kind::DeletedKey: {
        Key restored;
        if (restored.Create(undo.key, KEY_SET_VALUE)) {
            // The values are all there is to restore, because DeleteKey refuses a key that has
            // subkeys.
            for (const auto& [name, raw] : undo.values)
                WriteRaw(restored.get(), name, raw);
        }
        break;
    }
    case Undo::Kind::Value: {
        const std::wstring name = WideFromUtf8(undo.name);
        Key opened;
        // With a previous value, its bytes and type are written back as they were. Without one,
        // the key is only opened, so that undoing does not create a key just to delete a value
        // from it.
        if (undo.previous) {
            if (opened.Create(undo.key, KEY_SET_VALUE))
                WriteRaw(opened.get(), name, *undo.previous);
        } else if (opened.Open(undo.key, KEY_SET_VALUE)) {
            ::RegDeleteValueW(opened.get(), name.c_str());
        }
        break;
    }
    }
}

} // namespace tessaril
