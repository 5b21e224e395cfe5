/*
 * Turns scenario text into checked lists of words, and supplies the duration and quoting forms
 * that scenarios use. ParseScenario cuts the text into lines, hands each one that is neither blank
 * nor a comment to SplitWords, and passes the words to Check, which decides by the first word what
 * the rest may look like. The first line that fails ends the reading with its number and a reason.
 * Nothing is carried out here and no state is kept between calls. The helpers at the top hold the
 * tests for blanks, numbers and clock values that these functions build on.
 */
#include "Scenario.hxx"

#include "base/Time.hxx"

#include <cctype>
#include <charconv>
#include <cstdlib>

namespace tessaril::sim
{

namespace
{

// The carriage return counts as blank so that CR LF line ends do not leave one stuck to the last
// word of a line.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

bool AllDigits(std::string_view text)
{
    // An empty text is no number. Callers rely on this to refuse missing parts, such as the end of
    // "5." or the gap in "1,,2".
    if (text.empty())
        return false;
    // isdigit is undefined for negative values other than EOF, and a plain char can be negative
    // for bytes above 127, hence the cast.
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// A plain non-negative decimal number with an optional fraction ("5", "0.25").
std::optional<double> Decimal(std::string_view text)
{
    // Without a dot, find gives npos and substr(0, npos) is the whole text, so one path serves
    // both forms. ".5" and "5." are refused for an empty side, and "1.2.3" because its fraction
    // "2.3" is not all digits.
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    if (!AllDigits(whole))
        return std::nullopt;
    if (dot != std::string_view::npos && !AllDigits(text.substr(dot + 1)))
        return std::nullopt;
    // strtod by itself would also take signs, exponents, "inf" and hexadecimal, so the digit tests
    // must come first. The copy supplies the terminating zero that a string_view need not have.
    return std::strtod(std::string(text).c_str(), nullptr);
}

// A decimal number that may be negative (a place off the screen's left or top edge).
bool IsSignedDecimal(std::string_view text)
{
    // One minus sign is dropped before the test, so "-12.5" passes while "--5" and "-" do not.
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    return Decimal(text).has_value();
}

// A whole number with an optional minus; a lone "-" fails because nothing is left for AllDigits.
bool IsInteger(std::string_view text)
{
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    return AllDigits(text);
}

// Accepts "none" or digits parted by single commas. For "3,7" the loop tests "3", cuts it off with
// its comma, tests "7" and ends because no comma is left. The trailing comma of "3," leaves an
// empty part, which is refused.
bool IsLineList(std::string_view text)
{
    if (text == "none")
        return true;
    while (true) {
        const std::size_t comma = text.find(',');
        if (!AllDigits(text.substr(0, comma)))
            return false;
        if (comma == std::string_view::npos)
            return true;
        text.remove_prefix(comma + 1);
    }
}

bool IsNumberWord(std::string_view text)
{
    // More than two characters are required because a bare "0x" has no digits; it drops to
    // AllDigits, where the x fails it.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        for (char c : text.substr(2))
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return false;
        return true;
    }
    return AllDigits(text);
}

// Checks the layout by fixed positions, with the length tests first so that no index reaches past
// the end. ClockExists cuts at the same positions without testing them again, so it must be called
// after this has passed.
bool IsClock(const std::string& date, const std::string& time)
{
    if (date.size() != 10 || date[4] != '-' || date[7] != '-')
        return false;
    if (!AllDigits(date.substr(0, 4)) || !AllDigits(date.substr(5, 2)) ||
        !AllDigits(date.substr(8, 2)))
        return false;
    if (time.size() < 8 || time[2] != ':' || time[5] != ':')
        return false;
    if (!AllDigits(time.substr(0, 2)) || !AllDigits(time.substr(3, 2)) ||
        !AllDigits(time.substr(6, 2)))
        return false;
    // The fraction is optional: a point and one to three digits. "08:00:00.5" passes, "08:00:00."
    // and "08:00:00.1234" do not.
    if (time.size() > 8 && (time[8] != '.' || time.size() > 12 || !AllDigits(time.substr(9))))
        return false;
    return true;
}

// A day or a time that does not exist is as unreadable as a malformed one, and is refused
// before anything runs.
bool ClockExists(const std::string& date, const std::string& time)
{
    const Date day{std::atoi(date.substr(0, 4).c_str()), std::atoi(date.substr(5, 2).c_str()),
                   std::atoi(date.substr(8, 2).c_str())};
    // The fraction plays no part here. 24:00:00 and the leap second 23:59:60 are both refused.
    return day.Valid() && std::atoi(time.substr(0, 2).c_str()) < 24 &&
           std::atoi(time.substr(3, 2).c_str()) < 60 && std::atoi(time.substr(6, 2).c_str()) < 60;
}

} // namespace

// Walks the line once with a single index. Each turn skips blanks, then reads one word, quoted or
// plain, so blanks at the end add no empty word. On failure the words read so far are dropped; on
// success error is left untouched.
std::optional<std::vector<std::string>> SplitWords(std::string_view line, std::string& error)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i >= line.size())
            break;
        std::string word;
        // A quote opens a quoted word just at the word's start; inside a plain word it is an
        // ordinary character. Two quotes with nothing between them give an empty word, which
        // choose needs for cancelling.
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    // Taking the escaped character here keeps it from being tested as the closing
                    // quote: "a\"b" gives a"b.
                    if (i < line.size() && (line[i] == '"' || line[i] == '\\')) {
                        word += line[i++];
                        continue;
                    }
                    // Any other backslash stands for itself (paths, the "\n" of box texts).
                }
                word += c;
            }
            if (!closed) {
                error = "unterminated quote";
                return std::nullopt;
            }
            if (i < line.size() && !IsBlank(line[i])) {
                error = "a quoted word must be followed by a blank";
                return std::nullopt;
            }
        } else {
            while (i < line.size() && !IsBlank(line[i]))
                word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

// A line is stored after it has passed both SplitWords and Check. When one fails, the lines before
// it stay in the result, so the caller has to look at error to know that reading stopped early.
ParsedScenario ParseScenario(std::string_view text)
{
    ParsedScenario parsed;
    // Editors on Windows often begin a UTF-8 file with a byte-order mark; it is no word.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    int number = 0;
    while (!text.empty()) {
        // The last line may lack a line break: find then gives npos, the line is all that is left,
        // and text becomes empty, which ends the loop.
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Skipped lines are counted too, so the numbers match those an editor shows.
        ++number;
        std::size_t first = 0;
        while (first < line.size() && IsBlank(line[first]))
            ++first;
        // A # further on in the line belongs to a word. Whatever gets past this test has a
        // non-blank character, so SplitWords yields at least one word and Check can read the
        // first.
        if (first == line.size() || line[first] == '#')
            continue;
        std::string error;
        auto words = SplitWords(line, error);
        if (!words) {
            parsed.error = ScenarioError{number, error};
            return parsed;
        }
        const std::string why = Check(*words);
        if (!why.empty()) {
            parsed.error = ScenarioError{number, why};
            return parsed;
        }
        parsed.lines.push_back({number, std::move(*words)});
    }
    return parsed;
}

// The list must not be empty. Each command's branch returns, so a word that reaches the end is
// unknown. A branch must test the number of words before it indexes into them, or a short line
// would be read past its end.
std::string Check(const std::vector<std::string>& w)
{
    const std::size_t n = w.size();
    const std::string& c = w[0];
    // low and high count the command word itself, while the message speaks of the words after it:
    // count(2, 5) for file gives "'file' takes 1 to 4 words after it".
    auto count = [&](std::size_t low, std::size_t high) -> std::string {
        if (n < low || n > high)
            return "'" + c + "' takes " +
                   (low == high ? std::to_string(low - 1)
                                : std::to_string(low - 1) + " to " + std::to_string(high - 1)) +
                   " words after it";
        return "";
    };
    if (c == "clock") {
        if (auto e = count(3, 3); !e.empty())
            return e;
        if (!IsClock(w[1], w[2]))
            return "clock wants YYYY-MM-DD HH:MM:SS[.mmm]";
        return ClockExists(w[1], w[2]) ? "" : "no such date or time: " + w[1] + " " + w[2];
    }
    if (c == "set")
        return count(4, 4);
    if (c == "unset")
        return count(2, 3);
    if (c == "file") {
        if (auto e = count(2, 5); !e.empty())
            return e;
        // The test asks whether Decimal holds a value, not whether it is nonzero, so a length of 0
        // is accepted.
        return n < 3 || Decimal(w[2]) ? "" : "file wants its length in seconds";
    }
    if (c == "rmfile")
        return count(2, 2);
    if (c == "player") {
        if (n < 2)
            return "player wants what the player does";
        const std::string& what = w[1];
        // The four-word form must be tried first, since the next test allows none just two words.
        // "player none 5" matches neither and is refused by that word count.
        if (what == "none" && n == 4)
            return w[2] == "in" && ParseDuration(w[3]) ? "" : "player none wants 'in SECONDS'";
        if (what == "none" || what == "up" || what == "play" || what == "pause" || what == "stop" ||
            what == "clear")
            return count(2, 2);
        if (what == "add")
            return count(3, 3);
        if (what == "version") {
            if (auto e = count(3, 3); !e.empty())
                return e;
            return IsNumberWord(w[2]) ? "" : "player version wants a decimal or 0x number";
        }
        return "unknown player action '" + what + "'";
    }
    if (c == "start" || c == "crash")
        return count(1, 1);
    if (c == "ownfolder")
        return count(2, 2);
    if (c == "answer") {
        if (auto e = count(2, 2); !e.empty())
            return e;
        return w[1] == "Yes" || w[1] == "No" || w[1] == "OK" ? "" : "answer Yes, No or OK";
    }
    if (c == "choose")
        return n >= 2 ? "" : "choose wants a path (\"\" cancels)";
    if (c == "tray" || c == "editor") {
        if (auto e = count(2, 2); !e.empty())
            return e;
        return w[1] == "none" || w[1] == "up" ? "" : c + " wants none or up";
    }
    if (c == "write")
        return n >= 2 ? "" : "write wants a path and its lines";
    if (c == "fill") {
        if (auto e = count(3, 3); !e.empty())
            return e;
        return AllDigits(w[2]) ? "" : "fill wants a number of bytes";
    }
    if (c == "store") {
        if (auto e = count(2, 2); !e.empty())
            return e;
        return w[1] == "busy" || w[1] == "free" ? "" : "store wants busy or free";
    }
    if (c == "key")
        return count(3, 3);
    if (c == "place") {
        if (auto e = count(6, 6); !e.empty())
            return e;
        for (std::size_t i = 2; i < 6; ++i)
            if (!IsSignedDecimal(w[i]))
                return "place wants LEFT TOP WIDTH HEIGHT in twips";
        return "";
    }
    if (c == "click")
        return count(3, 3);
    if (c == "select") {
        if (auto e = count(4, 4); !e.empty())
            return e;
        return IsLineList(w[3]) ? "" : "select wants line numbers N[,N...] or none";
    }
    if (c == "dblclick") {
        if (auto e = count(4, 4); !e.empty())
            return e;
        return AllDigits(w[3]) ? "" : "dblclick wants a line number";
    }
    if (c == "type" || c == "pick")
        return count(4, 4);
    if (c == "run") {
        if (auto e = count(2, 2); !e.empty())
            return e;
        return ParseDuration(w[1]) ? "" : "run wants seconds (5, 0.25) or HH:MM:SS";
    }
    if (c == "expect") {
        if (n < 3)
            return "expect wants what to check";
        const std::string& what = w[1];
        // These fixed subjects are tested before the window forms further down, so their names
        // cannot serve as window names in an expect.
        if (what == "store" || what == "storefile") {
            if (auto e = count(5, 5); !e.empty())
                return e;
            return "";
        }
        if (what == "log")
            return count(3, 3);
        if (what == "logcount") {
            if (auto e = count(3, 3); !e.empty())
                return e;
            return AllDigits(w[2]) ? "" : "logcount wants a number";
        }
        if (what == "player") {
            const std::string& state = w[2];
            if (state == "playing" || state == "paused" || state == "stopped" || state == "none")
                return count(3, 3);
            if (state == "current" || state == "list")
                return count(4, 4);
            return "unknown player check '" + state + "'";
        }
        if (what == "box")
            return count(4, 4);
        if (what == "dialog")
            return n == 4 && (w[2] == "folder" || w[2] == "filter")
                       ? ""
                       : "expect dialog wants folder PATH or filter TEXT";
        if (what == "file") {
            if (n == 4 && (w[3] == "missing" || w[3] == "exists"))
                return "";
            if (n == 6 && w[3] == "line")
                return AllDigits(w[4]) ? "" : "line wants a line number";
            return "expect file wants PATH missing|exists or PATH line N TEXT";
        }
        // From here on w[1] is a window, and the number of words picks the form: three for its
        // state, seven for its place, four to six for one of its controls.
        if (n == 3)
            return w[2] == "shown" || w[2] == "hidden" || w[2] == "maximized" ||
                           w[2] == "minimized" || w[2] == "normal"
                       ? ""
                       : "expect WINDOW wants shown, hidden, maximized, minimized or normal";
        if (n == 7 && w[2] == "at") {
            for (std::size_t i = 3; i < 7; ++i)
                if (!IsSignedDecimal(w[i]))
                    return "expect WINDOW at wants LEFT TOP WIDTH HEIGHT in twips";
            return "";
        }
        // A state and a plain text cannot be told apart by form, so any fourth word is accepted.
        if (n == 4)
            return "";
        if (n == 5 && w[3] == "tooltip")
            return "";
        if (n == 5 && w[3] == "lines")
            return IsInteger(w[4]) ? "" : "lines wants a number";
        if (n == 6 && w[3] == "line")
            return AllDigits(w[4]) ? "" : "line wants a line number";
        return "expect WINDOW CONTROL wants TEXT, a state, 'tooltip TEXT', 'lines N' or 'line N "
               "TEXT'";
    }
    if (c == "print") {
        if (n < 2)
            return "print wants what to print";
        if (w[1] == "store")
            return count(4, 4);
        if (w[1] == "player" || w[1] == "log")
            return count(2, 2);
        return count(3, 3);
    }
    return "unknown command '" + c + "'";
}

std::optional<double> ParseDuration(std::string_view text)
{
    if (text.find(':') == std::string_view::npos) {
        const auto seconds = Decimal(text);
        if (!seconds)
            return std::nullopt;
        return *seconds * 1000;
    }
    double total = 0;
    int parts = 0;
    while (true) {
        const std::size_t colon = text.find(':');
        const std::string_view part = text.substr(0, colon);
        // A fraction is allowed in the last part alone. "1:02:03.5" goes 1, then 1 * 60 + 2 = 62,
        // then 62 * 60 + 3.5 = 3723.5 seconds, returned as 3723500.
        if (colon == std::string_view::npos) {
            const auto seconds = Decimal(part);
            if (!seconds || ++parts > 3)
                return std::nullopt;
            return (total * 60 + *seconds) * 1000;
        }
        // At most two parts may stand before the last, so "1:2:3:4" is refused at its third colon.
        // Parts have no upper limit: "90:00" is 5400 seconds.
        if (!AllDigits(part) || ++parts > 2)
            return std::nullopt;
        total = total * 60 + std::strtod(std::string(part).c_str(), nullptr);
        text.remove_prefix(colon + 1);
    }
}

std::string Quote(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        // Doubling the backslash keeps a text's own backslash and n, written \\n, apart from a
        // line break, written \n.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            // SplitWords does not undo this escape: it hands back a backslash and an n, not a line
            // break.
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

} // namespace tessaril::sim
