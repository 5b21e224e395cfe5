#include "store/RotationList.hxx"

#include "base/Text.hxx"

#include <algorithm>
#include <string>
#include <string_view>

namespace tessaril
{

std::string RotationList::ItemName(long long n) const
{
    std::string name(item_prefix);
    name += std::to_string(n);
    return name;
}

namespace
{

// The last item number the walks over a list's items need to reach: its count, or the highest
// item the key holds a value for when that is lower. Items past it read as "" and there is
// nothing of them to delete, so stopping there changes nothing; a damaged count of billions
// would otherwise hold the program at the walk for good.
long long LastItemToVisit(Store& store, const RotationList& list, long long count)
{
    long long highest = 0;
    for (const std::string& name : store.ValueNames(Root::LocalMachine, list.key)) {
        if (name.size() <= list.item_prefix.size() ||
            !EqualsIgnoreCase(std::string_view(name).substr(0, list.item_prefix.size()),
                              list.item_prefix))
            continue;
        // Item N is named with N in plain decimal: no sign, no leading zero.
        const std::string_view digits = std::string_view(name).substr(list.item_prefix.size());
        if (digits.size() > 18 || digits.front() == '0' ||
            digits.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        highest = std::max(highest, std::stoll(std::string(digits)));
    }
    return std::min(count, highest);
}

} // namespace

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
    // One snapshot for the whole list: a read costs far less inside it than on its own.
    ReadTransaction snapshot(store);
    const long long count = LastItemToVisit(store, list, ItemCount(store, list));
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

void AppendItems(Store& store, const RotationList& list, std::span<const std::string> paths)
{
    if (paths.empty())
        return;
    // A list of thousands loads in one go: within the transaction no one sees the count
    // between two items, so it need not be written after each.
    Transaction transaction(store);
    long long n = ItemCount(store, list);
    for (const std::string& path : paths)
        store.WriteValue(Root::LocalMachine, list.key, list.ItemName(++n), path);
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
    const long long count = LastItemToVisit(store, list, ItemCount(store, list));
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
    const long long last = LastItemToVisit(store, list, count);
    for (long long i = k; i < count && i <= last; ++i)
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
