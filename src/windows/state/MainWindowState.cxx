/*
 * Registers the controls that the main windows share, so that scripts and views can look them up
 * by name. It runs before the constructor of the derived window, which adds its own controls after
 * these.
 */
#include "windows/state/MainWindowState.hxx"

#include <initializer_list>

namespace tessaril
{

MainWindowState::MainWindowState(std::string_view name) : WindowState(name)
{
    Register("lblplay", lblplay);
    Register("lblpos", lblpos);
    Register("lbltime", lbltime);
    Register("lbldate", lbldate);
    Register("lbljobstatus", lbljobstatus);
    Register("lblcountdown", lblcountdown);
    Register("lblothertimers", lblothertimers);
    Register("Label3", Label3);
    Register("Label4", Label4);
    Register("lbltimer", lbltimer);
    Register("cancelshutdown", cancelshutdown);
    Register("lblwait", lblwait);
    // Starts disabled; registering it further down does not change that.
    Command12.SetEnabled(false);
    Register("Command1", Command1);
    Register("Command7", Command7);
    Register("Command2", Command2);
    Register("Command6", Command6);
    Register("Command12", Command12);
    Register("mnuviewlog", mnuviewlog);
    // Menu items without a name are registered under their current caption, access-key "&"
    // included.
    for (MenuItem* item : {&configure_item, &quit_item, &about_item, &quicklists_item,
                           &refresh_item, &minimize_item})
        Register(item->Text(), *item);
    // The quit item is now registered twice, by caption and as mnuexit; both names lead to the
    // same object.
    Register("mnuexit", quit_item);
    Register("Label11", Label11);
    Register("Command3", Command3);
    Register("Command4", Command4);
    Register("Command5", Command5);
    Register("Label9", Label9);
    Register("Command9", Command9);
    Register("Command10", Command10);
    Register("Command11", Command11);
    Register("List1", List1);
}

} // namespace tessaril
