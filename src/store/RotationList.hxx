// The two rotation lists, jingles and heavy-rotation songs: one stored layout, two sets of
// names. Items are numbered 1 .. count without gaps; every change here keeps that.
#pragma once

#include "store/RotationKeys.hxx"
#include "store/Store.hxx"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaril
{

struct RotationList {
    // The list's key, count value and item prefix (item N is prefix followed by N).
    std::string_view key;
    std::string_view count_name;
    std::string_view item_prefix;
    // What a missing interval (seconds) means.
    std::string_view interval_fallback;
    // The window that shows it, its caption, and the state fields that go with the list.
    std::string_view window;
    std::string_view caption;
    std::string_view next_field;
    std::string_view switch_field;
    std::string_view due_field;

    std::string ItemName(long long n) const;
};

// Which of the two lists: it picks the list, its window and the engine's texts for it.
enum class RotationKind { Jingles, Songs };

inline constexpr RotationList kJingleList{
    keys::kJingles,
    keys::rotation::kJngno,
    keys::rotation::kJngPrefix,
    "300",
    "jingles",
    "Tessaril [Jingles]",
    "nextjng",
    "enabjingles",
    "lbljngcnt",
};

inline constexpr RotationList kSongList{
    keys::kHVRSongs,
    keys::rotation::kSongno,
    keys::rotation::kSongPrefix,
    "1500",
    "hvr",
    "Tessaril [Heavy Rotation]",
    "nextsong",
    "enabhvr",
    "lblhvrcnt",
};

constexpr const RotationList& ListOf(RotationKind kind)
{
    return kind == RotationKind::Jingles ? kJingleList : kSongList;
}

// The count read by its leading number; missing is 0.
long long ItemCount(Store& store, const RotationList& list);

// Item n's path, "" when missing.
std::string ReadItem(Store& store, const RotationList& list, long long n);

// The lines the list's window shows: "N. path" for every item that is not blank, a path of
// more than longest characters (52 in the rotation windows) cut to its first 3, "..." and its
// last longest - 6, so that it is longest characters in all.
std::vector<std::string> DisplayLines(Store& store, const RotationList& list,
                                      std::size_t longest = 52);

// Makes the path the new last item.
void AppendItem(Store& store, const RotationList& list, std::string_view path);

// The paths as new last items, in their order, in one transaction: the same items and count as
// AppendItem called for each in turn, with the count read and written once. No paths, no write.
void AppendItems(Store& store, const RotationList& list, std::span<const std::string> paths);

// Replaces the path of item n; the count stays.
void SetItem(Store& store, const RotationList& list, long long n, std::string_view path);

// Removes every item and writes the count "0", in one transaction.
void ClearItems(Store& store, const RotationList& list);

// Deletes the item shown at that 0-based line position (item position + 1) and moves the later
// items down, in one transaction. A position past the last item changes nothing. The shown
// list is not rebuilt.
void DeleteItem(Store& store, const RotationList& list, std::int16_t position);
void DeleteJingles(Store& store, std::int16_t position);
void DeleteSongs(Store& store, std::int16_t position);

} // namespace tessaril
