// The Jingles window ("jingles") and the Heavy Rotation window ("hvr"): one design, two
// instances. Members that differ by window only in their name have a neutral member name here
// and are registered under each window's own name (switch_field is "enabjingles" on the
// Jingles window and "enabhvr" on the Heavy Rotation window).
#pragma once

#include "store/RotationList.hxx"
#include "windowstate/MainWindowState.hxx"

namespace tessaril
{

class RotationWindowState : public MainWindowState
{
public:
    explicit RotationWindowState(RotationKind kind);

    RotationKind Kind() const { return kind_; }

    // The list's switch ("enabjingles" / "enabhvr"): "" on, "stop" off.
    Field switch_field;
    // The item chosen to go on air next, its number as text ("nextjng" / "nextsong").
    Field next_field;
    // The interval in whole minutes ("lbljingint" / "lblhvrint").
    Label interval_line;
    // What goes on air next, or why nothing does ("lblnextjng" / "lblnextsong").
    Label next_line;
    // The interval row: "Play a jingle every :", the minutes typed (at most 3 characters),
    // "minutes.", and the "Save" button.
    Label Label1;
    EntryBox Text1;
    Label Label2{"minutes."};
    Button Command8{"Save"};
    // Shuffle: random choice of the next item; Cue: inserts wait for the song on air to end.
    CheckBox Check1{"Shuffle"};
    CheckBox Check2;
    // Chooses the next item ("Choose next jingle" / "Choose next song", "Randomize" shuffled).
    Button butrandomize;
    // File menu: replace the list from a list file, append one, save the list to one. They have
    // no names of their own and are found by their captions.
    MenuItem load_list;
    MenuItem add_list;
    MenuItem save_list;
    // File menu: the list's own items, found by their captions too.
    MenuItem add_item;
    MenuItem edit_item;
    MenuItem delete_item;

private:
    RotationKind kind_;
};

} // namespace tessaril
