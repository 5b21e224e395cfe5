// The Shuffle and Cue boxes of the rotation windows and the options they stand for. Whenever a
// box changes, by a click or by the program, its handling stores the option under the list's
// key ("yes" ticked, "no" clear); the Shuffle box also recaptions the choose-next button.
// User-interface thread only.
#pragma once

#include "store/Store.hxx"
#include "windowstate/RotationWindowState.hxx"

namespace tessaril
{

// What a change of the box does; call after the box has changed (a click).
void ShuffleBoxChanged(Store& store, RotationWindowState& window);
void CueBoxChanged(Store& store, RotationWindowState& window);

// The program ticks or clears a box. As with a click, the handling runs only when the box
// actually changes state: a box that already shows the wanted state is left alone.
void SetShuffleBox(Store& store, RotationWindowState& window, bool ticked);
void SetCueBox(Store& store, RotationWindowState& window, bool ticked);

} // namespace tessaril
