#include "store/RotationList.hxx"

#include "base/Text.hxx"

namespace tessaril
{

std::string RotationList::ItemName(long long n) const
{
    std::string name(item_prefix);
    name += std::to_string(n);
    return name;
}

long long ItemCount(Store& store, const RotationList& list)
{
    return LeadingInteger(store.ReadValue(Root::LocalMachine, list.key, list.count_name, "0"));
}

std::string ReadItem(Store& store, const RotationList& list, long long n)
{
    return store.ReadValue(Root::LocalMachine, list.key, list.ItemName(n), "");
}

std::vector<std::string> DisplayLines(Store& store, const RotationList& list, std::size_t longest)
{
    std::vector<std::string> lines;
    const long long count = ItemCount(store, list);
    for (long long n = 1; n <= count; ++n) {
        const std::string path = ReadItem(store, list, n);
        if (Trim(path).empty())
            continue;
        std::string line = std::to_string(n) + ". ";
        if (CharCount(path) > longest && longest > 6)
            line += FirstChars(path, 3) + "..." + LastChars(path, longest - 6);
        else
            line += path;
        lines.push_back(std::move(line));
    }
    return lines;
}

void AppendItem(Store& store, const RotationList& list, std::string_view path)
{
    Transaction transaction(store);
    const long long n = ItemCount(store, list) + 1;
    store.WriteValue(Root::LocalMachine, list.key, list.ItemName(n), path);
    store.WriteValue(Root::LocalMachine, list.key, list.count_name, std::to_string(n));
    transaction.Commit();
}

void SetItem(Store& store, const RotationList& list, long long n, std::string_view path)
{
    store.WriteValue(Root::LocalMachine, list.key, list.ItemName(n), path);
}

void ClearItems(Store& store, const RotationList& list)
{
    Transaction transaction(store);
    const long long count = ItemCount(store, list);
    for (long long n = 1; n <= count; ++n)
        store.DeleteValue(Root::LocalMachine, list.key, list.ItemName(n));
    store.WriteValue(Root::LocalMachine, list.key, list.count_name, "0");
    transaction.Commit();
}

void DeleteItem(Store& store, const RotationList& list, std::int16_t position)
{
    Transaction transaction(store);
    const long long count = ItemCount(store, list);
    const long long k = static_cast<long long>(position) + 1;
    // A negative position names no item; without this guard it would delete the last one.
    if (count <= 0 || k < 1 || k > count)
        return;
    for (long long i = k; i < count; ++i)
        store.WriteValue(Root::LocalMachine, list.key, list.ItemName(i),
                         ReadItem(store, list, i + 1));
    store.DeleteValue(Root::LocalMachine, list.key, list.ItemName(count));
    store.WriteValue(Root::LocalMachine, list.key, list.count_name, std::to_string(count - 1));
    transaction.Commit();
}

void DeleteJingles(Store& store, std::int16_t position)
{
    DeleteItem(store, kJingleList, position);
}

void DeleteSongs(Store& store, std::int16_t position)
{
    DeleteItem(store, kSongList, position);
}

} // namespace tessaril
