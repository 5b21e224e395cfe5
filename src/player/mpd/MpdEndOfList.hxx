// What keeps MPD from holding up the program at the end of a song.
//
// When MPD's player thread has handed the last of a song to the outputs, an output that holds
// audio (a sound server's buffer: up to two seconds) still has that much of it to play. If
// nothing is queued after the song, the player thread waits for the output to play it all out
// before it takes its next command; and a change to what is queued after the song (a clear, an
// add in front of it, a play) in that last while makes it wait just as long. Every command that
// needs the player thread (status, add, delete, play) waits with it, and so would every job,
// insert and cue in the last moments of a song, above all of a song left alone by a clear.
//
// So a short piece of silence is put behind the song on air before its last seconds begin,
// while that change is still harmless, and nothing touches what follows the song after that:
// what the program adds goes in behind the piece. Behind the last song of the queue a few
// pieces are kept, so the player thread always has a next song. Outputs that play to nowhere
// (null, a pipe, a stream) hold nothing back and need none of this.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaril
{

// One piece of silence: short, so that what follows it comes with no more gap between songs
// than a player that is not gapless leaves anyway.
inline constexpr unsigned kSilencePieceMs = 100;

// The form of the decoded audio, as MPD tells it: a piece of silence must be in the form of the
// song before it, or MPD closes its output and opens it again between the two, and a sound
// server's output is played out first, which takes as long as the wait this is all about.
struct AudioForm {
    unsigned rate = 0; // frames a second
    unsigned bits = 0; // 8, 16, 24 or 32, or kFloatBits
    unsigned channels = 0;
    static constexpr unsigned kFloatBits = 0xe0; // as MPD numbers floating-point samples
    friend bool operator==(const AudioForm&, const AudioForm&) = default;
};

// The file of silence in that form, its name in folder (with a trailing separator), and its
// bytes: FLAC for 8 to 24 bits (what MPD reads back in that very form), WAV for 32-bit and
// floating-point samples. Nothing for a form no file can give (DSD, unknown).
std::optional<std::string> SilenceFileName(const AudioForm& form);
std::string SilenceBytes(const AudioForm& form, unsigned ms);

// Writes the file when it is missing or not what SilenceBytes gives. True when it is there.
bool EnsureSilenceFile(const std::string& path, const AudioForm& form, unsigned ms);

// Whether an output of this MPD plugin holds audio that MPD waits for at the end of its queue.
// Plugins not known here are taken to hold some.
bool OutputHoldsAudio(std::string_view plugin);

} // namespace tessaril
