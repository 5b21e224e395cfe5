// The reading rules for stored and typed texts. Every setting, job value and list value is
// text; these are the only places that decide what such a text means, so that every reader
// reads it the same way.
#pragma once

#include <string>
#include <string_view>

namespace tessaril {

// The leading decimal number of a text: blanks skipped, an optional sign, digits, an optional
// fraction. Reading stops at the first character that cannot continue the number; a text
// without a number reads as 0 ("10 min" is 10, "5.5" is 5.5, "abc" is 0).
double LeadingNumber(std::string_view text);

// LeadingNumber cut to a whole number (toward zero), clamped to the range of long long.
long long LeadingInteger(std::string_view text);

// A job task switch: on when its lower-cased text equals "on"; anything else ("yes" too) is off.
bool IsOn(std::string_view text);

// A path value is present when it sorts after "0" by character code: "0", "" and texts
// beginning with a blank, "-" or "." mean none.
bool PathPresent(std::string_view text);

// A byte below 0x20 or DEL among the text: a line break, a tab, an escape.
bool HasControlCharacter(std::string_view text);

// Blanks (spaces and tabs) removed from both ends.
std::string Trim(std::string_view text);

// ASCII lower case; other bytes (UTF-8 sequences among them) unchanged.
std::string Lower(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Number of characters (UTF-8 code points) of a text.
std::size_t CharCount(std::string_view text);
// The first n characters (code points) of a text.
std::string FirstChars(std::string_view text, std::size_t n);
// The last n characters (code points) of a text.
std::string LastChars(std::string_view text, std::size_t n);

// When the text has more than max characters: its first keep characters followed by "...".
// Otherwise the text unchanged. CutWithDots(name, 35, 32) is the job-list rule.
std::string CutWithDots(std::string_view text, std::size_t max, std::size_t keep);

// Decimal text of a number without needless digits: 300 -> "300", 5.5 -> "5.5".
std::string NumberText(double value);

} // namespace tessaril
