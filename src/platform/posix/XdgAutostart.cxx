#include "platform/posix/XdgAutostart.hxx"

#include "base/Text.hxx"
#include "base/TextFile.hxx"
#include "platform/posix/XdgFolders.hxx"

#include <filesystem>
#include <system_error>

namespace tessaril
{

namespace
{

bool ValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points past Unicode are not UTF-8.
        if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
            (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

bool Nameable(std::string_view program)
{
    if (program.empty() || program[0] != '/' || !ValidUtf8(program))
        return false;
    // A line break or a tab could be escaped, but the desktops' own readers do not start such
    // a program: an entry that would not work is not written.
    for (char c : program) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

} // namespace

std::optional<std::string> DesktopExecValue(std::string_view program)
{
    if (!Nameable(program))
        return std::nullopt;
    // The quoting rule of the Exec key: one argument in double quotes, inside which ", `, $
    // and \ stand for themselves only after a backslash.
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    // Then the field codes, which are read before the quotes: a literal % is written %%.
    // And last the escape of every string value, which the reader undoes first of all: \\.
    std::string value;
    for (char c : quoted) {
        if (c == '%' || c == '\\')
            value += c;
        value += c;
    }
    return value;
}

std::optional<std::string> AutostartEntryText(std::string_view program)
{
    const auto exec = DesktopExecValue(program);
    if (!exec)
        return std::nullopt;
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tessaril\n"
           "Comment=Radio automation scheduler\n"
           "Exec=" +
           *exec +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::string XdgAutostart::DefaultFolder()
{
    return XdgFolder("XDG_CONFIG_HOME", ".config") + "/autostart";
}

bool XdgAutostart::Exists() const
{
    const auto lines = ReadLines(EntryPath());
    if (!lines)
        return false;
    bool in_entry = false;
    bool starts = false;
    for (const std::string& line : *lines) {
        const std::string text = Trim(line);
        if (!text.empty() && text[0] == '[') {
            in_entry = text == "[Desktop Entry]";
            continue;
        }
        if (!in_entry)
            continue;
        const std::size_t equals = text.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = Trim(text.substr(0, equals));
        const std::string value = Trim(text.substr(equals + 1));
        if ((key == "Hidden" && value == "true") ||
            (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return false;
        if (key == "Exec" && !value.empty())
            starts = true;
    }
    return starts;
}

bool XdgAutostart::Set(std::string_view program) const
{
    const auto text = AutostartEntryText(program);
    if (!text)
        return false;
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error)
        return false;
    return ReplaceFileContents(EntryPath(), *text);
}

void XdgAutostart::Remove() const
{
    std::error_code error;
    std::filesystem::remove(EntryPath(), error);
}

} // namespace tessaril
