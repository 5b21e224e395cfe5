// The QuickLists' key and value names: lstno and the playlists lst1 .. lst<lstno>, numbered as
// the rotation lists' items are, so the same numbered-list operations serve them.
#pragma once

#include "store/RotationList.hxx"

#include <string_view>

namespace tessaril
{

namespace keys
{
inline constexpr std::string_view kQuickLists = "SOFTWARE\\Mirelda\\Tessaril\\QuickLists";
namespace quicklists
{
inline constexpr std::string_view kLstno = "lstno";
inline constexpr std::string_view kLstPrefix = "lst";
} // namespace quicklists
} // namespace keys

// The QuickLists as a numbered list: count lstno, item N lst<N>. It has no interval, window
// fields or due time of its own.
inline constexpr RotationList kQuickList{
    keys::kQuickLists,
    keys::quicklists::kLstno,
    keys::quicklists::kLstPrefix,
    "",
    "qlist",
    "",
    "",
    "",
    "",
};

} // namespace tessaril
