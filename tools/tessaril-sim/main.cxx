// tessaril-sim [--store PATH] [--keep] SCENARIO|-     (on Windows: --store NAME, a registry key)
// tessaril-sim --rehearse [--store PATH] [--from HH:MM:SS] [--until HH:MM:SS] [--json]
//
// Runs a scenario against the whole program in virtual time and prints its transcript.
// Exit 0: every expectation held; 1: one failed; 2: the scenario could not be read.
// --rehearse prints the plan of the rest of today instead (Rehearse.hxx).
#include "Rehearse.hxx"
#include "Runner.hxx"

#include "base/CommandLine.hxx"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include "store/win32/RegistryStore.hxx"

#include <random>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace
{

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr const char* kUsage = "usage: tessaril-sim [--store NAME] [--keep] SCENARIO|-\n";
constexpr const char* kStoreHelp = R"(
The store is in the registry, in a fresh key of the run's own below
HKEY_CURRENT_USER\Software\Mirelda\TessarilSim, removed when the run ends (kept with --keep).
--store NAME uses the key HKEY_CURRENT_USER\Software\Mirelda\TessarilSim\NAME instead and keeps
it, so that runs can share a store; the station's own tree is never used.
)";
#else
constexpr const char* kUsage = "usage: tessaril-sim [--store PATH] [--keep] SCENARIO|-\n";
// Empty here so that kFullHelp is put together the same way on both platforms.
constexpr const char* kStoreHelp = "";
#endif

// The scenario forms are written out by hand here and tested separately in Check. Nothing ties the
// two together, so a command added or changed there has to be changed here as well. The raw string
// keeps its backslashes and line breaks as typed.
constexpr const char* kHelp = R"(
Runs SCENARIO (or standard input for -) against the whole program in virtual time, with the
simulated player, a fresh store (or PATH) and scripted dialogs, and prints a transcript.
Exit 0: every expect held; 1: one failed (FAIL line N: ...); 2: the scenario cannot be read
(ERROR line N: ...).

Scenario lines (# comments; "a word with blanks", \" and \\ inside):
  clock YYYY-MM-DD HH:MM:SS[.mmm]      start time before start, a clock change after
  set KEY NAME VALUE | unset KEY [NAME] KEY under SOFTWARE\Mirelda\Tessaril ("." itself)
                                       unless it begins with SOFTWARE\
  file PATH [SECONDS [ARTIST [TITLE]]] | rmfile PATH
  write PATH [LINE...]                 a text file of those lines, each ending with CR LF
  fill PATH BYTES                      a text file of exactly BYTES bytes
  player none|up|version N|add PATH|play|pause|stop|clear
  player none in SECONDS               the player goes away that long from now, also in the
                                       middle of what the program is doing then
  ownfolder PATH                       the folder the program file lies in (the run's folder)
  store busy|free                      another program takes the store's write lock and holds
                                       it, or lets it go (the SQLite store only)
  tray none|up                         the desktop has no notification area, or has one
  editor none|up                       the system's text editor cannot be started, or can
  start | crash                        crash: the program dies at once (nothing of quitting
                                       runs; store, files and player stay); start again after
  answer Yes|No|OK | choose PATH...    the next box's reply / file dialog's result(s)
  click WINDOW CONTROL                 by name or caption; close, minimize, maximize and
                                       restore are the window's; click tray dblclick|rclick
  key WINDOW SHORTCUT                  the menu item with that shortcut (F12, Ctrl+K); Enter
                                       and Del in the window's list: its command for the key
  select WINDOW CONTROL N[,N...]|none | dblclick WINDOW CONTROL N
  type WINDOW CONTROL TEXT | pick WINDOW CONTROL VALUE
  place WINDOW LEFT TOP WIDTH HEIGHT   the user moves or resizes a window (twips)
  run 5 | run 0.25 | run 01:00:00
  expect WINDOW CONTROL TEXT|visible|hidden|enabled|disabled|checked|unchecked
  expect WINDOW CONTROL lines N | expect WINDOW CONTROL line N TEXT
  expect WINDOW CONTROL red|black      an entry box's text colour (a line's colour; the
                                       status line's dark red reads as red)
  expect WINDOW CONTROL tooltip TEXT   an entry box's tooltip ("" for none)
  expect WINDOW shown|hidden           a window shown, a dialog open; tray: the icon
  expect file PATH missing|exists | expect file PATH line N TEXT   (lines from 0)
  expect WINDOW maximized|minimized|normal | expect WINDOW at LEFT TOP WIDTH HEIGHT
  expect store KEY NAME VALUE|missing | expect log TEXT | expect logcount N
  expect storefile KEY NAME VALUE|missing   what the store's file holds (another program's
                                       view: without changes kept for a busy store)
  expect player playing|paused|stopped|none | expect player current PATH
  expect player list PATH,PATH,... | expect box TITLE TEXT   (a line break as \n)
  expect dialog folder PATH            the folder the last file dialog opened in ("./" for the
                                       run's folder, others relative to it, ending in "/")
  expect dialog filter TEXT            its filters' descriptions, first selected, joined by " | "
  print WINDOW CONTROL | print store KEY NAME | print player | print log

Windows and dialogs: main, jingles, hvr, tray, splash; jobedit (the job editor), datetime (its
schedule dialog: pick datetime date1 "05 March 2010", pick datetime time1 08:00:00), tessarilcfg
(the configuration window), editjnghvr (the edit-file window of a jingle or song), qlist (the
QuickLists), viewlog (the log viewer), about, rehearse (the "Rehearse today" window: its
rehearsal runs at the next step of the virtual clock, which stands still meanwhile; run 0.1
after opening it).
The start-with-the-system entry is kept in the run's folder: autostart/tessaril.desktop on
Linux (on Windows the Run value, in the run's own key).

Transcript lines:
  box "TITLE" "TEXT" ICON BUTTONS -> ANSWER [(unanswered)]
      ICON: information, question, exclamation, critical or none; BUTTONS: OK or YesNo
  dialog "TITLE" -> "PATH"...   player OPERATION [ARGUMENT]      log LINE
  launch PROGRAM                shutdown                         exit
  editor PATH [(failed)]        popup tray                       minimize WINDOW
  crash
)";

// These three must stay in this order: globals in one source file are initialized in the order
// they are defined, and kCommandLine is built from the two strings.
const std::string kFullUsage = std::string(kUsage) + tessaril::sim::kRehearseUsage;
const std::string kFullHelp = std::string(kHelp) + tessaril::sim::kRehearseHelp + kStoreHelp;
const tessaril::CommandLineText kCommandLine{"tessaril-sim", kFullUsage, kFullHelp};

// Goes to the error stream so that standard output carries nothing but the transcript, and returns
// the exit code so that callers can write return Usage().
int Usage()
{
    std::cerr << kFullUsage;
    return tessaril::sim::kExitUnreadable;
}

#ifdef _WIN32
// The parent of kSimKeys, named separately because the cleanup in ~StoreKey deletes the two one
// after the other.
constexpr const char* kSimParent = "Software\\Mirelda";
constexpr const char* kSimKeys = "Software\\Mirelda\\TessarilSim";

// A name no other run picks at the same time.
std::string UniqueName()
{
    // Lower case alone loses nothing, since registry keys and Windows file names do not differ by
    // case. Eight places of 36 characters give about 2.8 million million names.
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    // Both bounds are inclusive and sizeof counts the terminating zero: 37 - 2 = 35 is the index
    // of the last character, "9".
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kLetters) - 2);
    std::string name;
    for (int i = 0; i < 8; ++i)
        name += kLetters[pick(random)];
    return name;
}

// The run's store key: a fresh one that is removed when the run ends, or the one the caller
// named, which is kept.
class StoreKey
{
public:
    StoreKey(std::string path, bool remove) : path_(std::move(path)), remove_(remove) {}
    // Runs when main returns, so the key outlives the scenario. A key that is to be kept leaves at
    // once, and its parents are then left alone too.
    ~StoreKey()
    {
        if (!remove_)
            return;
        tessaril::RemoveRegistryTree({tessaril::RegistryHive::CurrentUser, path_});
        // The parents go too once nothing else is in them; the registry refuses to delete a
        // key that still has subkeys, so another run's key or the station's own tree stays.
        ::RegDeleteKeyA(HKEY_CURRENT_USER, kSimKeys);
        ::RegDeleteKeyA(HKEY_CURRENT_USER, kSimParent);
    }
    // A copy would have its own destructor and could remove the key while the first object still
    // stands for it.
    StoreKey(const StoreKey&) = delete;
    StoreKey& operator=(const StoreKey&) = delete;

    const std::string& Path() const { return path_; }
    // Turns off the removal for a fresh key; main calls it after the run when --keep was given.
    void Keep() { remove_ = false; }

private:
    std::string path_;
    bool remove_;
};

// The key NAME stands for below ours, or "" when it names none (empty, or only backslashes).
std::string NamedStoreKey(const std::string& name)
{
    // find_first_not_of gives npos both for an empty name and for one made of backslashes alone.
    // Such a name would not point below kSimKeys but at that key itself, which all runs share.
    if (name.find_first_not_of('\\') == std::string::npos)
        return "";
    return std::string(kSimKeys) + "\\" + name;
}
#endif

// A new, empty folder only this user may enter.
std::optional<std::string> MakeWorkFolder()
{
    std::error_code error;
    const fs::path temp = fs::temp_directory_path(error);
#ifdef _WIN32
    // The user's temporary folder is the user's own; a name that is taken is tried again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path folder = temp / ("tessaril-sim-" + UniqueName());
        // create_directory reports a folder that already exists as false without an error, so that
        // case goes on to a new name. A real error, such as a missing right to write, would meet
        // each new name as well and ends the search.
        if (fs::create_directory(folder, error))
            return folder.string();
        if (error)
            return std::nullopt;
    }
    return std::nullopt;
#else
    // mkdtemp overwrites the six X characters in place, so it needs a writable string, and
    // afterwards work holds the real name. It creates the folder with access for its owner alone.
    std::string work = (temp / "tessaril-sim-XXXXXX").string();
    if (mkdtemp(work.data()) == nullptr)
        return std::nullopt;
    return work;
#endif
}

} // namespace

// Reads the arguments, then the whole scenario, then sets up the store and the work folder, runs,
// and cleans up. Failures before the run return kExitUnreadable; otherwise the exit code is what
// RunScenario gave.
int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::string scenario_path;
    std::string store_path;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A value here means the option has been dealt with and the program ends with that status.
        // Arguments are taken from left to right, so whichever ends the program first decides.
        if (const auto status = tessaril::StandardOption(arg, kCommandLine, std::cout))
            return *status;
        if (arg == "--rehearse") {
            // The rehearsal gets all the arguments except --rehearse itself, including those
            // already read in this loop. rest starts at argv[1], so argument i sits at i - 1: in
            // "--store x --rehearse --json" i is 3 and the element at 2 is erased.
            std::vector<std::string> rest(argv + 1, argv + argc);
            rest.erase(rest.begin() + (i - 1));
            return tessaril::sim::RunRehearse(rest, std::cout, std::cerr);
        }
        // The next argument is taken as the value whatever it looks like, and the index moves past
        // it. As the last argument --store fails this test and reaches its own message further
        // down.
        if (arg == "--store" && i + 1 < argc)
            store_path = argv[++i];
        else if (arg == "--keep")
            keep = true;
        else if (scenario_path.empty() && (arg == "-" || arg.empty() || arg[0] != '-'))
            scenario_path = arg;
        else if (arg == "--store")
            return std::cerr << "tessaril-sim: --store needs a value\n", Usage();
        else
            return tessaril::RefuseArgument(arg, kCommandLine, std::cerr);
    }
    if (scenario_path.empty())
        return Usage();

    // The text is read in full before any key or folder is set up, so an unreadable scenario
    // leaves nothing to clean up.
    std::string text;
    if (scenario_path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else {
        // Binary mode hands over the bytes unchanged, carriage returns included; IsBlank takes
        // care of those.
        std::ifstream in(scenario_path, std::ios::binary);
        if (!in) {
            std::cerr << "tessaril-sim: cannot read " << scenario_path << "\n";
            return tessaril::sim::kExitUnreadable;
        }
        text.assign(std::istreambuf_iterator<char>(in), {});
    }

    std::error_code error;
    tessaril::sim::RunOptions options;
#ifdef _WIN32
    const bool named_store = !store_path.empty();
    // A fresh key joins the process number and a random name, in the form 4711-k3x9a0bq. Processes
    // running at the same time have different numbers, and the random part covers a number that is
    // used again later.
    const std::string key_path = named_store ? NamedStoreKey(store_path)
                                             : std::string(kSimKeys) + "\\" +
                                                   std::to_string(::GetCurrentProcessId()) + "-" +
                                                   UniqueName();
    // Just a name given with --store can end up empty here, since the fresh path has fixed parts.
    if (key_path.empty()) {
        std::cerr << "tessaril-sim: --store needs the name of a key below HKEY_CURRENT_USER\\"
                  << kSimKeys << "\n";
        return tessaril::sim::kExitUnreadable;
    }
    // From here on each return from main runs the destructor, so a fresh key is also cleared away
    // when the work folder cannot be made.
    StoreKey store_key(key_path, !named_store);
    options.registry_key = store_key.Path();
#else
    // A relative path is tied to the folder the program was called from while that is still the
    // current one. An empty path stays empty, because RunOptions takes it as the request for a
    // fresh store.
    if (!store_path.empty())
        store_path = fs::absolute(store_path, error).string();
    options.store_path = store_path;
#endif
    const auto work = MakeWorkFolder();
    if (!work) {
        std::cerr << "tessaril-sim: cannot create a folder to work in\n";
        return tessaril::sim::kExitUnreadable;
    }

    options.work_folder = *work;
    // The result is held back so that the cleanup below runs whether the expectations held or not.
    const int result = tessaril::sim::RunScenario(text, options, std::cout);
    // Sends out the transcript before the notes about kept things go to the error stream, so they
    // follow it when both go to one terminal.
    std::cout.flush();

    // Windows refuses to remove a folder that is a process's current one, so the process steps out
    // before remove_all.
    fs::current_path(fs::temp_directory_path(error), error);
    if (keep) {
        std::cerr << "tessaril-sim: kept " << *work << "\n";
#ifdef _WIN32
        // A named store is kept in any case, so just a fresh key needs Keep() and a note of where
        // it is.
        if (!named_store) {
            store_key.Keep();
            std::cerr << "tessaril-sim: kept HKEY_CURRENT_USER\\" << store_key.Path() << "\n";
        }
#endif
    } else {
        // A store file made fresh for the run lies in this folder and goes with it. A failure to
        // remove is ignored and does not change the exit code.
        fs::remove_all(*work, error);
    }
    return result;
}
