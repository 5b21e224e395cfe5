/*
 * Reads and writes window places as text in the store. Numbers and the maximized flag go through
 * the same key, and a maximized close first writes the real place, then overwrites it with the one
 * for the next opening.
 */
#include "windows/WindowPlacement.hxx"

#include "base/Text.hxx"
#include "store/RootKeys.hxx"

#include <cmath>

namespace tessaril
{

namespace
{

// The size a maximized window's stored place is centred for.
constexpr double kCentredWidth = 9765;
constexpr double kCentredHeight = 6600;

} // namespace

double ReadStoredTwips(Store& store, std::string_view name, double fallback)
{
    // The fallback is turned into text and parsed like a stored value; it replaces a missing
    // value, not an unreadable one.
    return LeadingNumber(
        store.ReadValue(Root::LocalMachine, keys::kWindowPosition, name, NumberText(fallback)));
}

bool ReadStoredMaximized(Store& store, std::string_view name)
{
    return Lower(store.ReadValue(Root::LocalMachine, keys::kWindowPosition, name, "no")) == "yes";
}

void StorePlacement(Store& store, const PlacementNames& names, const WindowGeometry& window,
                    const WindowGeometry& jobs, ModerateSize moderate, bool whole)
{
    const auto write = [&store](std::string_view name, std::string_view value) {
        store.WriteValue(Root::LocalMachine, keys::kWindowPosition, name, value);
    };
    const auto twips = [whole](double value) {
        return NumberText(whole ? std::round(value) : value);
    };
    write(names.top, twips(window.top));
    write(names.left, twips(window.left));
    write(names.width, twips(window.width));
    write(names.height, twips(window.height));
    if (!window.maximized) {
        write(names.maximized, "no");
        return;
    }
    // These writes must come after the four above, since they replace the same names. With the
    // Jobs window at top 1000 and 8000 high, top becomes 1000 + (8000 - 6600) / 2 = 1700. The
    // whole flag does not round these.
    write(names.maximized, "yes");
    write(names.width, moderate.width);
    write(names.height, moderate.height);
    write(names.top, NumberText(jobs.top + (jobs.height - kCentredHeight) / 2));
    write(names.left, NumberText(jobs.left + (jobs.width - kCentredWidth) / 2));
}

} // namespace tessaril
