#include "base/IniFile.hxx"

#include "base/Text.hxx"
#include "base/TextFile.hxx"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <vector>

namespace tessaril
{

namespace
{

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct Line {
    std::size_t start = 0;
    std::size_t length = 0;     // without the line end
    std::size_t end_length = 0; // 0 for a last line without an end
};

// Every line of the text with where it lies, so that the lines a write does not touch can be
// copied back exactly as they were, line ends included.
std::vector<Line> LinesOf(std::string_view text)
{
    std::vector<Line> lines;
    std::size_t start = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    // Looking for the next CR or LF without a call per character: a large job file is read
    // once per key.
    auto next_end = [&](std::size_t from) {
        while (from < text.size() && text[from] != '\r' && text[from] != '\n')
            ++from;
        return from;
    };
    for (std::size_t at = next_end(start); at < text.size(); at = next_end(start)) {
        const std::size_t end = LineEndAt(text, at, true);
        lines.push_back({start, at - start, end});
        start = at + end;
    }
    if (start < text.size())
        lines.push_back({start, text.size() - start, 0});
    return lines;
}

std::string_view TextOf(std::string_view text, const Line& line)
{
    return text.substr(line.start, line.length);
}

// The name of a section line, or nothing when the line is no section line.
std::optional<std::string> SectionName(std::string_view line)
{
    // Most lines are keys: tell them apart before copying anything, since a search looks at
    // every line above the key it wants.
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] != '[')
        return std::nullopt;
    const std::string trimmed = Trim(line);
    if (!trimmed.starts_with('['))
        return std::nullopt;
    const auto close = trimmed.find(']');
    if (close == std::string::npos)
        return std::nullopt;
    return Trim(std::string_view(trimmed).substr(1, close - 1));
}

struct KeyLine {
    std::string name;
    std::string_view value; // untrimmed, everything after the first "="
};

std::optional<KeyLine> KeyOf(std::string_view line)
{
    const std::string trimmed = Trim(line);
    if (trimmed.starts_with(';'))
        return std::nullopt;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return KeyLine{Trim(line.substr(0, equals)), line.substr(equals + 1)};
}

struct Found {
    std::optional<std::size_t> section; // index of the section line
    std::optional<std::size_t> key;     // index of the key line
    std::size_t last_of_section = 0;    // last line of the section that is not blank
};

Found Find(std::string_view text, const std::vector<Line>& lines, std::string_view section,
           std::string_view key)
{
    Found found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = TextOf(text, lines[i]);
        if (!found.section) {
            const auto name = SectionName(line);
            if (name && EqualsIgnoreCase(*name, section)) {
                found.section = i;
                found.last_of_section = i;
            }
            continue;
        }
        if (SectionName(line))
            break;
        if (Trim(line).empty())
            continue;
        found.last_of_section = i;
        const auto key_line = KeyOf(line);
        if (key_line && EqualsIgnoreCase(key_line->name, key)) {
            found.key = i;
            break;
        }
    }
    return found;
}

std::string Unquoted(std::string value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

bool HasLineEnd(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

bool WritableNames(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string s = Trim(section);
    const std::string k = Trim(key);
    if (s.empty() || k.empty())
        return false;
    if (HasLineEnd(section) || HasLineEnd(key) || HasLineEnd(value))
        return false;
    if (s.find(']') != std::string::npos)
        return false;
    if (k.find('=') != std::string::npos || k.starts_with('[') || k.starts_with(';'))
        return false;
    return true;
}

// A refused or failed write: the reason for the caller who asked for it.
bool Fail(int* error_number, int error)
{
    if (error_number != nullptr)
        *error_number = error;
    return false;
}

} // namespace

std::string ReadIniText(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view fallback)
{
    try {
        const std::string wanted_section = Trim(section);
        const std::string wanted_key = Trim(key);
        const auto lines = LinesOf(text);
        const Found found = Find(text, lines, wanted_section, wanted_key);
        if (!found.key)
            return std::string(fallback);
        const auto key_line = KeyOf(TextOf(text, lines[*found.key]));
        std::string value = FirstChars(Unquoted(Trim(key_line->value)), kIniValueMaxChars);
        if (value.empty())
            return std::string(fallback);
        return value;
    } catch (...) {
        return std::string(fallback);
    }
}

std::string ReadIniValue(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view fallback)
{
    try {
        const auto text = ReadFileText(path);
        if (!text)
            return std::string(fallback);
        return ReadIniText(*text, section, key, fallback);
    } catch (...) {
        return std::string(fallback);
    }
}

bool WriteIniText(std::string& text, std::string_view section, std::string_view key,
                  std::string_view value, int* error_number)
{
    if (!WritableNames(section, key, value))
        return Fail(error_number, EINVAL);

    try {
        const std::string wanted_section = Trim(section);
        const std::string wanted_key = Trim(key);
        const auto lines = LinesOf(text);
        const Found found = Find(text, lines, wanted_section, wanted_key);
        const std::string key_line = wanted_key + "=" + std::string(value);

        std::string result;
        if (found.key) {
            const Line& line = lines[*found.key];
            const auto old_key = KeyOf(TextOf(text, line));
            result = text.substr(0, line.start);
            // The key keeps the spelling it has in the file.
            result += old_key->name + "=" + std::string(value);
            result += text.substr(line.start + line.length);
        } else if (found.section) {
            const Line& line = lines[found.last_of_section];
            const std::size_t after = line.start + line.length + line.end_length;
            result = text.substr(0, after);
            if (line.end_length == 0)
                result += "\r\n";
            result += key_line + "\r\n";
            result += text.substr(after);
        } else {
            result = text;
            if (!result.empty() && !result.ends_with('\r') && !result.ends_with('\n'))
                result += "\r\n";
            result += "[" + wanted_section + "]\r\n" + key_line + "\r\n";
        }
        text = std::move(result);
        return true;
    } catch (...) {
        return Fail(error_number, ENOMEM);
    }
}

bool WriteIniValue(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value, int* error_number)
{
    if (!WritableNames(section, key, value))
        return Fail(error_number, EINVAL);

    try {
        std::string text;
        if (auto read = ReadFileText(path)) {
            text = std::move(*read);
        } else {
            // Only a missing file may be started afresh; one we cannot read must not be
            // overwritten with a single key.
            std::error_code ec;
            const bool exists =
                std::filesystem::exists(std::u8string(path.begin(), path.end()), ec);
            if (exists || ec)
                return Fail(error_number, EACCES);
        }
        if (!WriteIniText(text, section, key, value, error_number))
            return false;
        int error = 0;
        if (!ReplaceFileContents(path, text, &error))
            return Fail(error_number, error);
        return true;
    } catch (...) {
        return Fail(error_number, ENOMEM);
    }
}

} // namespace tessaril
