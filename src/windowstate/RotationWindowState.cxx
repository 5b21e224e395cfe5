/*
 * Turns one shared window design into either the Jingles or the Heavy Rotation window, chosen by
 * the kind given to the constructor. Captions come first, then registration under the names each
 * window answers to, then shortcuts, menus and places. The order matters for the file menu items,
 * whose captions serve as their registered names. Controls set here but not declared in this class
 * come from MainWindowState, which is constructed before this body runs.
 */
#include "windowstate/RotationWindowState.hxx"

#include <initializer_list>
#include <utility>

namespace tessaril
{

RotationWindowState::RotationWindowState(RotationKind kind)
    : MainWindowState(kind == RotationKind::Jingles ? "jingles" : "hvr"), kind_(kind)
{
    const bool jingles = kind == RotationKind::Jingles;
    // One status frame for both windows: the Heavy Rotation window carries the same design text
    // until the first pass writes its own countdown.
    lblcountdown.SetText("Running jingle x in :");
    // Only the wording is set here; the notice's position is worked out at the end, from the
    // list's place.
    lblwait.SetText(jingles ? "Deleting jingles ..." : "Deleting songs ...");

    Command6.SetText(jingles ? "Run jingle" : "Run song");
    Command1.SetText(jingles ? "Add jingle" : "Add song");
    Command7.SetText(jingles ? "Edit jingle file" : "Edit song file");
    Command2.SetText(jingles ? "Delete selected jingle(s)" : "Delete selected song(s)");
    (jingles ? Command10 : Command11).SetEnabled(false);
    Label1.SetText(jingles ? "Play a jingle every :" : "Play a song every :");
    interval_line.SetText(jingles ? "Playing a jingle every 0 minutes."
                                  : "Playing a song every 0 minutes.");
    // SetCaption, not SetText: a check box's Text() is its state, and the words beside it are held
    // separately.
    Check2.SetCaption(jingles ? "Cue jingles" : "Cue songs");
    butrandomize.SetText(jingles ? "Choose next jingle" : "Choose next song");

    // The same member answers to a different name in each window, so a lookup must use the name
    // that belongs to that window: "enabjingles" finds nothing on "hvr".
    Register(jingles ? "enabjingles" : "enabhvr", switch_field);
    Register(jingles ? "nextjng" : "nextsong", next_field);
    Register(jingles ? "lbljingint" : "lblhvrint", interval_line);
    next_line.SetText(jingles ? "Next jingle to be run :" : "Next song to be run :");
    Register(jingles ? "lblnextjng" : "lblnextsong", next_line);
    Register("Label1", Label1);
    Register("Text1", Text1);
    Register("Label2", Label2);
    Register("Command8", Command8);
    Register("Check1", Check1);
    Register("Check2", Check2);
    Register("butrandomize", butrandomize);
    load_list.SetText(jingles ? "&Load jingle list" : "&Load song list");
    add_list.SetText(jingles ? "Add &jingle list" : "Add &song list");
    save_list.SetText(jingles ? "&Save jingle list" : "&Save song list");
    // The caption has to be set before this line, since its text at this moment becomes the name.
    // The access key mark is part of it: the Jingles window registers "&Load jingle list".
    // Register stores its own copy, so a later caption change leaves the registered name as it
    // was.
    Register(load_list.Text(), load_list);
    Register(add_list.Text(), add_list);
    Register(save_list.Text(), save_list);
    add_item.SetText(jingles ? "&Add jingle" : "&Add song");
    edit_item.SetText(jingles ? "&Edit jingle" : "&Edit song file");
    delete_item.SetText(jingles ? "&Delete jingle(s)" : "&Delete song(s)");
    for (MenuItem* item : {&add_item, &edit_item, &delete_item})
        Register(item->Text(), *item);

    caption.SetText(jingles ? "Tessaril [Jingles]" : "Tessaril [Heavy Rotation]");
    // Three characters allow at most 999 minutes to be typed.
    Text1.SetMaxLength(3);
    // Delete in the list is "Delete selected".
    List1.SetKeyCommand(ListBox::Key::Delete, &Command2);
    // delete_item gets no shortcut in this table; the Delete key is bound on the list itself, to
    // Command2.
    for (auto [item, shortcut] : {std::pair<MenuItem*, const char*>{&load_list, "Ctrl+O"},
                                  {&add_list, "Ctrl+A"},
                                  {&save_list, "Ctrl+S"},
                                  {&add_item, "F2"},
                                  {&edit_item, "Ctrl+E"},
                                  {&configure_item, "Ctrl+P"},
                                  {&quit_item, "Ctrl+Q"},
                                  {&about_item, "F1"},
                                  {&refresh_item, "F5"}})
        item->SetShortcut(shortcut);

    // The menus point at this window's own items, so a caption or state changed later on an item
    // shows through them without rebuilding the menus.
    menus = {
        {"&File",
         {&load_list, &add_list, &save_list, &add_item, &edit_item, &delete_item, nullptr,
          &configure_item, nullptr, &quit_item}},
        WindowMenu(),
    };

    // The right-hand column's places, in twips: the item commands in three rows, the interval
    // row, the two boxes, above the switch and navigation rows all three windows share.
    const std::pair<Control*, ControlPlace> places[] = {
        {&Command1, {6660, 2115, 1935, 390}},     {&Command7, {8745, 2115, 1935, 390}},
        {&Command2, {6660, 2610, 2565, 390}},     {&Command6, {9300, 2610, 1380, 390}},
        {&butrandomize, {6660, 3105, 2565, 390}}, {&Command12, {9300, 3105, 1380, 390}},
        {&Label1, {6660, 3765, 1680, 225}},       {&Text1, {8370, 3720, 555, 315}},
        {&Label2, {8985, 3765, 765, 225}},        {&Command8, {9780, 3705, 900, 345}},
        {&Check1, {6660, 4290, 1455, 285}},       {&Check2, {9300, 4290, 1380, 285}},
    };
    // Every row in the table runs from 6660 to 10680. In the first, Command1 ends at 6660 + 1935 =
    // 8595 and Command7 spans 8745 to 10680, so widening one control means moving or narrowing its
    // neighbour.
    for (const auto& [control, place] : places)
        control->SetPlace(place);
    // The deletion notice stands in the middle of the list.
    const ControlPlace& list = List1.Place();
    // Half the spare room goes on each side: a list at 100 that is 500 wide, with a notice 200
    // wide, gives 100 + 300 / 2 = 250. The list's place and the notice's size must be set before
    // this.
    lblwait_geometry.left = list.left + (list.width - lblwait_geometry.width) / 2;
    lblwait_geometry.top = list.top + (list.height - lblwait_geometry.height) / 2;
}

} // namespace tessaril
