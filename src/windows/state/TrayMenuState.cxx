/*
 * Registers the tray items under fixed names, because their captions change.
 */
#include "windows/state/TrayMenuState.hxx"

namespace tessaril
{

TrayMenuState::TrayMenuState() : WindowState("tray")
{
    Register("mnurest", mnurest);
    Register("mnudis", mnudis);
    Register("mnuext", mnuext);
}

} // namespace tessaril
