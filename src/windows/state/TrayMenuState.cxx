#include "windows/state/TrayMenuState.hxx"

namespace tessaril
{

TrayMenuState::TrayMenuState() : WindowState("tray")
{
    Register("mnurest", mnurest);
    Register("mnudis", mnudis);
}

} // namespace tessaril
