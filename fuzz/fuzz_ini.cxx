// INI text, as job files and the player's settings file hold it: reading never crashes, and a
// write either is refused, leaving the text as it was, or puts exactly one key in place - a
// read gives the value back as reading promises it, and every other line stays as it was.
#include "FuzzInput.hxx"
#include "base/IniFile.hxx"
#include "base/Text.hxx"

#include <vector>

using namespace tessaril;
using tessaril::fuzz::Check;

namespace
{

// The lines of a text without their ends (CR LF, lone CR, lone LF), a byte-order mark at the
// start dropped; written apart from the reader so that the two check each other.
std::vector<std::string> Lines(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// What a read of a written value gives: blanks around it and one pair of quotes removed, cut.
std::string AsRead(std::string_view value, std::string_view fallback)
{
    std::string v = Trim(value);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    v = FirstChars(v, kIniValueMaxChars);
    return v.empty() ? std::string(fallback) : v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    const std::string_view section = in.Text();
    const std::string_view key = in.Text();
    const std::string_view value = in.Text();
    const std::string original(in.Rest());
    constexpr std::string_view fallback = "\x01"
                                          "fallback";

    const std::string before = ReadIniText(original, section, key, fallback);
    Check(CharCount(before) <= kIniValueMaxChars || before == fallback, "a read is cut", before);

    std::string text = original;
    int error = 0;
    if (!WriteIniText(text, section, key, value, &error)) {
        Check(text == original, "a refused write leaves the text alone", original);
        Check(error != 0, "a refused write says why");
        return 0;
    }
    Check(ReadIniText(text, section, key, fallback) == AsRead(value, fallback),
          "a written value reads back", text);

    // The written text differs from the original by one replaced or added key line, with
    // perhaps a section line before it: every other line is kept, in order.
    // (A text that is only a byte-order mark gets a line end after it, an empty first line.)
    if (original == "\xEF\xBB\xBF")
        return 0;
    const auto old_lines = Lines(original);
    const auto new_lines = Lines(text);
    std::size_t prefix = 0;
    while (prefix < old_lines.size() && prefix < new_lines.size() &&
           old_lines[prefix] == new_lines[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < old_lines.size() - prefix && suffix < new_lines.size() - prefix &&
           old_lines[old_lines.size() - 1 - suffix] == new_lines[new_lines.size() - 1 - suffix])
        ++suffix;
    const std::size_t removed = old_lines.size() - prefix - suffix;
    const std::size_t added = new_lines.size() - prefix - suffix;
    Check(removed <= 1 && added >= removed && added <= 2, "only the key's line changes", text);
    // Whatever else was in the text keeps its bytes: only line ends may be added.
    if (removed == 0)
        Check(text.size() >= original.size(), "nothing is lost", text);
    return 0;
}
