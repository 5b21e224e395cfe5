#include "windowstate/TrayMenuState.hxx"

namespace tessaril
{

TrayMenuState::TrayMenuState() : WindowState("tray")
{
    Register("mnurest", mnurest);
    Register("mnudis", mnudis);
    Register("mnuext", mnuext);
    Register("tooltip", tooltip);
    // The name the main windows' quit item answers to reaches the same command here.
    Register("mnuexit", mnuext);
}

} // namespace tessaril
