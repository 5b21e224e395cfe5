/*
 * Carries a change of a rotation window's two check boxes into the store and, for Shuffle, into a
 * button caption. Clicks and program changes end in the same two Changed routines, which take the
 * new state from the window rather than from an argument.
 */
#include "rotation/RotationOptions.hxx"

#include "store/RotationKeys.hxx"
#include "store/RotationList.hxx"

namespace tessaril
{

void ShuffleBoxChanged(Store& store, RotationWindowState& window)
{
    const bool ticked = window.Check1.Checked();
    if (ticked)
        window.butrandomize.SetText("Randomize");
    else
        window.butrandomize.SetText(window.Kind() == RotationKind::Jingles ? "Choose next jingle"
                                                                           : "Choose next song");
    store.WriteValue(Root::LocalMachine, ListOf(window.Kind()).key, keys::rotation::kShuffle,
                     ticked ? "yes" : "no");
}

void CueBoxChanged(Store& store, RotationWindowState& window)
{
    store.WriteValue(Root::LocalMachine, ListOf(window.Kind()).key, keys::rotation::kCue,
                     window.Check2.Checked() ? "yes" : "no");
}

void SetShuffleBox(Store& store, RotationWindowState& window, bool ticked)
{
    if (window.Check1.Checked() == ticked)
        return;
    // The box is set first because ShuffleBoxChanged reads it to pick both the caption and the
    // stored value.
    window.Check1.SetChecked(ticked);
    ShuffleBoxChanged(store, window);
}

void SetCueBox(Store& store, RotationWindowState& window, bool ticked)
{
    if (window.Check2.Checked() == ticked)
        return;
    window.Check2.SetChecked(ticked);
    CueBoxChanged(store, window);
}

} // namespace tessaril
