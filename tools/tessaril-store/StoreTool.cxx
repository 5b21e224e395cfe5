/*
 * Carries out the commands of a small tool that reads and changes a registry-like store of keys
 * and values kept in SQLite, and that writes the store out as a text dump and loads it again.
 * RunStoreTool hands the arguments to Run and turns what is thrown into one line of error text and
 * an exit status. Run checks the options, the number of arguments and, for load, the whole dump
 * before it opens the store. The functions that write dump lines and those that parse them mirror
 * each other, so a change to one side needs the same change on the other.
 */
#include "StoreTool.hxx"

#include "base/CommandLine.hxx"
#include "base/Text.hxx"
#include "store/SqliteStore.hxx"
#include "store/StoreLocation.hxx"

#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <sys/stat.h>

namespace tessaril
{

namespace
{

// The first line of a dump, compared character by character by ParseDump. Changing it makes the
// dumps written so far unreadable.
constexpr std::string_view kHeader = "Tessaril store dump 1";
// Exit statuses: 0 when the command did its work, 1 when there was nothing to find, the store
// could not be opened or a change did not land, 2 for wrong arguments or a dump that cannot be
// parsed.
constexpr int kDone = 0;
constexpr int kNothing = 1;
constexpr int kBadInput = 2;

constexpr const char* kUsage =
    "usage: tessaril-store [--db PATH] get KEY NAME | set KEY NAME VALUE | delete KEY [NAME] |"
    " list [KEY] | dump | load FILE\n"
    "       tessaril-store --help | --version\n";
constexpr CommandLineText kCommandLine{"tessaril-store", kUsage, ""};

// Thrown by the checks and parsers below for input the user has to correct. It is not a
// std::exception, so it needs the catch of its own in RunStoreTool; ParseDump catches it on the
// way to add the line number.
struct BadInput {
    std::string message;
};

constexpr const char* kBusy = "the store is busy (another program is writing it)";

// What the tool says when a change did not land: the store was busy the whole while, or it
// says what did not work.
std::string Refused(const SqliteStore& store, const char* otherwise)
{
    return store.LastFailureWasBusy() ? kBusy : otherwise;
}

// A key path a registry could not hold is refused at once, before the store is touched.
void CheckKeyPath(std::string_view path)
{
    // A null pointer means the path is within the limits; otherwise the text says which limit it
    // breaks and becomes the error message.
    if (const char* why = SqliteStore::KeyPathBeyondLimits(path))
        throw BadInput{why};
}

// The long names, as a dump's key lines carry them; ParseKeyLine compares with these same texts.
// Whatever is not LocalMachine is named HKEY_CLASSES_ROOT, so a third root would need a case here.
const char* RootName(Root root)
{
    return root == Root::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CLASSES_ROOT";
}

// The short forms HKLM and HKCR are for the command line only; a dump has to spell the names out.
// Nothing is returned for any other word, which ParseKeyArg then takes for the start of a path.
std::optional<Root> RootNamed(std::string_view name)
{
    if (EqualsIgnoreCase(name, "HKEY_LOCAL_MACHINE") || EqualsIgnoreCase(name, "HKLM"))
        return Root::LocalMachine;
    if (EqualsIgnoreCase(name, "HKEY_CLASSES_ROOT") || EqualsIgnoreCase(name, "HKCR"))
        return Root::ClassesRoot;
    return std::nullopt;
}

// A key named on the command line. The path has its levels separated by backslashes and does not
// include the root's name; an empty path is the root itself.
struct KeyArg {
    Root root = Root::LocalMachine;
    std::string path;
};

// HKCR\a\b gives ClassesRoot and a\b, HKLM alone gives LocalMachine and an empty path, and
// SOFTWARE\x, which names no root, gives LocalMachine and the whole text. A first-level key that
// is itself called HKLM can therefore only be reached as HKLM\HKLM.
KeyArg ParseKeyArg(std::string_view text)
{
    std::string_view rest = text;
    while (!rest.empty() && rest.front() == '\\')
        rest.remove_prefix(1);
    auto cut = rest.find('\\');
    if (auto root = RootNamed(rest.substr(0, cut)))
        return {*root, cut == std::string_view::npos ? "" : std::string(rest.substr(cut + 1))};
    // The text as it was given, not rest: leading backslashes are dropped only to look for a
    // root's name.
    return {Root::LocalMachine, std::string(text)};
}

// Directly below a root there is no backslash in front, so paths never start with one.
std::string JoinKey(const std::string& path, const std::string& name)
{
    return path.empty() ? name : path + '\\' + name;
}

// Only the low four bits count, so a caller passes the byte itself for its second digit: 0x1f
// gives '1' from c >> 4 and 'f' from c.
char HexDigit(int v)
{
    return "0123456789abcdef"[v & 15];
}

// Gives -1 for anything that is no hexadecimal digit. The parsers also put -1 where the text ends
// too early, so one test for a negative value catches both.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Taking the byte as unsigned matters: bytes from 0x80 on, as in UTF-8 text, would be negative as
// a signed char and count as control characters.
bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

// Unquote is the way back. No line break or other control byte is left in the result, so a value
// always fits on one line of a dump; bytes from 0x80 on pass unchanged. An a, a tab and the byte 1
// become "a\t\x01".
std::string Quote(std::string_view text)
{
    std::string q = "\"";
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        switch (ch) {
        case '\\':
            q += "\\\\";
            break;
        case '"':
            q += "\\\"";
            break;
        case '\n':
            q += "\\n";
            break;
        case '\r':
            q += "\\r";
            break;
        case '\t':
            q += "\\t";
            break;
        // A digit may follow without harm: Unquote reads just the one 0, so a NUL and a 1, written
        // \01, come back as those two characters.
        case '\0':
            q += "\\0";
            break;
        default:
            if (IsControl(c)) {
                q += "\\x";
                q += HexDigit(c >> 4);
                q += HexDigit(c);
            } else {
                q += ch;
            }
        }
    }
    return q + '"';
}

// An error is one line on stderr whatever it quotes: a control byte from an argument, a path
// or a dump (a line break above all) is shown as \xHH instead.
std::string OneLine(std::string_view message)
{
    std::string line;
    for (char ch : message) {
        auto c = static_cast<unsigned char>(ch);
        // Backslashes are left alone here, unlike in Quote, so the result is for reading only and
        // cannot be turned back.
        if (IsControl(c)) {
            line += "\\x";
            line += HexDigit(c >> 4);
            line += HexDigit(c);
        } else {
            line += ch;
        }
    }
    return line;
}

// The percent sign is escaped along with the control bytes so that ParseKeyLine can undo it
// without doubt: 50% becomes 50%25 and a line break %0a. It takes one name, not a path, as
// backslashes pass unchanged.
std::string EscapeKeyName(std::string_view name)
{
    std::string e;
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        if (IsControl(c) || ch == '%') {
            e += '%';
            e += HexDigit(c >> 4);
            e += HexDigit(c);
        } else {
            e += ch;
        }
    }
    return e;
}

// One line of a dump. The default value, whose name is empty, is written @. Text is quoted;
// anything else keeps its type number and bytes, so a value n of a non-text type 3 with the bytes
// 0a and ff reads "n"=hex(3):0a,ff. Without any bytes the line ends after the colon, which
// ParseValueLine accepts.
std::string ValueLine(const std::string& name, const RawValue& value)
{
    std::string line = name.empty() ? "@" : Quote(name);
    line += '=';
    if (value.type == kTextValue)
        return line + Quote(value.data);
    line += "hex(" + std::to_string(value.type) + "):";
    for (std::size_t i = 0; i < value.data.size(); ++i) {
        if (i > 0)
            line += ',';
        auto c = static_cast<unsigned char>(value.data[i]);
        line += HexDigit(c >> 4);
        line += HexDigit(c);
    }
    return line;
}

// ---- reading a dump

struct DumpValue {
    // Empty for the default value, the one written @.
    std::string name;
    int type = kTextValue;
    std::string data;
};
// One key line of a dump with the value lines that follow it. Two lines for the same key stay two
// entries in the file's order, so on loading the later value is written last.
struct DumpKey {
    Root root = Root::LocalMachine;
    std::string path;
    std::vector<DumpValue> values;
};

// A dump can spell a NUL in a name as \0, \x00 or %00, so the check has to come after the escapes
// are resolved. Only names are checked: the data of a value may hold NULs.
void CheckName(std::string_view name, std::string_view what)
{
    if (name.find('\0') != std::string_view::npos)
        throw BadInput{std::string(what) + " holds a NUL"};
}

// Reads a quoted text at the start of `line`, removing it from there.
std::string Unquote(std::string_view& line)
{
    if (line.empty() || line.front() != '"')
        throw BadInput{"a quoted text was expected"};
    std::string text;
    std::size_t i = 1;
    // At the top of each round i is at the next unread character; the branches for escapes move it
    // to the last character they used, and ++i does the rest.
    for (;; ++i) {
        if (i >= line.size())
            throw BadInput{"a quoted text has no end"};
        char c = line[i];
        if (c == '"')
            break;
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++i >= line.size())
            throw BadInput{"a quoted text has no end"};
        switch (line[i]) {
        case '\\':
            text += '\\';
            break;
        case '"':
            text += '"';
            break;
        case 'n':
            text += '\n';
            break;
        case 'r':
            text += '\r';
            break;
        case 't':
            text += '\t';
            break;
        case '0':
            text += '\0';
            break;
        case 'x': {
            // Exactly two digits belong to the escape, so \x41b is an A followed by a b. The
            // length is tested before each character is read, as the line may end right after the
            // x.
            int hi = i + 1 < line.size() ? HexValue(line[i + 1]) : -1;
            int lo = i + 2 < line.size() ? HexValue(line[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                throw BadInput{"\\x needs two hexadecimal digits"};
            text += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            throw BadInput{std::string("unknown escape \\") + line[i]};
        }
    }
    // The closing quote goes too: for "ab"="c" i is 3, four characters are removed, and the caller
    // goes on at the equals sign.
    line.remove_prefix(i + 1);
    return text;
}

// Takes what stands between the brackets. It is split at the backslashes first and the % escapes
// are resolved name by name afterwards: HKEY_CLASSES_ROOT\a%25b gives ClassesRoot and the path
// a%b.
DumpKey ParseKeyLine(std::string_view inner)
{
    DumpKey key;
    std::vector<std::string> names;
    std::size_t start = 0;
    for (;;) {
        auto cut = inner.find('\\', start);
        std::string_view part =
            inner.substr(start, cut == std::string_view::npos ? cut : cut - start);
        std::string name;
        for (std::size_t i = 0; i < part.size(); ++i) {
            if (part[i] != '%') {
                name += part[i];
                continue;
            }
            int hi = i + 1 < part.size() ? HexValue(part[i + 1]) : -1;
            int lo = i + 2 < part.size() ? HexValue(part[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                throw BadInput{"% in a key name needs two hexadecimal digits"};
            name += static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        // Catches empty brackets, a doubled backslash and one at the end.
        if (name.empty())
            throw BadInput{"a key name is empty"};
        // Only %5c can bring a backslash in here. Let through, it would turn one name into two
        // levels once the names are joined.
        if (name.find('\\') != std::string::npos)
            throw BadInput{"a key name holds a backslash"};
        CheckName(name, "a key name");
        // Here the name is checked on its own, as a path of one level; the depth is counted below.
        CheckKeyPath(name);
        names.push_back(std::move(name));
        // The root's name comes first; a path deeper than a registry holds goes no further.
        if (names.size() > SqliteStore::kMaxKeyLevels + 1)
            throw BadInput{"the key path has more than 512 levels"};
        if (cut == std::string_view::npos)
            break;
        start = cut + 1;
    }
    if (EqualsIgnoreCase(names.front(), RootName(Root::LocalMachine)))
        key.root = Root::LocalMachine;
    else if (EqualsIgnoreCase(names.front(), RootName(Root::ClassesRoot)))
        key.root = Root::ClassesRoot;
    else
        throw BadInput{"unknown root " + names.front()};
    // Starts after the root's name. With nothing behind it the path stays empty, which is how the
    // values of the root itself are loaded.
    for (std::size_t i = 1; i < names.size(); ++i) {
        if (i > 1)
            key.path += '\\';
        key.path += names[i];
    }
    return key;
}

// Takes a name or @, an equals sign, then either quoted text or hex(TYPE): with bytes. Each step
// cuts what it has read off the front of line, so line.front() is always the next thing to look
// at.
DumpValue ParseValueLine(std::string_view line)
{
    DumpValue value;
    if (!line.empty() && line.front() == '@') {
        line.remove_prefix(1);
    } else {
        value.name = Unquote(line);
        // The default value has one spelling only, so an empty quoted name is an error and not a
        // second way to write @.
        if (value.name.empty())
            throw BadInput{"the default value is written @"};
        CheckName(value.name, "a value name");
    }
    if (line.empty() || line.front() != '=')
        throw BadInput{"= was expected after the value name"};
    line.remove_prefix(1);
    if (!line.empty() && line.front() == '"') {
        value.data = Unquote(line);
        if (!line.empty())
            throw BadInput{"text after the value"};
        return value;
    }
    // On a shorter line substr gives what there is, so the comparison fails and the message below
    // is thrown.
    if (line.substr(0, 4) != "hex(")
        throw BadInput{"a quoted text or hex(TYPE): was expected"};
    line.remove_prefix(4);
    auto close = line.find("):");
    std::string_view number = line.substr(0, close);
    // At most nine digits, so the largest number is 999999999. That fits an int, and stoi cannot
    // overflow.
    if (close == std::string_view::npos || number.empty() || number.size() > 9 ||
        number.find_first_not_of("0123456789") != std::string_view::npos)
        throw BadInput{"hex( needs a type number and ):"};
    value.type = std::stoi(std::string(number));
    line.remove_prefix(close + 2);
    // Each round takes one byte and the comma after it: 0a,ff gives two bytes. No text at all
    // after the colon is valid and gives empty data.
    while (!line.empty()) {
        int hi = HexValue(line[0]);
        int lo = line.size() > 1 ? HexValue(line[1]) : -1;
        if (hi < 0 || lo < 0)
            throw BadInput{"hex bytes are two hexadecimal digits each"};
        value.data += static_cast<char>(hi * 16 + lo);
        line.remove_prefix(2);
        if (!line.empty()) {
            // A comma must have something behind it, so a list cut off after a comma is refused,
            // not quietly shortened.
            if (line.front() != ',' || line.size() == 1)
                throw BadInput{"hex bytes are separated by commas"};
            line.remove_prefix(1);
        }
    }
    return value;
}

// Returns the whole dump or throws; nothing is handed out in part. After the header, blank lines
// and lines starting with a semicolon are skipped, and each value belongs to the key line last
// seen. The last line may lack its line break.
std::vector<DumpKey> ParseDump(const std::string& text)
{
    std::vector<DumpKey> keys;
    std::size_t start = 0;
    int number = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        std::string_view line(text.data() + start,
                              (end == std::string::npos ? text.size() : end) - start);
        // A line break at the very end sets start to the size of the text, so no empty line is
        // read after it.
        start = end == std::string::npos ? text.size() : end + 1;
        ++number;
        // A raw CR can only come from a file that was given CR LF line ends on the way.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        try {
            if (number == 1) {
                if (line != kHeader)
                    throw BadInput{"this is not a store dump (the first line is not \"" +
                                   std::string(kHeader) + "\")"};
                continue;
            }
            if (line.empty() || line.front() == ';')
                continue;
            if (line.front() == '[') {
                if (line.back() != ']' || line.size() < 2)
                    throw BadInput{"a key line ends with ]"};
                keys.push_back(ParseKeyLine(line.substr(1, line.size() - 2)));
                continue;
            }
            if (keys.empty())
                throw BadInput{"a value before the first key"};
            keys.back().values.push_back(ParseValueLine(line));
        } catch (const BadInput& bad) {
            // The parsers know only their piece of the line; the number is added here, where it is
            // known.
            throw BadInput{"line " + std::to_string(number) + ": " + bad.message};
        }
    }
    // Only a text without a single character gets here with 0, since the header is checked inside
    // the loop.
    if (number == 0)
        throw BadInput{"the dump is empty"};
    return keys;
}

// ---- the commands

void Dump(SqliteStore& store, Root root, const std::string& path, std::ostream& out)
{
    // Writes a key, its values and then, by calling itself, its subkeys, so a parent always stands
    // before its children. The recursion goes as deep as the keys do.
    auto values = store.ValueNames(root, path);
    // Every key below a root gets its line even without values, as an empty key would otherwise be
    // lost in the dump. A root is mentioned only when it has values of its own.
    if (!path.empty() || !values.empty()) {
        out << '[' << RootName(root);
        std::size_t start = 0;
        // The path is taken apart to escape the names one by one, with the separating backslashes
        // written in between.
        while (start < path.size()) {
            auto cut = path.find('\\', start);
            out << '\\'
                << EscapeKeyName(std::string_view(path).substr(
                       start, cut == std::string::npos ? std::string::npos : cut - start));
            start = cut == std::string::npos ? path.size() : cut + 1;
        }
        out << "]\n";
        for (const auto& name : values)
            if (auto value = store.ReadRawValue(root, path, name))
                out << ValueLine(name, *value) << '\n';
    }
    for (const auto& sub : store.SubkeyNames(root, path))
        Dump(store, root, JoinKey(path, sub), out);
}

// Any failure of stat counts as not there, a folder on the way that may not be searched included.
bool FileThere(const std::string& path)
{
    struct stat info {
    };
    return ::stat(path.c_str(), &info) == 0;
}

std::string ReadAll(const std::string& file)
{
    if (file == "-")
        return std::string(std::istreambuf_iterator<char>(std::cin), {});
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw BadInput{"cannot read " + file};
    std::string text((std::istreambuf_iterator<char>(in)), {});
    if (in.bad())
        throw BadInput{"cannot read " + file};
    return text;
}

// Expects the arguments without the program's name and returns the exit status; wrong input is
// thrown as BadInput.
int Run(const std::vector<std::string>& all, std::ostream& out, std::ostream& err)
{
    std::string db;
    bool db_given = false;
    std::size_t i = 0;
    // Options count only in front of the command: the loop stops at the first word without a dash,
    // so a value such as -5 after set is left alone. A single - is no option either.
    for (; i < all.size() && all[i].size() > 1 && all[i][0] == '-'; ++i) {
        if (all[i] == "--db") {
            if (i + 1 >= all.size())
                throw BadInput{"--db needs a path"};
            db = all[++i];
            db_given = true;
        } else if (all[i].rfind("--db=", 0) == 0) {
            db = all[i].substr(5);
            db_given = true;
        } else if (const auto status = StandardOption(all[i], kCommandLine, out)) {
            return *status;
        } else {
            return RefuseArgument(all[i], kCommandLine, err);
        }
    }
    // Both --db= and --db followed by an empty argument end here. db_given tells them apart from a
    // call without --db, the only one that falls back to the default path.
    if (db_given && db.empty())
        throw BadInput{"--db needs a path"};
    if (!db_given)
        db = DefaultStorePath();
    if (i >= all.size()) {
        err << "tessaril-store: no command given\n" << kCommandLine.usage;
        return kBadInput;
    }
    const std::string& command = all[i];
    std::vector<std::string> args(all.begin() + static_cast<std::ptrdiff_t>(i) + 1, all.end());

    // Checks the number of arguments after the command, both bounds included. The commands below
    // index args without looking again, so these limits must match what they use.
    auto want = [&](std::size_t least, std::size_t most) {
        if (args.size() < least)
            throw BadInput{command + ": missing argument"};
        if (args.size() > most)
            throw BadInput{command + ": too many arguments"};
    };
    const bool reads_only = command == "get" || command == "list" || command == "dump";
    std::vector<DumpKey> loaded;
    if (command == "get")
        want(2, 2);
    else if (command == "set")
        want(3, 3);
    else if (command == "delete")
        want(1, 2);
    else if (command == "list")
        want(0, 1);
    else if (command == "dump")
        want(0, 0);
    else if (command == "load") {
        want(1, 1);
        loaded = ParseDump(ReadAll(args[0])); // all of it before the store is touched
    } else
        throw BadInput{"unknown command " + command};
    if (command == "set" || command == "get" || command == "delete") {
        CheckName(args[0], "the key");
        if (args.size() > 1)
            CheckName(args[1], "the value name");
    }
    if (command == "set" || command == "delete")
        CheckKeyPath(ParseKeyArg(args[0]).path);

    // A store that is not there holds nothing: reading or deleting in it creates none. Reading
    // needs no more than reading, so a read-only store (its file or its folder) can be read.
    std::unique_ptr<SqliteStore> store;
    // After this block the store can be null only for get, list, dump and delete, which test for
    // it. The commands set and load always open it or return, and use it unchecked.
    if ((!reads_only && command != "delete") || FileThere(db)) {
        auto opened = reads_only ? SqliteStore::OpenReadOnly(db) : SqliteStore::Open(db);
        if (!opened) {
            err << "tessaril-store: " << OneLine(opened.error) << '\n';
            return kNothing;
        }
        store = std::move(opened.store);
    }

    if (command == "get") {
        KeyArg key = ParseKeyArg(args[0]);
        auto value = store ? store->ReadRawValue(key.root, key.path, args[1]) : std::nullopt;
        // A missing value and one that is not text end alike, with status 1 and no output. An
        // empty text differs from both: it prints an empty line and ends with 0.
        if (!value || value->type != kTextValue)
            return kNothing;
        out << store->ReadValue(key.root, key.path, args[1], "") << '\n';
        return kDone;
    }
    if (command == "set") {
        KeyArg key = ParseKeyArg(args[0]);
        if (!store->WriteRawValue(key.root, key.path, args[1], kTextValue, args[2])) {
            err << "tessaril-store: " << Refused(*store, "the value could not be written") << '\n';
            return kNothing;
        }
        return kDone;
    }
    if (command == "delete") {
        KeyArg key = ParseKeyArg(args[0]);
        if (args.size() == 2) {
            // Looked up first, so that deleting what is not there is reported and not taken for
            // success.
            if (!store || !store->ReadRawValue(key.root, key.path, args[1])) {
                err << "tessaril-store: no such value\n";
                return kNothing;
            }
            store->DeleteValue(key.root, key.path, args[1]);
            // Whether the deletion worked is judged by looking again, not by anything DeleteValue
            // reports. The same goes for DeleteKey below.
            if (!store->ReadRawValue(key.root, key.path, args[1]))
                return kDone;
            err << "tessaril-store: " << Refused(*store, "the value could not be deleted") << '\n';
            return kNothing;
        }
        // A bare HKLM leaves an empty path and a lone backslash is kept as the path; both mean a
        // root.
        if (key.path.find_first_not_of('\\') == std::string::npos)
            throw BadInput{"delete: a root cannot be deleted"};
        if (!store || !store->KeyExists(key.root, key.path)) {
            err << "tessaril-store: no such key\n";
            return kNothing;
        }
        if (!store->SubkeyNames(key.root, key.path).empty()) {
            err << "tessaril-store: the key has subkeys; delete them first\n";
            return kNothing;
        }
        store->DeleteKey(key.root, key.path);
        if (!store->KeyExists(key.root, key.path))
            return kDone;
        err << "tessaril-store: " << Refused(*store, "the key could not be deleted") << '\n';
        return kNothing;
    }
    if (command == "list") {
        if (args.empty()) {
            // The roots are fixed, so they are listed even when there is no store.
            out << RootName(Root::ClassesRoot) << "\\\n" << RootName(Root::LocalMachine) << "\\\n";
            return kDone;
        }
        KeyArg key = ParseKeyArg(args[0]);
        if (!store || !store->KeyExists(key.root, key.path)) {
            err << "tessaril-store: no such key\n";
            return kNothing;
        }
        // Values are printed as in a dump; the subkeys after them end in a backslash, which tells
        // the two apart.
        for (const auto& name : store->ValueNames(key.root, key.path))
            if (auto value = store->ReadRawValue(key.root, key.path, name))
                out << ValueLine(name, *value) << '\n';
        for (const auto& name : store->SubkeyNames(key.root, key.path))
            out << EscapeKeyName(name) << "\\\n";
        return kDone;
    }
    if (command == "dump") {
        // Without a store the header is the whole output. That is still a valid dump, and loading
        // it adds nothing.
        out << kHeader << '\n';
        if (store)
            for (Root root : {Root::LocalMachine, Root::ClassesRoot})
                Dump(*store, root, "", out);
        return kDone;
    }
    // load
    store->BeginTransaction();
    // From the first failure on, ok stays false and the && skips all further writes; the loops
    // just run out. Nothing is deleted on the way, so keys and values that the dump does not
    // mention stay as they are.
    bool ok = true;
    for (const auto& key : loaded) {
        ok = ok && store->CreateKey(key.root, key.path);
        for (const auto& value : key.values)
            ok = ok && store->WriteRawValue(key.root, key.path, value.name, value.type, value.data);
    }
    // Rolled back before the message is written, so that what it says about the store is already
    // true.
    if (!ok) {
        store->RollbackTransaction();
        err << "tessaril-store: " << Refused(*store, "the dump could not be loaded")
            << "; the store is unchanged\n";
        return kNothing;
    }
    // Saving can still fail after every single write has succeeded, so done is reported only once
    // the commit has gone through.
    if (!store->CommitTransactionChecked()) {
        err << "tessaril-store: " << Refused(*store, "the dump could not be saved")
            << "; the store is unchanged\n";
        return kNothing;
    }
    return kDone;
}

} // namespace

// Lets no BadInput or std::exception out: the first means status 2, the second 1. Both texts pass
// through OneLine, as they may quote an argument or a line of a dump.
int RunStoreTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    try {
        return Run(args, out, err);
    } catch (const BadInput& bad) {
        err << "tessaril-store: " << OneLine(bad.message) << '\n';
        return kBadInput;
    } catch (const std::exception& e) {
        err << "tessaril-store: " << OneLine(e.what()) << '\n';
        return kNothing;
    }
}

} // namespace tessaril
