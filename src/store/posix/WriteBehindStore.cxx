#include "store/posix/WriteBehindStore.hxx"

#include "store/KeyPath.hxx"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace tessaril
{

namespace
{

std::string KeyId(Root root, std::string_view folded_path)
{
    std::string id(1, root == Root::LocalMachine ? 'L' : 'C');
    id += folded_path;
    return id;
}

// A text value as a read gives it: cut at its first NUL.
std::string AsRead(const std::string& text)
{
    return text.substr(0, std::min(text.size(), std::strlen(text.c_str())));
}

// In the order the file lists names: by their folded spelling.
void SortNames(std::vector<std::string>& names)
{
    std::stable_sort(names.begin(), names.end(), FoldedLess());
}

} // namespace

WriteBehindStore::WriteBehindStore(SqliteStore& file) : file_(file)
{
    file_.SetBusyTimeout(kShortWaitMs);
}

WriteBehindStore::~WriteBehindStore()
{
    while (depth_ > 0)
        RollbackTransaction();
}

// --- Reads: the file, with the kept changes over it.

WriteBehindStore::Kept WriteBehindStore::Lookup(const std::string& key_id,
                                                const std::string& lname, std::string& text) const
{
    const auto value = values_.find({key_id, lname});
    const auto deleted = deleted_keys_.find(key_id);
    if (deleted != deleted_keys_.end() &&
        (value == values_.end() || value->second < deleted->second))
        return Kept::Deleted;
    if (value == values_.end())
        return Kept::Untouched;
    const Edit& edit = changes_[value->second];
    if (edit.kind != Kind::Write)
        return Kept::Deleted;
    text = AsRead(edit.text);
    return Kept::Written;
}

std::string WriteBehindStore::ReadValue(Root root, std::string_view key, std::string_view name,
                                        std::string_view fallback)
{
    if (!Overlaid())
        return file_.ReadValue(root, key, name, fallback);
    std::string text;
    switch (Lookup(KeyId(root, FoldedKeyPath(key)), FoldedName(name), text)) {
    case Kept::Written:
        return text;
    case Kept::Deleted:
        return std::string(fallback);
    case Kept::Untouched:
        break;
    }
    return file_.ReadValue(root, key, name, fallback);
}

std::vector<std::string> WriteBehindStore::ReadValues(Root root, std::string_view key,
                                                      std::span<const std::string_view> names,
                                                      std::span<const std::string_view> fallbacks)
{
    std::vector<std::string> texts = file_.ReadValues(root, key, names, fallbacks);
    if (!Overlaid())
        return texts;
    const std::string key_id = KeyId(root, FoldedKeyPath(key));
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        switch (Lookup(key_id, FoldedName(names[i]), text)) {
        case Kept::Written:
            texts[i] = text;
            break;
        case Kept::Deleted:
            texts[i] = std::string(i < fallbacks.size() ? fallbacks[i] : std::string_view());
            break;
        case Kept::Untouched:
            break;
        }
    }
    return texts;
}

bool WriteBehindStore::KeyExists(Root root, std::string_view key)
{
    const std::string path = FoldedKeyPath(key);
    if (Overlaid() && !path.empty()) {
        const std::string id = KeyId(root, path);
        const auto written = written_keys_.find(id);
        const auto deleted = deleted_keys_.find(id);
        if (written != written_keys_.end() &&
            (deleted == deleted_keys_.end() || deleted->second < written->second))
            return true;
        if (deleted != deleted_keys_.end())
            return false;
    }
    return file_.KeyExists(root, key);
}

std::vector<std::string> WriteBehindStore::ValueNames(Root root, std::string_view key)
{
    std::vector<std::string> names = file_.ValueNames(root, key);
    if (!Overlaid())
        return names;
    const std::string id = KeyId(root, FoldedKeyPath(key));
    for (const Edit& edit : changes_) {
        if (edit.key_id != id)
            continue;
        const auto same = [&edit](const std::string& n) { return SameName(n, edit.name); };
        switch (edit.kind) {
        case Kind::Write:
            if (std::none_of(names.begin(), names.end(), same))
                names.push_back(edit.name);
            break;
        case Kind::DeleteValue:
            std::erase_if(names, same);
            break;
        case Kind::DeleteKey:
            names.clear();
            break;
        }
    }
    SortNames(names);
    return names;
}

std::vector<std::string> WriteBehindStore::SubkeyNames(Root root, std::string_view key)
{
    std::vector<std::string> names = file_.SubkeyNames(root, key);
    if (!Overlaid())
        return names;
    const std::string id = KeyId(root, FoldedKeyPath(key));
    // A key below this one begins with its id and a separator (the root: with the root's mark).
    const std::string below = id.size() == 1 ? id : id + '\\';
    const std::size_t depth = KeyNames(key).size();
    for (const Edit& edit : changes_) {
        if (edit.key_id.size() <= below.size() || !edit.key_id.starts_with(below))
            continue;
        const std::vector<std::string_view> path = KeyNames(edit.key);
        if (path.size() <= depth)
            continue;
        const std::string_view child = path[depth];
        const auto same = [child](const std::string& n) { return SameName(n, child); };
        if (edit.kind == Kind::DeleteKey) {
            if (path.size() == depth + 1)
                std::erase_if(names, same);
        } else if (edit.kind == Kind::Write) {
            if (std::none_of(names.begin(), names.end(), same))
                names.emplace_back(child);
        }
    }
    SortNames(names);
    return names;
}

// --- Writes.

void WriteBehindStore::WriteValue(Root root, std::string_view key, std::string_view name,
                                  std::string_view text)
{
    Record(Kind::Write, root, key, name, text);
}

void WriteBehindStore::DeleteValue(Root root, std::string_view key, std::string_view name)
{
    Record(Kind::DeleteValue, root, key, name, {});
}

void WriteBehindStore::DeleteKey(Root root, std::string_view key)
{
    if (FoldedKeyPath(key).empty())
        return; // the roots themselves stay
    // Kept only when it would take the key away as the store stands with the kept changes: a
    // key with subkeys stays, and a missing one has nothing to lose.
    if (recording_ || (depth_ == 0 && Overlaid()))
        if (!KeyExists(root, key) || !SubkeyNames(root, key).empty())
            return;
    Record(Kind::DeleteKey, root, key, {}, {});
}

void WriteBehindStore::WriteToFile(const Edit& edit)
{
    switch (edit.kind) {
    case Kind::Write:
        file_.WriteValue(edit.root, edit.key, edit.name, edit.text);
        break;
    case Kind::DeleteValue:
        file_.DeleteValue(edit.root, edit.key, edit.name);
        break;
    case Kind::DeleteKey:
        file_.DeleteKey(edit.root, edit.key);
        break;
    }
}

void WriteBehindStore::Record(Kind kind, Root root, std::string_view key, std::string_view name,
                              std::string_view text)
{
    Edit edit{kind,
              root,
              std::string(key),
              std::string(name),
              std::string(text),
              KeyId(root, FoldedKeyPath(key)),
              FoldedName(name)};
    // A path the store refuses fails here as it would fail in the file: alone it is not made,
    // in a transaction the whole transaction does not land.
    const bool refused =
        kind == Kind::Write && SqliteStore::KeyPathBeyondLimits(key) != nullptr;
    if (depth_ > 0 && !recording_) {
        WriteToFile(edit);
        return;
    }
    if (recording_) {
        if (refused)
            recording_failed_ = true;
        if (!recording_failed_)
            Keep(std::move(edit));
        return;
    }
    if (Overlaid())
        WriteKeptChanges();
    if (!Overlaid()) {
        // One change in a transaction of its own, as the file makes each write outside one.
        const bool began = file_.BeginTransactionChecked();
        if (began) {
            WriteToFile(edit);
            file_.CommitTransaction();
            return;
        }
        const bool busy = file_.LastFailureWasBusy();
        file_.RollbackTransaction();
        if (!busy)
            return; // any other failure leaves the store as it was
    }
    if (refused)
        return;
    Keep(std::move(edit));
    group_ends_.push_back(changes_.size());
}

void WriteBehindStore::Keep(Edit edit)
{
    changes_.push_back(std::move(edit));
    Index(changes_.size() - 1);
}

void WriteBehindStore::Index(std::size_t at)
{
    const Edit& edit = changes_[at];
    switch (edit.kind) {
    case Kind::Write: {
        values_[{edit.key_id, edit.lname}] = at;
        // The key and every key above it now exist.
        std::string id = edit.key_id;
        while (id.size() > 1) {
            written_keys_[id] = at;
            const std::size_t cut = id.find_last_of('\\');
            id.resize(cut == std::string::npos ? 1 : cut);
        }
        break;
    }
    case Kind::DeleteValue:
        values_[{edit.key_id, edit.lname}] = at;
        break;
    case Kind::DeleteKey:
        deleted_keys_[edit.key_id] = at;
        break;
    }
}

void WriteBehindStore::Reindex()
{
    values_.clear();
    deleted_keys_.clear();
    written_keys_.clear();
    for (std::size_t at = 0; at < changes_.size(); ++at)
        Index(at);
}

void WriteBehindStore::Truncate(std::size_t size)
{
    if (size >= changes_.size())
        return;
    changes_.resize(size);
    Reindex();
}

// --- Transactions.

void WriteBehindStore::BeginTransaction()
{
    if (depth_ > 0) {
        ++depth_;
        if (recording_)
            marks_.push_back(changes_.size());
        else
            file_.BeginTransaction();
        return;
    }
    if (Overlaid())
        WriteKeptChanges();
    depth_ = 1;
    if (!Overlaid()) {
        if (file_.BeginTransactionChecked())
            return;
        if (!file_.LastFailureWasBusy())
            return; // the level stays open in the file, failed: it lands not at all, as before
        file_.RollbackTransaction();
    }
    // Written later, whole, after what is kept already.
    recording_ = true;
    recording_failed_ = false;
    recording_begin_ = changes_.size();
    marks_.clear();
}

void WriteBehindStore::BeginReadTransaction()
{
    if (depth_ > 0 && recording_) {
        ++depth_;
        marks_.push_back(changes_.size());
        return;
    }
    ++depth_;
    file_.BeginReadTransaction();
}

void WriteBehindStore::CommitTransaction()
{
    if (depth_ == 0)
        return;
    --depth_;
    if (!recording_) {
        file_.CommitTransaction();
        return;
    }
    if (depth_ > 0) {
        marks_.pop_back();
        return;
    }
    recording_ = false;
    if (recording_failed_) {
        Truncate(recording_begin_);
        return;
    }
    if (changes_.size() > recording_begin_)
        group_ends_.push_back(changes_.size());
    WriteKeptChanges();
}

void WriteBehindStore::RollbackTransaction()
{
    if (depth_ == 0)
        return;
    --depth_;
    if (!recording_) {
        file_.RollbackTransaction();
        return;
    }
    if (depth_ > 0) {
        Truncate(marks_.back());
        marks_.pop_back();
        return;
    }
    recording_ = false;
    Truncate(recording_begin_);
}

// --- Writing what is kept.

bool WriteBehindStore::WriteKeptChanges()
{
    return WriteKept(0);
}

bool WriteBehindStore::WriteKeptChangesWithin(int wait_ms)
{
    return WriteKept(wait_ms);
}

std::string WriteBehindStore::WriteKeptChangesAtExit(int wait_ms)
{
    if (WriteKeptChangesWithin(wait_ms))
        return {};
    const std::size_t left = KeptChanges();
    return std::to_string(left) + (left == 1 ? " change" : " changes") +
           " to the settings store " + file_.Path() + (left == 1 ? " was" : " were") +
           " not written: the store is busy (another program is writing it).";
}

bool WriteBehindStore::WriteKept(int wait_ms)
{
    // Never between the levels of an open transaction: it would land inside it.
    if (depth_ > 0 || group_ends_.empty())
        return group_ends_.empty();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    std::size_t begin = 0;
    std::size_t groups = 0;
    for (const std::size_t end : group_ends_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        file_.SetBusyTimeout(static_cast<int>(std::max<long long>(0, left.count())));
        if (!file_.BeginTransactionChecked()) {
            file_.RollbackTransaction();
            break;
        }
        for (std::size_t at = begin; at < end; ++at)
            WriteToFile(changes_[at]);
        // Landed, or failed for another reason than the lock (which leaves the store as it
        // was, as a write made at once would have): either way it is done with.
        file_.CommitTransaction();
        begin = end;
        ++groups;
    }
    file_.SetBusyTimeout(kShortWaitMs);
    if (groups == 0)
        return false;
    changes_.erase(changes_.begin(), changes_.begin() + static_cast<std::ptrdiff_t>(begin));
    group_ends_.erase(group_ends_.begin(), group_ends_.begin() + static_cast<std::ptrdiff_t>(groups));
    for (std::size_t& end : group_ends_)
        end -= begin;
    Reindex();
    return group_ends_.empty();
}

} // namespace tessaril
