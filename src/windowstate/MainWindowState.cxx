/*
 * Registers and places the controls common to the main windows, and builds the Window menu they
 * can share. The constructor runs before that of the derived window, which can then change
 * captions and add its own controls. The job buttons, Command1, Command2, Command6, Command7 and
 * Command12, get no place here.
 */
#include "windowstate/MainWindowState.hxx"

#include <initializer_list>
#include <utility>

namespace tessaril
{

MainWindowState::MainWindowState(std::string_view name) : WindowState(name)
{
    Register("caption", caption);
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
    Command12.SetEnabled(false);
    Register("Command1", Command1);
    Register("Command7", Command7);
    Register("Command2", Command2);
    Register("Command6", Command6);
    Register("Command12", Command12);
    Register("mnuviewlog", mnuviewlog);
    // Captions serve as names here, so the wording of an item is also what a script must use to
    // find it.
    for (MenuItem* item : {&configure_item, &quit_item, &about_item, &quicklists_item,
                           &refresh_item, &minimize_item})
        Register(item->Text(), *item);
    // A second name for the item already registered by its caption; Names() therefore lists it
    // twice.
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

    // The places the windows' design gives, in twips.
    const std::pair<Control*, ControlPlace> places[] = {
        {&List1, {30, 2130, 6495, 5100}},      {&Label11, {6660, 5580, 0, 0}},
        {&Command3, {6660, 5820, 1275, 510}},  {&Command4, {8025, 5820, 1275, 510}},
        {&Command5, {9405, 5820, 1275, 510}},  {&Label9, {6660, 6450, 0, 0}},
        {&Command9, {6660, 6720, 1275, 510}},  {&Command10, {8025, 6720, 1275, 510}},
        {&Command11, {9405, 6720, 1275, 510}}, {&cancelshutdown, {9360, 5310, 1320, 225}},
        {&lbltimer, {6645, 5295, 4005, 240}},
    };
    // cancelshutdown lies over the right end of the banner: lbltimer runs from 6645 to 10650 and
    // the button starts at 9360. Label11 and Label9 get a position but no size.
    for (const auto& [control, place] : places)
        control->SetPlace(place);
}

Menu MainWindowState::WindowMenu()
{
    // The entries point at this window's own items, so the menu must not be used after the window
    // state is gone. A nullptr parts two groups.
    return {"&Window",
            {&about_item, &quicklists_item, &mnuviewlog, nullptr, &refresh_item, nullptr,
             &minimize_item}};
}

} // namespace tessaril
