// Where a dialog opens and what it keeps of its place. A dialog with a stored place opens
// there, and one without opens centred over the window it belongs to; a stored place that lies
// off the screen (a screen since made smaller, a second screen since taken away) is taken as
// none, as for the main windows, so that no dialog opens where nobody can see or close it.
#pragma once

#include "platform/Screen.hxx"
#include "store/Store.hxx"
#include "windowstate/WindowState.hxx"

#include <string_view>

namespace tessaril
{

// The place of a window of that size centred over another (twips; the size is kept).
WindowGeometry CentredOver(const WindowGeometry& over, double width, double height);

// Sets dialog's place from the values top_name and left_name of WindowPosition, read with the
// fallback of centred over `over`.
void PlaceDialog(Store& store, Screen& screen, std::string_view top_name,
                 std::string_view left_name, const WindowGeometry& over, WindowGeometry& dialog);

// Writes the dialog's place to those two values, as it unloads.
void StoreDialogPlace(Store& store, std::string_view top_name, std::string_view left_name,
                      const WindowGeometry& dialog);

} // namespace tessaril
