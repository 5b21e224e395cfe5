// How a player's version number reads as text. Shared by every player, so that the version
// shown at startup and the gates that compare it read the same number the same way.
#pragma once

#include <string>

namespace tessaril
{

// The text form of the number a player reports for its version. The early 1.x numbers have
// names of their own ("1.55" ... "1.69"); any other number is written in upper-case
// hexadecimal, and the text is its first digit, a point, its second digit and its digits from
// the fourth on (the third is left out): 0x2095 reads "2.05", 0x2000 "2.00", and 0 (no player)
// "0.". The number is taken as the 32-bit value the player replies with, so a negative reply
// reads as its two's-complement digits rather than with a sign.
std::string VersionText(long number);

// The first version numbers that know the request to write the playlist, and the one for its
// length (and for reading and setting the list position): below them the player does not know
// the request at all.
inline constexpr long kWritePlaylistVersion = 5812;  // 0x16B4
inline constexpr long kPlaylistLengthVersion = 8192; // 0x2000
// Winamp 2.95's number. It passes every gate the program applies to a player's version (the
// two above, 1.7 for adding by name, 2.0 at startup), and VersionText shows it as "2.05".
inline constexpr long kWinamp295Version = 0x2095;

} // namespace tessaril
