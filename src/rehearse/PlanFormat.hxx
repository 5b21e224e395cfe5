// The plan as text and as JSON, for tessaril-sim and for anyone who copies it out.
//
// Text: one line per event, "HH:MM:SS kind text", in time order; then the line "warnings:" and
// one line per warning, "HH:MM:SS kind text", with "--:--:--" for what holds all day.
// JSON: one object with the day ("date", "from", "until", "cancelled", "ended_at") and the
// lists "events" (time, kind, band, text, number, name, ok, seconds) and "warnings" (time,
// kind, text), the same fields as the text's lines. Texts are UTF-8; a byte that is not part
// of UTF-8 is written as the character of the same number.
#pragma once

#include "rehearse/Rehearsal.hxx"

#include <ostream>
#include <string>
#include <string_view>

namespace tessaril::rehearse
{

std::string_view BandWord(Band band);

void WritePlanText(const Plan& plan, std::ostream& out);
void WritePlanJson(const Plan& plan, std::ostream& out);

// A JSON string literal of text, quotes included.
std::string JsonString(std::string_view text);

} // namespace tessaril::rehearse
