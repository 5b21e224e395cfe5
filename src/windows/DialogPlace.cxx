/*
 * Works out where a dialog opens, from its stored place or centred over another window, and writes
 * that place back when it closes.
 */
#include "windows/DialogPlace.hxx"

#include "base/Text.hxx"
#include "store/RootKeys.hxx"

namespace tessaril
{

WindowGeometry CentredOver(const WindowGeometry& over, double width, double height)
{
    WindowGeometry g;
    g.width = width;
    g.height = height;
    // A dialog 8100 wide over a window at left 1000 and 10000 wide gets left 1950. One larger than
    // the window sticks out equally on both sides.
    g.left = over.left + (over.width - width) / 2;
    g.top = over.top + (over.height - height) / 2;
    return g;
}

void PlaceDialog(Store& store, Screen& screen, std::string_view top_name,
                 std::string_view left_name, const WindowGeometry& over, WindowGeometry& dialog)
{
    // Serves twice: as the fallback for a missing value and as the replacement for one off the
    // screen.
    const WindowGeometry centred = CentredOver(over, dialog.width, dialog.height);
    double top = LeadingNumber(store.ReadValue(Root::LocalMachine, keys::kWindowPosition, top_name,
                                               NumberText(centred.top)));
    double left = LeadingNumber(store.ReadValue(Root::LocalMachine, keys::kWindowPosition,
                                                left_name, NumberText(centred.left)));
    const ScreenSize size = screen.SizeTwips();
    // Each coordinate is judged alone: a stored top of 300 with a left of -50 keeps the top and
    // takes only the centred left.
    if (top > size.height || top < 0)
        top = centred.top;
    if (left > size.width || left < 0)
        left = centred.left;
    dialog.top = top;
    dialog.left = left;
}

void StoreDialogPlace(Store& store, std::string_view top_name, std::string_view left_name,
                      const WindowGeometry& dialog)
{
    store.WriteValue(Root::LocalMachine, keys::kWindowPosition, top_name, NumberText(dialog.top));
    store.WriteValue(Root::LocalMachine, keys::kWindowPosition, left_name, NumberText(dialog.left));
}

} // namespace tessaril
