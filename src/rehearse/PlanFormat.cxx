/*
 * Writes a finished plan to a stream, either as plain lines or as one JSON object. Both forms go
 * through the events and then the warnings in the order the plan holds them, so sorting is up to
 * whoever made the plan. Free texts reach the JSON through JsonString, which checks them with
 * Utf8Length and keeps the result valid UTF-8 whatever bytes come in.
 */
#include "rehearse/PlanFormat.hxx"

#include <cstdio>

namespace tessaril::rehearse
{

namespace
{

// The length of the UTF-8 sequence at text[at], or 0 when no valid one starts there.
std::size_t Utf8Length(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    std::size_t length = 0;
    unsigned least = 0;
    if (first < 0x80)
        return 1;
    // The lead byte gives the sequence's length; least is the smallest number that needs so many
    // bytes, by which overlong forms are found below.
    if ((first & 0xE0) == 0xC0) {
        length = 2;
        least = 0x80;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3;
        least = 0x800;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4;
        least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is not valid, and the bytes past the end must not
    // be read.
    if (at + length > text.size())
        return 0;
    // Drops the length bits of the lead byte; for two bytes the mask is 0x1F. 0xC3 0xA9 gives 3,
    // then 3 * 64 + 0x29 = 0xE9.
    unsigned code = first & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, UTF-16 halves and numbers past Unicode are not UTF-8.
    if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

std::string Escaped(unsigned code)
{
    // Room for a backslash, "u", four digits and the end mark, which is enough because the callers
    // pass a single byte's value.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", code);
    return buffer;
}

// The quotes are part of the result, since null must stand without them.
std::string TimeOrNull(const std::optional<int>& time)
{
    return time ? "\"" + ClockText(*time) + "\"" : "null";
}

} // namespace

std::string_view BandWord(Band band)
{
    switch (band) {
    case Band::Jobs:
        return "jobs";
    case Band::Jingles:
        return "jingles";
    case Band::Songs:
        return "hvr";
    case Band::LiveFeed:
        return "live";
    case Band::Watchdogs:
        return "watchdogs";
    }
    // Reached only by a value outside the enumeration.
    return "jobs";
}

std::string JsonString(std::string_view text)
{
    std::string out = "\"";
    // The loop header does not advance: each branch moves on by the bytes it has used, one or a
    // whole sequence.
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A continue here goes to the next character of the loop; only the default leaves the
        // switch for the checks below.
        switch (c) {
        case '"':
            out += "\\\"";
            ++i;
            continue;
        case '\\':
            out += "\\\\";
            ++i;
            continue;
        case '\n':
            out += "\\n";
            ++i;
            continue;
        case '\r':
            out += "\\r";
            ++i;
            continue;
        case '\t':
            out += "\\t";
            ++i;
            continue;
        default:
            break;
        }
        // JSON allows no raw control characters inside a string.
        if (c < 0x20) {
            out += Escaped(c);
            ++i;
            continue;
        }
        const std::size_t length = Utf8Length(text, i);
        if (length == 0) {
            out += Escaped(c);
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    out += '"';
    return out;
}

void WritePlanText(const Plan& plan, std::ostream& out)
{
    for (const Event& event : plan.events)
        out << ClockText(event.time) << ' ' << KindWord(event.kind) << ' ' << event.text << '\n';
    out << "warnings:\n";
    for (const Warning& warning : plan.warnings)
        out << (warning.time ? ClockText(*warning.time) : std::string("--:--:--")) << ' '
            << KindWord(warning.kind) << ' ' << warning.text << '\n';
}

void WritePlanJson(const Plan& plan, std::ostream& out)
{
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", plan.date.year, plan.date.month,
                  plan.date.day);
    out << "{\"date\":\"" << date << "\",\"from\":\"" << ClockText(plan.from) << "\",\"until\":\""
        << ClockText(plan.until) << "\",\"cancelled\":" << (plan.cancelled ? "true" : "false")
        << ",\"ended_at\":" << TimeOrNull(plan.ended_at) << ",\n\"events\":[";
    // A plain line break before the first item and a comma with one before the others, so no comma
    // trails and an empty list stays "[]".
    const char* separator = "\n";
    for (const Event& event : plan.events) {
        out << separator << "{\"time\":\"" << ClockText(event.time) << "\",\"kind\":\""
            << KindWord(event.kind) << "\",\"band\":\"" << BandWord(event.band)
            << "\",\"text\":" << JsonString(event.text) << ",\"number\":" << event.number
            << ",\"name\":" << JsonString(event.name) << ",\"ok\":" << (event.ok ? "true" : "false")
            << ",\"seconds\":" << event.seconds << "}";
        separator = ",\n";
    }
    out << "],\n\"warnings\":[";
    separator = "\n";
    for (const Warning& warning : plan.warnings) {
        out << separator << "{\"time\":" << TimeOrNull(warning.time) << ",\"kind\":\""
            << KindWord(warning.kind) << "\",\"text\":" << JsonString(warning.text) << "}";
        separator = ",\n";
    }
    out << "]}\n";
}

} // namespace tessaril::rehearse
