// A stand-in for the Winamp 2.x player, for the Windows tests: a top-level window of class
// "Winamp v1.x" that answers the messages the program sends as a 2.x player does. It plays
// nothing; an entry "plays" for the length written in its file, in real time.
//
//   tessaril-standin.exe [--version NUMBER] [--hang]
//
// --version answers the version query with NUMBER (decimal, or hexadecimal after 0x), for the
// version gates; --hang opens the window and then never handles a message, for the time-outs.
// The player's folder is the one its program file is in: winamp.m3u is written there.
//
// Audio files are text files of our own: a first line "TESSARIL-TEST-AUDIO", then
// "seconds=", "artist=" and "title=" lines. Other entries: "http://" and "https://" streams,
// "line://" (the line input, its title after "title="), and playlist files (.m3u, .m3u8, .pls),
// whose entries are appended in their place.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// The two toggle ids do double duty: they arrive in the low word of WM_COMMAND, and they name the
// window menu items whose check marks Refresh sets. kStop arrives only as a command and has no
// menu item here.
constexpr UINT kToggleRepeat = 40022;
constexpr UINT kToggleShuffle = 40023;
constexpr UINT kStop = 40047;
constexpr UINT_PTR kTickTimer = 1;

// The first conversion call only measures and the second fills the buffer. Empty text returns
// early, since MultiByteToWideChar treats a length of zero as an error.
std::wstring Wide(const std::string& ansi)
{
    if (ansi.empty())
        return {};
    const int size =
        ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), size);
    return wide;
}

std::string Ansi(const std::wstring& wide)
{
    if (wide.empty())
        return {};
    const int size = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                          nullptr, nullptr);
    return text;
}

// Goes by way of UTF-16, as Windows converts between code pages only through it. Characters that
// the ANSI code page lacks do not survive the second step.
std::string AnsiFromUtf8(const std::string& utf8)
{
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          size);
    return Ansi(wide);
}

// Lowers A to Z only, whatever the locale, so the other bytes of an ANSI path stay as they are.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Only text is lowered, so end must be given in lower case; the same holds for start in
// StartsWith.
bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && Lower(text.substr(text.size() - end.size())) == end;
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return Lower(text.substr(0, start.size())) == start;
}

// A file that cannot be opened reads as empty text: a missing playlist adds no entries, and a
// missing audio file gets a length of 0.
std::string ReadFile(const std::string& ansi_path)
{
    std::ifstream in(Wide(ansi_path).c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Trailing carriage returns and blanks are dropped, so files with either kind of line end read the
// same. Empty lines are kept, and callers skip them.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Keeps the closing separator, so a relative name can be appended as it is: "C:\Music\b.mp3" gives
// "C:\Music\", and a bare name gives an empty folder.
std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsAbsolute(const std::string& path)
{
    return (path.size() > 2 && path[1] == ':') || StartsWith(path, "\\") ||
           path.find("://") != std::string::npos;
}

struct Entry {
    std::string path;    // as received, in the ANSI code page
    std::string display; // what the title shows
    long length_ms = -1; // -1: no end (streams, the line input)
};

// Works out title and length once, when the entry is added; a later change to the file does not
// reach the list.
Entry MakeEntry(const std::string& path)
{
    Entry entry{path, path, -1};
    if (StartsWith(path, "http://") || StartsWith(path, "https://"))
        return entry;
    if (StartsWith(path, "line://")) {
        const auto title = path.find("title=");
        entry.display = title == std::string::npos ? "Line Input" : path.substr(title + 6);
        return entry;
    }
    std::string base = path.substr(FolderOf(path).size());
    if (const auto dot = base.find_last_of('.'); dot != std::string::npos)
        base.resize(dot);
    entry.display = base;
    // Stays 0 for a file that is missing or lacks the marker line, so such an entry ends at the
    // first Tick after it starts. "C:\Music\b.mp3" without a file shows as "b".
    entry.length_ms = 0;
    const auto lines = Lines(ReadFile(path));
    if (lines.empty() || lines[0] != "TESSARIL-TEST-AUDIO")
        return entry;
    std::string artist;
    std::string title;
    for (const auto& line : lines) {
        // Fractions count: "seconds=2.5" becomes 2500 ms.
        if (line.rfind("seconds=", 0) == 0)
            entry.length_ms = static_cast<long>(std::atof(line.c_str() + 8) * 1000);
        else if (line.rfind("artist=", 0) == 0)
            artist = AnsiFromUtf8(line.substr(7));
        else if (line.rfind("title=", 0) == 0)
            title = AnsiFromUtf8(line.substr(6));
    }
    if (!artist.empty() || !title.empty())
        entry.display = artist + " - " + title;
    return entry;
}

// The player's state without its window. list_ and index_ are the playlist and its position, while
// on_air_ is a copy of the song last started, which lets that song outlive a Clear. Nothing moves
// on by itself: a song's end is noticed only when Tick is called. All calls come from the one
// thread that runs the message loop, so there are no locks.
class StandIn
{
public:
    long version = 0x2095;

    // A playlist file is replaced by its entries, one level deep: a playlist named inside another
    // goes through MakeEntry and stays a single entry.
    void Add(const std::string& name)
    {
        if (name.empty())
            return; // a 2.x player adds nothing for an empty name
        if (EndsWith(name, ".m3u") || EndsWith(name, ".m3u8")) {
            // The two endings cannot be confused, since ".m3u8" does not end with ".m3u". Its
            // items are UTF-8 and are converted, because Entry holds ANSI paths.
            const bool utf8 = EndsWith(name, ".m3u8");
            for (const auto& line : Lines(ReadFile(name))) {
                if (line.empty() || line[0] == '#')
                    continue;
                const std::string item = utf8 ? AnsiFromUtf8(line) : line;
                list_.push_back(MakeEntry(IsAbsolute(item) ? item : FolderOf(name) + item));
            }
            return;
        }
        if (EndsWith(name, ".pls")) {
            // Entries follow their numbers, not their place in the file: "File2=b" before
            // "File1=a" gives a, then b. atoi stops at the equals sign, and equal numbers keep
            // their file order.
            std::vector<std::pair<int, std::string>> files;
            for (const auto& line : Lines(ReadFile(name))) {
                if (!StartsWith(line, "file"))
                    continue;
                const auto eq = line.find('=');
                if (eq == std::string::npos)
                    continue;
                files.emplace_back(std::atoi(line.c_str() + 4), line.substr(eq + 1));
            }
            std::stable_sort(files.begin(), files.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& [number, item] : files)
                list_.push_back(MakeEntry(IsAbsolute(item) ? item : FolderOf(name) + item));
            return;
        }
        list_.push_back(MakeEntry(name));
    }

    // Collects a name that comes one character per message; a zero ends it and hands it to Add.
    // The unfinished name is kept between messages, and a zero on its own adds nothing.
    void AddChar(unsigned char c)
    {
        if (c != 0) {
            pending_name_ += static_cast<char>(c);
            return;
        }
        Add(pending_name_);
        pending_name_.clear();
    }

    void Clear()
    {
        list_.clear();
        index_ = 0;
        // The song on air plays on, set aside from the list.
        set_aside_ = playing_;
        if (!playing_)
            on_air_.reset();
    }

    void Play()
    {
        if (list_.empty())
            return;
        // A song set aside by Clear is not in the new list, so Play then begins at the first
        // entry, even if SetPosition chose another.
        if (set_aside_ || index_ >= list_.size())
            index_ = 0;
        set_aside_ = false;
        Start(index_);
    }

    // A song from the list stays in on_air_ after stopping, so the title and length still name it;
    // one set aside by Clear is dropped.
    void Stop()
    {
        playing_ = false;
        if (set_aside_)
            on_air_.reset();
        set_aside_ = false;
    }

    // Changes song at most once per call. A song of 2500 ms ends at the first call 2500 ms or more
    // after its start; an entry of length -1 plays until it is stopped or replaced.
    void Tick()
    {
        if (!playing_ || !on_air_ || on_air_->length_ms < 0)
            return;
        if (static_cast<long long>(::GetTickCount64() - started_) < on_air_->length_ms)
            return;
        // After Clear the position is 0, so the first entry of a new list follows, or the second
        // if SetPosition(1) came in the meantime.
        if (set_aside_) {
            // The list position names the entry that follows a song the list no longer holds.
            set_aside_ = false;
            if (list_.empty())
                Stop();
            else
                Start(index_ < list_.size() ? index_ : 0);
        } else if (shuffle_ && list_.size() > 1) {
            // Draws again until the entry differs from the current one. This ends only because the
            // list has more than one entry. With shuffle on, such a list never runs out, whatever
            // repeat says.
            std::size_t next = index_;
            while (next == index_)
                next = std::uniform_int_distribution<std::size_t>(0, list_.size() - 1)(random_);
            Start(next);
        } else if (index_ + 1 < list_.size()) {
            Start(index_ + 1);
        } else if (repeat_ && !list_.empty()) {
            Start(0);
        } else {
            // index_ and on_air_ stay as they are, so the title keeps naming the last song and
            // Play starts that one again.
            playing_ = false;
        }
    }

    LRESULT State() const { return playing_ ? 1 : 0; }
    LRESULT PositionMs() const
    {
        return playing_ ? static_cast<LRESULT>(::GetTickCount64() - started_) : 0;
    }
    // Rounds to the nearest second, so 2500 ms gives 3 and 2499 gives 2. WritePlaylist cuts
    // instead and writes 2 for both.
    LRESULT LengthSeconds() const
    {
        const Entry* entry = Current();
        if (entry == nullptr)
            return 0;
        return entry->length_ms < 0 ? -1 : (entry->length_ms + 500) / 1000;
    }
    LRESULT Length() const { return static_cast<LRESULT>(list_.size()); }
    LRESULT Position() const { return static_cast<LRESULT>(index_); }
    // Moves the list position only: the song on air plays on.
    void SetPosition(std::size_t position)
    {
        // A position beyond the end is ignored and the old one stays.
        if (position < list_.size())
            index_ = position;
    }

    // Written whole beside the program, then moved into place: a reader never sees half of it.
    LRESULT WritePlaylist(const std::wstring& folder)
    {
        std::string text = "#EXTM3U\r\n";
        for (const auto& entry : list_) {
            text += "#EXTINF:" + std::to_string(entry.length_ms < 0 ? -1 : entry.length_ms / 1000) +
                    "," + entry.display + "\r\n" + entry.path + "\r\n";
        }
        const std::wstring target = folder + L"winamp.m3u";
        const std::wstring temp = folder + L"winamp.m3u.tmp";
        {
            // The inner block closes the file, and so flushes it, before the move below.
            std::ofstream out(temp.c_str(), std::ios::binary | std::ios::trunc);
            out << text;
        }
        ::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
        // For the first entry this is 0, the same reply that a version below the gate gives.
        return static_cast<LRESULT>(index_);
    }

    std::wstring Title() const
    {
        const Entry* entry = Current();
        if (entry == nullptr)
            return L"Winamp 2.95";
        return std::to_wstring(index_ + 1) + L". " + Wide(entry->display) + L" - Winamp";
    }

    void ToggleShuffle() { shuffle_ = !shuffle_; }
    void ToggleRepeat() { repeat_ = !repeat_; }
    bool shuffle() const { return shuffle_; }
    bool repeat() const { return repeat_; }

private:
    // The song on air comes before the list position. The pointer leads into on_air_ or list_, so
    // it must not be kept across a call that changes them.
    const Entry* Current() const
    {
        if (on_air_)
            return &*on_air_;
        if (index_ < list_.size())
            return &list_[index_];
        return nullptr;
    }

    // index must lie inside list_; the callers check this, and there is no check here.
    void Start(std::size_t index)
    {
        index_ = index;
        on_air_ = list_[index];
        playing_ = true;
        started_ = ::GetTickCount64();
    }

    std::vector<Entry> list_;
    // Counts from 0, while the title shows it from 1.
    std::size_t index_ = 0;
    std::optional<Entry> on_air_;
    // True while the song on air is one that Clear has taken out of the list.
    bool set_aside_ = false;
    bool playing_ = false;
    // The tick count at the last Start, used only while playing_ is true.
    ULONGLONG started_ = 0;
    bool shuffle_ = false;
    bool repeat_ = false;
    std::string pending_name_;
    // The fixed seed makes the shuffle draws repeat from run to run.
    std::mt19937 random_{12345};
};

// Global because the window procedure has no object of its own to reach it through.
StandIn player;
std::wstring own_folder;

// Runs after each handled request and on every timer tick. Tick comes first, so that title and
// check marks show the state after any change of song.
void Refresh(HWND window)
{
    player.Tick();
    const std::wstring title = player.Title();
    wchar_t shown[512] = {};
    ::GetWindowTextW(window, shown, 512);
    // Written only when it differs, so the timer does not set the same title again every 20 ms.
    if (title != shown)
        ::SetWindowTextW(window, title.c_str());
    HMENU menu = ::GetSystemMenu(window, FALSE);
    ::CheckMenuItem(menu, kToggleShuffle,
                    MF_BYCOMMAND | (player.shuffle() ? MF_CHECKED : MF_UNCHECKED));
    ::CheckMenuItem(menu, kToggleRepeat,
                    MF_BYCOMMAND | (player.repeat() ? MF_CHECKED : MF_UNCHECKED));
}

// lparam selects the request and wparam is its argument. Requests that are unknown or above the
// set version get 0, so a caller cannot tell a refusal from a real 0.
LRESULT Answer(HWND window, WPARAM wparam, LPARAM lparam)
{
    switch (lparam) {
    case 0:
        return player.version;
    case 100:
        player.AddChar(static_cast<unsigned char>(wparam));
        return 0;
    case 101:
        player.Clear();
        return 0;
    case 102:
        player.Play();
        return 0;
    case 104:
        return player.State();
    case 105:
        return wparam == 1 ? player.LengthSeconds() : player.PositionMs();
    case 120:
        // 0x16B3 is refused and writes no file; 0x16B4 is the first version that writes one.
        if (player.version < 0x16B4)
            return 0; // older players do not know the request
        return player.WritePlaylist(own_folder);
    case 121:
        player.SetPosition(static_cast<std::size_t>(wparam));
        return 0;
    case 124:
        if (player.version < 0x2000)
            return 0;
        return player.Length();
    case 125:
        return player.Position();
    default:
        (void)window;
        return 0;
    }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_USER: {
        // The window is refreshed before the reply goes back, so a sender that waited can read the
        // new title at once.
        const LRESULT reply = Answer(window, wparam, lparam);
        Refresh(window);
        return reply;
    }
    case WM_COPYDATA: {
        const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        // Below 0x1700 the record is refused with FALSE, and names must come through AddChar
        // instead.
        if (record != nullptr && record->dwData == 100 && player.version >= 0x1700) {
            const char* bytes = static_cast<const char*>(record->lpData);
            // Copied, because the sender's data is valid only while this message is handled. The
            // count may include the closing zero, which is then cut off.
            std::string name(bytes, record->cbData);
            if (const auto nul = name.find('\0'); nul != std::string::npos)
                name.resize(nul);
            player.Add(name);
            Refresh(window);
            return TRUE;
        }
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case kToggleShuffle:
            player.ToggleShuffle();
            break;
        case kToggleRepeat:
            player.ToggleRepeat();
            break;
        case kStop:
            player.Stop();
            break;
        default:
            break;
        }
        Refresh(window);
        return 0;
    // The timer lets songs end and follow one another while no messages come in.
    case WM_TIMER:
        Refresh(window);
        return 0;
    case WM_CLOSE:
        ::DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(window, message, wparam, lparam);
    }
}

} // namespace

// Version and folder are set before the window exists, so whoever finds the window gets answers
// that already follow the switches. show carries the window state asked for by the starting
// process, such as minimized.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    bool hang = false;
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    // Starts at 1 to skip the program name. Base 0 lets wcstol read both "4660" and "0x2095"; a
    // closing --version without a number is ignored.
    for (int i = 1; argv != nullptr && i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--hang")
            hang = true;
        else if (arg == L"--version" && i + 1 < argc)
            player.version = std::wcstol(argv[++i], nullptr, 0);
    }
    ::LocalFree(argv);

    wchar_t program[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    own_folder = program;
    // Keeps the last backslash, since WritePlaylist appends the file name directly.
    own_folder.resize(own_folder.find_last_of(L'\\') + 1);

    WNDCLASSW window_class{};
    window_class.lpfnWndProc = WindowProc;
    window_class.hInstance = instance;
    window_class.lpszClassName = L"Winamp v1.x";
    ::RegisterClassW(&window_class);
    HWND window =
        ::CreateWindowExW(0, L"Winamp v1.x", L"Winamp 2.95", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                          CW_USEDEFAULT, 275, 116, nullptr, nullptr, instance, nullptr);
    if (window == nullptr)
        return 1;
    // The items must exist before the first Refresh, as CheckMenuItem can only mark items that are
    // there.
    HMENU menu = ::GetSystemMenu(window, FALSE);
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING | MF_UNCHECKED, kToggleShuffle, L"Shuffle");
    ::AppendMenuW(menu, MF_STRING | MF_UNCHECKED, kToggleRepeat, L"Repeat");
    ::ShowWindow(window, show);

    // The window can be found by now, but its thread never fetches a message, so a sender waits
    // until its own time-out. The process has to be ended from outside.
    if (hang) {
        for (;;)
            ::Sleep(INFINITE);
    }

    ::SetTimer(window, kTickTimer, 20, nullptr);
    MSG message;
    // Ends on WM_QUIT, which gives 0, and also on an error, which gives -1.
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}
