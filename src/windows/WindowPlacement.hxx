// Window places kept in the store under WindowPosition, in twips as decimal text: read with a
// fallback for a missing value, and written when a window closes.
#pragma once

#include "store/Store.hxx"
#include "windowstate/WindowState.hxx"

#include <string_view>

namespace tessaril
{

// The names under WindowPosition that keep a resizable window's place, size and maximized state.
struct PlacementNames {
    std::string_view top;
    std::string_view left;
    std::string_view width;
    std::string_view height;
    std::string_view maximized;
};

// A stored coordinate or size under WindowPosition, by its leading number; fallback when missing.
double ReadStoredTwips(Store& store, std::string_view name, double fallback);
// Whether a window was closed maximized: its value reads "yes" in any letter case.
bool ReadStoredMaximized(Store& store, std::string_view name);

// What a resizable window stores when it closes: its place and size (as whole twips when
// whole is set) and "no"; closed maximized, "yes" with a moderate size and a place centred over
// the Jobs window for 9765 by 6600 twips, so that its next normal opening is not huge.
struct ModerateSize {
    std::string_view width;
    std::string_view height;
};
void StorePlacement(Store& store, const PlacementNames& names, const WindowGeometry& window,
                    const WindowGeometry& jobs, ModerateSize moderate, bool whole);

} // namespace tessaril
