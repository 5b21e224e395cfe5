/*
 * Runs a parsed scenario against the whole program in a simulated world and writes a transcript of
 * what happened. Setup makes the world (store, virtual clock, scripted dialogs, simulated player,
 * recording system and launcher) and BuildProgram puts an Application on it. Execute then passes
 * the words of one line after another to Do, which changes the world, drives the Application or
 * compares what can be seen. Observers set on the world and the front end's callbacks print what
 * the program does through the same Run. A command that returns false stops the run as unreadable,
 * while a failed expectation is noted and the run goes on.
 */
#include "Runner.hxx"

#include "app/Application.hxx"
#include "base/Text.hxx"
#include "base/TextFile.hxx"
#include "platform/FileSystem.hxx"
#include "platform/Launcher.hxx"
#include "platform/Screen.hxx"
#include "platform/System.hxx"
#include "rehearse/LiveRehearsal.hxx"
#include "sim/ScriptedDialogs.hxx"
#include "sim/SimulatedPlayer.hxx"
#include "sim/VirtualTime.hxx"
#include "store/RootKeys.hxx"
#ifdef _WIN32
#include "platform/win32/Win32System.hxx"
#include "store/win32/RegistryStore.hxx"
#else
#include "platform/posix/PosixSystem.hxx"
#include "store/SqliteStore.hxx"
#include "store/posix/WriteBehindStore.hxx"

#include <sqlite3.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessaril::sim
{

namespace
{

namespace fs = std::filesystem;

// The root behind the store commands and checks below; KeyPath supplies the path under it. On
// Windows OpenStore maps this root to a key below the run's own.
constexpr Root kLm = Root::LocalMachine;
// A fallback no stored text can equal, to tell a missing value from any text.
constexpr std::string_view kMissing = "\x01\x02missing\x03";

// The shutdown and the text editor are only printed; the start-with-the-system entry is the
// platform's real one, kept in the run's own place (autostart/ in the run's folder on Linux, a
// key below the run's own registry key on Windows).
class RecordingSystem final : public System
{
public:
    // Takes ownership of autostart, which must not be null: the three start-with-the-system
    // methods pass straight through to it.
    RecordingSystem(std::function<void(const std::string&)> print,
                    std::unique_ptr<System> autostart)
        : print_(std::move(print)), autostart_(std::move(autostart))
    {
    }
    // Reports success, so the program goes on as if the computer had accepted the shutdown.
    bool ShutdownComputer() override
    {
        print_("shutdown");
        return true;
    }
    // A fixed answer, the same on each platform the scenarios run on.
    bool IsNtFamily() override { return true; }
    bool StartsWithSystem() override { return autostart_->StartsWithSystem(); }
    bool SetStartWithSystem(const std::string& program) override
    {
        return autostart_->SetStartWithSystem(program);
    }
    void ClearStartWithSystem() override { autostart_->ClearStartWithSystem(); }

    // The attempt is printed even when it fails, with " (failed)" after the path, so a transcript
    // shows that the program tried.
    bool OpenInTextEditor(const std::string& path) override
    {
        print_("editor " + path + (editor_up ? "" : " (failed)"));
        return editor_up;
    }

    // Whether a text editor can be started.
    bool editor_up = true;

private:
    // Run hands in a call to its own Print, so this object must not outlive the Run.
    std::function<void(const std::string&)> print_;
    std::unique_ptr<System> autostart_;
};

// Starts nothing and reports success. Only the program is printed: the arguments and the flag are
// dropped, so a transcript cannot show a difference in them.
class RecordingLauncher final : public Launcher
{
public:
    explicit RecordingLauncher(std::function<void(const std::string&)> print)
        : print_(std::move(print))
    {
    }
    bool Launch(const std::string& program, const std::vector<std::string>&, bool) override
    {
        print_("launch " + program);
        return true;
    }

private:
    std::function<void(const std::string&)> print_;
};

// A key as a scenario writes it: relative to the program's own key ("." is that key itself)
// unless it begins with SOFTWARE\.
std::string KeyPath(const std::string& key)
{
    if (key == ".")
        return std::string(keys::kTessaril);
    // The prefix is matched in any case but the key is returned as written: "software\Abc" stays
    // as it is, while "Abc" becomes a subkey of the program's own key.
    if (key.size() >= 9 && EqualsIgnoreCase(key.substr(0, 9), "SOFTWARE\\"))
        return key;
    return std::string(keys::kTessaril) + "\\" + key;
}

// Cuts the fields at fixed positions, as in "2024-05-01" and "08:30:00.250", without looking at
// the separators. The caller must pass texts of that shape, since substr throws when its start
// lies past the end.
std::optional<DateTime> ParseClock(const std::string& date, const std::string& time)
{
    DateTime when;
    when.date = {std::atoi(date.substr(0, 4).c_str()), std::atoi(date.substr(5, 2).c_str()),
                 std::atoi(date.substr(8, 2).c_str())};
    const int h = std::atoi(time.substr(0, 2).c_str());
    const int m = std::atoi(time.substr(3, 2).c_str());
    const int s = std::atoi(time.substr(6, 2).c_str());
    // The upper limits refuse 24:00:00 and a leap second; whether the day exists in its month is
    // left to Date's own Valid.
    if (!when.date.Valid() || h > 23 || m > 59 || s > 59)
        return std::nullopt;
    when.time = TimeOfDay::Hms(h, m, s);
    // Position 8 is the point, so digits begin at 9. Padding on the right makes them a fraction:
    // ".5" becomes "500", 500 ms, and ".1234" is cut to 123. Without digits the millisecond keeps
    // its initial value.
    if (time.size() > 9) {
        std::string ms = time.substr(9);
        ms.resize(3, '0');
        when.millisecond = std::atoi(ms.c_str());
    }
    return when;
}

// Turns "0,2,5" into {0, 2, 5} and "none" into an empty list. The word is needed because an empty
// text would give {0}: atoi reads no digits as 0.
std::vector<int> LineList(const std::string& text)
{
    std::vector<int> lines;
    if (text == "none")
        return lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // After the last comma find gives npos; the count is then huge and substr stops at the end
        // of the text, so the last number needs no branch of its own.
        lines.push_back(std::atoi(text.substr(start, comma - start).c_str()));
        if (comma == std::string::npos)
            return lines;
        start = comma + 1;
    }
}

// "0x2095" as hexadecimal, anything else as decimal ("0100" is a hundred, not octal).
long ParseVersion(const std::string& text)
{
    // "0x2095" gives 8341. The prefix is skipped by hand because the base is fixed in both calls,
    // which keeps strtol from choosing octal for a leading zero.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return std::strtol(text.c_str() + 2, nullptr, 16);
    return std::strtol(text.c_str(), nullptr, 10);
}

// What a script compares: a check box's or option button's caption (its state is "checked" /
// "unchecked"), every other control's text.
std::string ShownText(const Control& control)
{
    // The kind is the only guard for the cast: a kind may be added here only if its class derives
    // from Toggle.
    if (control.Kind() == ControlKind::CheckBox || control.Kind() == ControlKind::OptionButton)
        return static_cast<const Toggle&>(control).Caption();
    return control.Text();
}

// A seen text as a scenario writes it: a line break as \n.
std::string WrittenAsScenario(const std::string& text)
{
    // Only the line feed is rewritten; a carriage return or a backslash passes through unchanged.
    std::string out;
    for (char ch : text) {
        if (ch == '\n')
            out += "\\n";
        else
            out += ch;
    }
    return out;
}

// A place as a scenario writes it: "LEFT TOP WIDTH HEIGHT".
std::string PlaceText(const WindowGeometry& g)
{
    return NumberText(g.left) + " " + NumberText(g.top) + " " + NumberText(g.width) + " " +
           NumberText(g.height);
}

// A text file of exactly that many bytes, in lines of a log's length ending with CR LF.
std::string FillText(std::size_t bytes)
{
    std::string text;
    text.reserve(bytes);
    while (text.size() < bytes) {
        // A full line is 76 letters and CR LF, 78 bytes. For 100 bytes the rounds add 78 and then
        // 22 (20 letters and CR LF); for 0 the loop does not run.
        const std::size_t line = std::min<std::size_t>(78, bytes - text.size());
        // One or two bytes leave no room for a letter before CR LF, so they are filled with line
        // feeds: 79 bytes end in one, 80 in two. This keeps the total exact.
        if (line <= 2) {
            text.append(line, '\n');
            break;
        }
        text.append(line - 2, 'x');
        text += "\r\n";
    }
    return text;
}

// The form in which "expect player list" wants its entries: commas without spaces, "a.mp3,b.mp3",
// and an empty text for an empty list.
std::string Join(const std::vector<std::string>& parts)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += ',';
        out += parts[i];
    }
    return out;
}

// One scenario's world and the program running on it. Many callbacks given to that world hold
// this, so a Run has to stay in place while they exist. It is meant for a single Execute, which
// sets the world up.
class Run
{
public:
    // Only keeps the options. The folder and the store are opened in Setup, where a failure can be
    // reported as a line of the transcript.
    Run(const RunOptions& options, std::ostream& out)
        : out_(out), work_(options.work_folder), store_path_(options.store_path),
          registry_key_(options.registry_key)
    {
        // The rest of the class relies on the closing slash: file names are appended directly,
        // Local cuts the folder together with it, and Setup drops one character to get the
        // program's folder.
        if (!work_.empty() && work_.back() != '/')
            work_ += '/';
    }
#ifndef _WIN32
    // A scenario may end with the store still busy. This body runs before the members are
    // destroyed, so the foreign lock is gone by the time the program and the store are taken down.
    ~Run() { HoldStore(false); }
#endif

    // Gives kExitUnreadable for a parse error, a failed Setup or a refused command, kExitFailed if
    // an expectation did not hold, else kExitOk.
    int Execute(const ParsedScenario& scenario)
    {
        // Reported before Setup, so a scenario with a parse error touches neither the folder nor
        // the store.
        if (scenario.error)
            return Unreadable(scenario.error->line, scenario.error->why);
        if (!Setup())
            return kExitUnreadable;
        for (const ScenarioLine& line : scenario.lines) {
            // Set before the command runs, because Refuse and Fail take the line number for their
            // messages from here.
            line_ = line.number;
            if (!Do(line.words))
                return kExitUnreadable;
            // Any command may bring the program to its end, so this is tested after each one. By
            // then no call into the Application is running and it can be destroyed.
            if (app_ && app_->Ended()) {
                // The process has gone: its timers with it. The player plays on.
                app_.reset();
                Print("exit");
                // Comes after app_.reset(): EndStore may replace the store object to which the
                // Application held a reference.
                EndStore(false);
            }
        }
        return failed_ ? kExitFailed : kExitOk;
    }

private:
    // --- Output.

    // Paths inside the run's folder are printed relative to it, so a transcript reads the
    // same on every run.
    std::string Local(std::string text) const
    {
        // After an erase the search goes on from the same position, where the following text has
        // moved up. With the folder "/tmp/run/", "launch /tmp/run/a" becomes "launch a";
        // "/tmp/run" without the slash is not matched.
        std::size_t at = 0;
        while ((at = text.find(work_, at)) != std::string::npos)
            text.erase(at, work_.size());
        return text;
    }
    void Print(const std::string& line) { out_ << Local(line) << '\n'; }

    // Returns the exit code so that Execute can report and leave in one statement.
    int Unreadable(int line, const std::string& why)
    {
        out_ << "ERROR line " << line << ": " << why << '\n';
        return kExitUnreadable;
    }
    bool Refuse(const std::string& why)
    {
        Unreadable(line_, why);
        return false;
    }
    // Marks the run as failed without stopping it, so one run can show several failed
    // expectations. The mark is never taken back.
    void Fail(const std::string& what)
    {
        failed_ = true;
        out_ << "FAIL line " << line_ << ": " << Local(what) << '\n';
    }
    // The caller has already compared the values; the texts serve only the message. Folders are
    // cut before quoting, for the same reason as in the box observer.
    void Expect(bool held, const std::string& expected, const std::string& seen)
    {
        if (!held)
            Fail("expected " + Quote(Local(expected)) + ", saw " + Quote(Local(seen)));
    }

    // --- The world.

    bool Setup()
    {
        // Changes the current folder of the whole process, so relative paths in file, write, fill,
        // rmfile and "expect file" fall inside the run's folder.
        std::error_code error;
        fs::current_path(work_, error);
        if (error)
            return Refuse("cannot work in " + work_ + ": " + error.message());
        // The store has to exist before BuildProgram, which hands out references to it.
        if (!OpenStore())
            return false;

        // Made before the dialogs and the player, which are both given a pointer to this clock.
        time_ = std::make_unique<VirtualTime>();
        dialogs_ = std::make_unique<ScriptedDialogs>(time_.get());
        dialogs_->SetBoxObserver([this](const BoxRecord& box) {
            // Paths are made relative before quoting, which would double a Windows path's
            // backslashes.
            std::string line = "box " + Quote(box.title) + " " + Quote(Local(box.text)) + " " +
                               BoxIconName(box.icon) + " " + BoxButtonsName(box.buttons) + " -> " +
                               BoxAnswerName(box.answer);
            if (box.unanswered)
                line += " (unanswered)";
            Print(line);
        });
        // A dialog without a queued path is cancelled, exactly as `choose ""` would have it,
        // so its line reads the same.
        dialogs_->SetFileObserver([this](const FileDialogRecord& dialog) {
            std::string line = "dialog " + Quote(dialog.title) + " ->";
            // Several paths are each quoted in turn. With one or none the single result is
            // printed, so even a cancelled dialog shows a quoted text after the arrow.
            if (dialog.results.size() > 1) {
                for (const std::string& path : dialog.results)
                    line += " " + Quote(Local(path));
            } else {
                line += " " + Quote(Local(dialog.result));
            }
            Print(line);
        });
        // A plain pointer for the player's clock callback. It stays good because time_ is declared
        // before player_ and is therefore destroyed after it.
        VirtualTime* time = time_.get();
        player_ = std::make_unique<SimulatedPlayer>(
            [time] { return static_cast<long long>(time->NowMs()); }, work_);
        player_->SetEventLoop(time);
        player_->InstallProgramFile();
        player_->SetRefuseMissingFiles(true);
        // Starting the player is the launch of its program file, as the real players do it
        // through the launcher; everything else the program tells the player is a command.
        player_->SetCommandObserver([this](const std::string& c) {
            // The name is compared exactly; any other command is printed with its text as the
            // player reports it.
            if (c == "LaunchPlayer")
                Print("launch " + player_->ProgramFile());
            else
                Print("player " + c);
        });
        // Copied into both the system and the launcher, so their lines go through Print and lose
        // the run's folder like the others.
        auto print = [this](const std::string& line) { Print(line); };
#ifdef _WIN32
        auto autostart = std::make_unique<Win32System>();
        autostart->SetRunKey(registry_key_ + "\\Run");
#else
        // Never the real shutdown: only its start-with-the-system entry is used.
        auto autostart = std::make_unique<PosixSystem>(std::vector<std::string>{"/bin/false"});
        autostart->SetAutostartFolder(work_ + "autostart");
#endif
        auto system = std::make_unique<RecordingSystem>(print, std::move(autostart));
        // Taken before the move, since "editor up|down" needs editor_up, which the System
        // interface does not have. It stays valid because system_ is not replaced after Setup.
        recording_system_ = system.get();
        system_ = std::move(system);
        launcher_ = std::make_unique<RecordingLauncher>(print);
        screen_ = std::make_unique<FixedScreen>();
        // The run's folder without its closing slash, until an ownfolder command changes it. Set
        // before BuildProgram, whose front end hands it to the program.
        own_folder_ = work_.substr(0, work_.size() - 1);
        BuildProgram();
        return true;
    }

    // A program not yet started, on the run's world.
    void BuildProgram()
    {
        // Called by Setup and again after a crash. The callbacks read the Run's members when they
        // are called, so a later "tray" or "ownfolder" command shows in the next answer without a
        // new program.
        FrontEnd front_end;
        front_end.own_folder = [this] { return own_folder_; };
        front_end.log_written = [this](const std::string& line) { Print("log " + line); };
        front_end.popup_tray_menu = [this] { Print("popup tray"); };
        front_end.minimize_window = [this](std::string_view w) {
            Print("minimize " + std::string(w));
        };
        front_end.tray_available = [this] { return tray_up_; };
        // "Rehearse today" runs in a timer of the virtual clock, which stands still meanwhile.
        rehearsals_ = std::make_unique<rehearse::LoopRehearsals>(
            rehearse::LiveSources{*store_, *time_,
                                  [this] { return rehearse::SimulatedPlayerSource(*player_); }},
            *time_);
        // The Application gets references to the world and a plain pointer to rehearsals_. An
        // earlier Application must therefore be gone before this method runs again, as "crash"
        // sees to, because rehearsals_ has just been replaced.
        app_ = std::make_unique<Application>(Ports{*store_, *time_, *time_, *dialogs_, *player_,
                                                   *system_, *launcher_, *screen_, nullptr,
                                                   rehearsals_.get()},
                                             std::move(front_end));
        // The new program waits for "start"; until then a scenario can still prepare the store,
        // the files and the clock.
        started_ = false;
    }

#ifdef _WIN32
    bool OpenStore()
    {
        // With an empty key the two roots below would lie directly under the user's hive instead
        // of under a key of the run's own.
        if (registry_key_.empty())
            return Refuse("no registry key to keep the store in");
        // Both roots below the run's own key, and no copy of an older install's tree: a run
        // neither reads nor writes anything of the station's.
        RegistryLayout layout;
        layout.local_machine = {RegistryHive::CurrentUser, registry_key_ + "\\LM"};
        layout.classes_root = {RegistryHive::CurrentUser, registry_key_ + "\\CR"};
        layout.legacy_machine = std::nullopt;
        layout.legacy_virtual_store = std::nullopt;
        store_ = std::make_unique<RegistryStore>(std::move(layout));
        return true;
    }
    // The registry store is used without a write-behind layer here, so no kept changes have to be
    // written or dropped.
    void EndStore(bool) {}
#else
    bool OpenStore()
    {
        // Without a path in the options the store is a file in the run's folder, which a later run
        // in the same folder finds again.
        const std::string store_file = store_path_.empty() ? work_ + "store.db" : store_path_;
        OpenedStore opened = SqliteStore::Open(store_file);
        if (!opened)
            return Refuse(opened.error);
        // As the program has it: a write that meets the file locked is kept for later.
        file_store_ = std::move(opened.store);
        // The outer store only refers to the file store, which is declared earlier and so outlives
        // it. Two objects let EndStore renew the kept changes while the file stays open.
        store_ = std::make_unique<WriteBehindStore>(*file_store_);
        return true;
    }

    // The changes kept for a busy store die with the program; a clean end writes them if the
    // store is free (in virtual time it does not wait) or says how many it could not write.
    void EndStore(bool crashed)
    {
        // store_ is held through the Store interface, while writing kept changes belongs to
        // WriteBehindStore; the cast also gives null while there is no store.
        auto* kept = dynamic_cast<WriteBehindStore*>(store_.get());
        if (kept == nullptr)
            return;
        // After a crash the kept changes are simply lost with the old object, as they would be
        // with a killed process.
        if (!crashed)
            if (const std::string unwritten = kept->WriteKeptChangesAtExit(0); !unwritten.empty())
                Print("store " + unwritten);
        // A fresh layer for what follows, with nothing kept from before. The Application must
        // already be gone, since it refers to the object destroyed here.
        store_ = std::make_unique<WriteBehindStore>(*file_store_);
    }

    // "store busy": a connection of another program's takes the file's write lock and holds it
    // until "store free".
    bool HoldStore(bool busy)
    {
        // A lock held from before is given up first, so a second "store busy" starts over and
        // "store free" without a lock does nothing.
        if (other_writer_ != nullptr) {
            sqlite3_exec(other_writer_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close_v2(other_writer_);
            other_writer_ = nullptr;
        }
        if (!busy)
            return true;
        // The second connection opens the same file by its path, so the file store must have been
        // opened first.
        if (!file_store_)
            return Refuse("there is no store to hold yet");
        // BEGIN IMMEDIATE takes SQLite's write lock at once; a plain BEGIN would wait for the
        // first write and block nobody yet. If either step fails, the handle stays in
        // other_writer_ and is closed by the next HoldStore, at the latest in the destructor.
        if (sqlite3_open_v2(file_store_->Path().c_str(), &other_writer_, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK ||
            sqlite3_exec(other_writer_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) !=
                SQLITE_OK)
            return Refuse("the store's write lock cannot be taken");
        return true;
    }
#endif

    // Built from the run's folder and not from own_folder_, so the checks look in the same place
    // after an "ownfolder" command.
    std::string LogPath() const
    {
        return work_ + "tessaril.log";
    }

    // --- The commands.

    bool Do(const std::vector<std::string>& w)
    {
        // The branches index the words they need without counting them, so a line must have the
        // right number before it gets here. False means that the line cannot be carried out; an
        // expectation that does not hold still returns true.
        const std::string& c = w[0];
        if (c == "clock") {
            const auto when = ParseClock(w[1], w[2]);
            if (!when)
                return Refuse("no such date or time: " + w[1] + " " + w[2]);
            time_->SetWallClock(*when);
            return true;
        }
        if (c == "set") {
            // Goes through the same store object as the program's own writes, so on Linux it too
            // passes through the write-behind layer.
            store_->WriteValue(kLm, KeyPath(w[1]), w[2], w[3]);
            return true;
        }
        if (c == "unset") {
            // The count includes the command: "unset . Name" has three words and deletes one
            // value, while "unset KEY" deletes the whole key.
            if (w.size() == 3)
                store_->DeleteValue(kLm, KeyPath(w[1]), w[2]);
            else
                store_->DeleteKey(kLm, KeyPath(w[1]));
            return true;
        }
        if (c == "file")
            return MakeFile(w);
        if (c == "rmfile") {
            // The error is dropped, so removing a file that is not there does not stop the
            // scenario. The player is not told, and what "file" declared to it stays declared.
            std::error_code error;
            fs::remove(w[1], error);
            return true;
        }
        if (c == "player")
            return PlayerAction(w);
        if (c == "start") {
            // After a clean end no command builds a new program, so "start" is refused from then
            // on; only "crash" makes a fresh one.
            if (!app_)
                return Refuse("the program has ended");
            if (started_)
                return Refuse("the program has already started");
            started_ = true;
            app_->Start();
            return true;
        }
        if (c == "crash") {
            if (!app_)
                return Refuse("the program has ended");
            // Killed: none of its ending steps run, its timers die with it. What it wrote
            // stays, and the player plays on; the next start is a fresh program.
            app_.reset();
            Print("crash");
            // The order matters: the old program is gone before its store layer is replaced, and
            // the new program is built last so that it refers to the new layer.
            EndStore(true);
            BuildProgram();
            return true;
        }
        if (c == "ownfolder") {
            // The folder the program file lies in, relative to the run's folder.
            const fs::path folder(w[1]);
            std::string path = folder.is_absolute() ? w[1] : work_ + w[1];
            // Closing separators are cut so the folder has the same form as the one from Setup.
            // The length test keeps a bare "/" from becoming empty.
            while (path.size() > 1 && (path.back() == '/' || path.back() == kPathSeparator))
                path.pop_back();
            own_folder_ = path;
            return true;
        }
        if (c == "answer") {
            // A word other than Yes or No counts as Ok.
            dialogs_->QueueAnswer(w[1] == "Yes"  ? BoxAnswer::Yes
                                  : w[1] == "No" ? BoxAnswer::No
                                                 : BoxAnswer::Ok);
            return true;
        }
        if (c == "choose") {
            // All words after the command form one queued answer, so a dialog that takes several
            // files gets them together.
            dialogs_->QueueFiles({w.begin() + 1, w.end()});
            return true;
        }
        if (c == "store") {
#ifdef _WIN32
            return Refuse("store busy|free holds the SQLite store, which this platform has not");
#else
            return HoldStore(w[1] == "busy");
#endif
        }
        if (c == "tray") {
            tray_up_ = w[1] == "up";
            return true;
        }
        if (c == "editor") {
            recording_system_->editor_up = w[1] == "up";
            return true;
        }
        if (c == "write" || c == "fill")
            return WriteFile(w);
        if (c == "click" || c == "select" || c == "dblclick" || c == "type" || c == "pick")
            return Route(w);
        if (c == "key")
            return PressKey(w);
        if (c == "place") {
            if (!app_)
                return Refuse("the program has ended");
            const auto number = [&w](int i) { return std::strtod(w[i].c_str(), nullptr); };
            const RouteResult result =
                app_->Place(w[1], number(2), number(3), number(4), number(5));
            if (result == RouteResult::UnknownWindow)
                return Refuse("unknown window '" + w[1] + "'");
            if (result != RouteResult::Done)
                return Refuse("'place' on " + w[1] + " is not handled");
            return true;
        }
        if (c == "run") {
            // Lets the virtual clock run for that long, so timers of the program and a delayed
            // "player none" can fall due. ParseDuration must give a value here, since the result
            // is used without a test.
            time_->Run(*ParseDuration(w[1]));
            return true;
        }
        if (c == "expect")
            return Check(w);
        if (c == "print")
            return Show(w);
        return Refuse("unknown command '" + c + "'");
    }

    bool MakeFile(const std::vector<std::string>& w)
    {
        const fs::path path(w[1]);
        std::error_code error;
        // An error here is not looked at, because the attempt to open the file right after it
        // reports the same trouble.
        if (path.has_parent_path())
            fs::create_directories(path.parent_path(), error);
        // The file on disk is empty, and an existing one is cut to nothing. Its length, artist and
        // title exist only in what is declared to the simulated player.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file)
            return Refuse("cannot create " + w[1]);
        // The words after the path are optional from the right: without a length the file counts
        // as 180 seconds long, without names the artist and title are empty.
        const double seconds = w.size() > 2 ? std::strtod(w[2].c_str(), nullptr) : 180;
        const std::string artist = w.size() > 3 ? w[3] : "";
        const std::string title = w.size() > 4 ? w[4] : "";
        // "music/a.mp3" is declared twice, once as written and once with the run's folder in
        // front, so the player knows it under both spellings.
        player_->DeclareFile(w[1], seconds, artist, title);
        // A saved playlist gives relative entries back under its own folder, the run's folder.
        if (path.is_relative())
            player_->DeclareFile(work_ + w[1], seconds, artist, title);
        return true;
    }

    // write PATH LINE...: the lines, each ending with CR LF; fill PATH BYTES: a text of
    // exactly that size.
    bool WriteFile(const std::vector<std::string>& w)
    {
        const fs::path path(w[1]);
        std::error_code error;
        if (path.has_parent_path())
            fs::create_directories(path.parent_path(), error);
        std::string text;
        if (w[0] == "fill")
            text = FillText(std::strtoull(w[2].c_str(), nullptr, 10));
        else
            text = JoinLines({w.begin() + 2, w.end()});
        // Binary mode leaves line ends as they are; with translation on Windows the CR LF would
        // change and "fill" would miss its exact size.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        // The flush is part of the test because a full disk may show only when the buffered text
        // is written out.
        if (!file || !(file << text) || !file.flush())
            return Refuse("cannot write " + w[1]);
        return true;
    }

    // The menu item of that window whose shortcut the key is, clicked as the menus do it;
    // else Enter or Del pressed in the window's list, which clicks the command the list
    // passes that key to.
    bool PressKey(const std::vector<std::string>& w)
    {
        if (!app_)
            return Refuse("the program has ended");
        WindowState* window = app_->FindWindow(w[1]);
        if (window == nullptr)
            return Refuse("unknown window '" + w[1] + "'");
        // Menu shortcuts come before lists, so a menu item with Del as its shortcut wins over a
        // list that takes Del. Among several matching items the first in the window's order of
        // names is used.
        for (std::string_view name : window->Names()) {
            const Control* control = window->Find(name);
            if (control->Kind() == ControlKind::MenuItem &&
                EqualsIgnoreCase(static_cast<const MenuItem*>(control)->Shortcut(), w[2]))
                return Route({"click", w[1], std::string(name)});
        }
        const bool enter = EqualsIgnoreCase(w[2], "Enter");
        if (enter || EqualsIgnoreCase(w[2], "Del")) {
            const ListBox::Key key = enter ? ListBox::Key::Enter : ListBox::Key::Delete;
            for (std::string_view name : window->Names()) {
                const Control* control = window->Find(name);
                if (control->Kind() != ControlKind::List)
                    continue;
                // The list gives the command as a control, but a click is routed by name. The loop
                // below therefore looks for the name that leads to the same object; comparing
                // texts could hit another control.
                const Control* command = static_cast<const ListBox*>(control)->KeyCommand(key);
                // A list that does not pass this key on is skipped, so a later list in the same
                // window may still take it.
                if (command == nullptr)
                    continue;
                for (std::string_view other : window->Names())
                    if (window->Find(other) == command)
                        return Route({"click", w[1], std::string(other)});
            }
        }
        // The part about lists is added only for Enter and Del, the two keys for which lists were
        // searched.
        return Refuse("window '" + w[1] + "' has no menu item with the shortcut " + w[2] +
                      (enter || EqualsIgnoreCase(w[2], "Del") ? " nor a list that takes it" : ""));
    }

    bool PlayerAction(const std::vector<std::string>& w)
    {
        const std::string& what = w[1];
        if (what == "none" && w.size() == 4) {
            // On the virtual clock, so it may fall inside a pass (in the middle of an insert).
            vanish_ = time_->CreateTimer([this] { player_->Vanish(); });
            vanish_->SetSingleShot(true);
            vanish_->SetInterval(*ParseDuration(w[3]));
            vanish_->Start();
        } else if (what == "none") {
            player_->Vanish();
        } else if (what == "up") {
            // Only a player whose window is not shown comes back, so "player up" for one already
            // there changes nothing.
            if (!player_->WindowShown())
                player_->ComeBack();
        } else if (what == "version") {
            player_->SetVersionNumber(ParseVersion(w[2]));
        } else if (what == "add") {
            player_->UserAdd(w[2]);
        } else if (what == "play") {
            player_->UserPlay();
        } else if (what == "pause") {
            player_->UserPause();
        } else if (what == "stop") {
            player_->UserStop();
        } else if (what == "clear") {
            player_->UserClear();
        }
        // The player's own actions are not refused: they return true whatever state the player is
        // in, and their effect is left to later checks.
        return true;
    }

    bool Route(const std::vector<std::string>& w)
    {
        if (!app_)
            return Refuse("the program has ended");
        // Each of these commands names a window and a control in words 1 and 2; word 3, where
        // there is one, holds the lines, the line number or the text.
        const std::string& c = w[0];
        RouteResult result = RouteResult::Done;
        if (c == "click")
            result = app_->Click(w[1], w[2]);
        else if (c == "select")
            result = app_->Select(w[1], w[2], LineList(w[3]));
        else if (c == "dblclick")
            result = app_->DoubleClick(w[1], w[2], std::atoi(w[3].c_str()));
        else if (c == "type")
            result = app_->Type(w[1], w[2], w[3]);
        else
            result = app_->Pick(w[1], w[2], w[3]);
        // A click the program does not take is a mistake in the scenario, not a failed
        // expectation, so the results other than Done stop the run.
        switch (result) {
        case RouteResult::Done:
            return true;
        case RouteResult::UnknownWindow:
            return Refuse("unknown window '" + w[1] + "'");
        case RouteResult::UnknownControl:
            return Refuse("window '" + w[1] + "' has no control '" + w[2] + "'");
        case RouteResult::NotHandled:
            return Refuse("'" + c + "' on " + w[1] + " " + w[2] + " is not handled");
        case RouteResult::BadValue:
            return Refuse("'" + w[3] + "' does not fit " + w[1] + " " + w[2]);
        }
        return true;
    }

    // Reads the log file afresh at each call. A log not yet written counts as empty, so "expect
    // logcount 0" holds before the first line.
    std::vector<std::string> LogLines()
    {
        auto lines = ReadLines(LogPath());
        return lines ? *lines : std::vector<std::string>{};
    }

    std::string PlayerState()
    {
        // Tested before the play state, because a player that is not running has to read "none"
        // whatever state it last had.
        if (!player_->PlayerRunning())
            return "none";
        switch (player_->PlayState()) {
        case 1:
            return "playing";
        case 3:
            return "paused";
        default:
            return "stopped";
        }
    }

    // The caller must have made sure that the program exists. On null the refusal is already
    // printed, so the caller only returns false.
    Control* FindControl(const std::string& window, const std::string& control)
    {
        WindowState* state = app_->FindWindow(window);
        if (state == nullptr) {
            Refuse("unknown window '" + window + "'");
            return nullptr;
        }
        Control* found = state->Find(control);
        if (found == nullptr)
            Refuse("window '" + window + "' has no control '" + control + "'");
        return found;
    }

    bool Check(const std::vector<std::string>& w)
    {
        // The checks up to "box" look at the world and still work after the program has ended;
        // those below need the Application. Their words are tried first, so a window with one of
        // these names would not be reached. Further down, the number of words decides which form
        // is meant.
        const std::string& what = w[1];
        if (what == "store" || what == "storefile") {
#ifdef _WIN32
            Store& from = *store_;
#else
            // "store" reads through the write-behind layer as the program does, "storefile" reads
            // the file beneath it. While the store is busy the two can differ by the changes still
            // kept.
            Store& from = what == "store" ? *store_ : static_cast<Store&>(*file_store_);
#endif
            const std::string value = from.ReadValue(kLm, KeyPath(w[2]), w[3], kMissing);
            const bool missing = value == kMissing;
            // The word missing asks for an absent value, so an empty stored text does not satisfy
            // it. It also means that a stored text spelled "missing" cannot be expected.
            if (w[4] == "missing")
                Expect(missing, "missing", missing ? "missing" : value);
            else
                Expect(!missing && value == w[4], w[4], missing ? "missing" : value);
            return true;
        }
        if (what == "log") {
            const auto lines = LogLines();
            const std::string last = lines.empty() ? "" : lines.back();
            Expect(last == w[2], w[2], last);
            return true;
        }
        if (what == "logcount") {
            const std::string count = std::to_string(LogLines().size());
            // Counts are compared as text, so "3" matches and "03" does not.
            Expect(count == w[2], w[2], count);
            return true;
        }
        if (what == "player") {
            const std::string& check = w[2];
            if (check == "current") {
                // With nothing on air this is an empty text, which a scenario expects as "". Files
                // in the run's folder are compared without it.
                const std::string on_air = Local(player_->OnAir().value_or(""));
                Expect(on_air == w[3], w[3], on_air);
            } else if (check == "list") {
                std::vector<std::string> entries;
                for (const std::string& e : player_->Entries())
                    entries.push_back(Local(e));
                const std::string list = Join(entries);
                Expect(list == w[3], w[3], list);
            } else {
                const std::string state = PlayerState();
                Expect(state == check, check, state);
            }
            return true;
        }
        if (what == "file") {
            const auto lines = ReadLines(w[2]);
            if (w[3] == "missing" || w[3] == "exists") {
                // Looks only at whether the file exists; the lines read above play no part in this
                // form.
                const std::string seen = FileExists(w[2]) ? "exists" : "missing";
                Expect(seen == w[3], w[3], seen);
                return true;
            }
            const std::size_t n = std::strtoul(w[4].c_str(), nullptr, 10);
            // Line numbers start at 0, so a file of three lines has 0 to 2. An absent file is
            // reported as having 0 lines; both cases fail the expectation without stopping the
            // run.
            if (!lines || n >= lines->size()) {
                Fail("expected line " + w[4] + " " + Quote(w[5]) + " of " + w[2] + ", it has " +
                     std::to_string(lines ? lines->size() : 0) + " lines");
                return true;
            }
            const std::string seen = Local((*lines)[n]);
            Expect(seen == w[5], w[5], seen);
            return true;
        }
        if (what == "dialog") {
            // What the last file dialog was asked: the folder it opened in (the run's folder
            // as "./"), or its filters' descriptions, the selected one first.
            const auto& dialogs = dialogs_->FileDialogs();
            if (dialogs.empty()) {
                Fail("expected a file dialog, none was shown");
                return true;
            }
            const FileDialogRecord& last = dialogs.back();
            std::string seen;
            if (w[2] == "folder") {
                // The run works in its folder, which the system may spell its own way.
                seen = last.initial_folder;
                // The first spelling that fits is cut, and only once. If the current folder reads
                // "/tmp/run", "/tmp/run/lists" becomes "/lists" and then "lists", while the folder
                // itself becomes empty and is written "./".
                for (const std::string& run_folder : {CurrentFolder(), work_})
                    if (seen.starts_with(run_folder)) {
                        seen.erase(0, run_folder.size());
                        break;
                    }
                if (!seen.empty() && seen.front() == kPathSeparator)
                    seen.erase(0, 1);
                if (seen.empty())
                    seen = "./";
            } else {
                for (const auto& entry : last.filter)
                    seen += (seen.empty() ? "" : " | ") + entry.first;
            }
            Expect(seen == w[3], w[3], seen);
            return true;
        }
        if (what == "box") {
            const auto& boxes = dialogs_->Boxes();
            if (boxes.empty()) {
                Fail("expected a box " + Quote(w[2]) + ", none was shown");
                return true;
            }
            const std::string text = WrittenAsScenario(boxes.back().text);
            const std::string seen = boxes.back().title + " / " + text;
            // Title and text are compared separately; the joined form with " / " is only for the
            // message, where it could not tell which part holds a slash.
            Expect(boxes.back().title == w[2] && text == w[3], w[2] + " / " + w[3], seen);
            return true;
        }

        if (!app_)
            return Refuse("the program has ended");
        // Must come before the next test, which takes the remaining three-word forms as a question
        // about the window's size state.
        if (w.size() == 3 && (w[2] == "shown" || w[2] == "hidden")) {
            // A main window shown or hidden, a modal window open or closed, the notification
            // icon present or not.
            const WindowState* window = app_->FindWindow(w[1]);
            if (window == nullptr)
                return Refuse("unknown window '" + w[1] + "'");
            const std::string seen = window->Shown() ? "shown" : "hidden";
            Expect(seen == w[2], w[2], seen);
            return true;
        }
        if (w.size() == 3 || (w.size() == 7 && w[2] == "at")) {
            // Where a window stands and how big it is, or whether it is maximized, minimized
            // or neither.
            const WindowGeometry* g = app_->FindGeometry(w[1]);
            if (g == nullptr)
                return Refuse("window '" + w[1] + "' has no place");
            if (w.size() == 7) {
                // The place is compared as text, so the numbers must be written in the form
                // NumberText gives them.
                const std::string expected = w[3] + " " + w[4] + " " + w[5] + " " + w[6];
                const std::string seen = PlaceText(*g);
                Expect(seen == expected, expected, seen);
            } else {
                // Maximized is asked first and wins if both flags are set.
                const std::string seen = g->maximized   ? "maximized"
                                         : g->minimized ? "minimized"
                                                        : "normal";
                Expect(seen == w[2], w[2], seen);
            }
            return true;
        }
        Control* control = FindControl(w[1], w[2]);
        if (control == nullptr)
            return false;
        if (w.size() == 5 && w[3] == "tooltip") {
            if (control->Kind() != ControlKind::EntryBox)
                return Refuse(w[2] + " is not an entry box");
            const std::string& tip = static_cast<EntryBox*>(control)->ToolTip();
            Expect(tip == w[4], w[4], tip);
            return true;
        }
        // Five words without "tooltip" ask for the number of lines in a list; the fourth word
        // itself is not examined.
        if (w.size() == 5) {
            if (control->Kind() != ControlKind::List)
                return Refuse(w[2] + " is not a list");
            const std::string count =
                std::to_string(static_cast<ListBox*>(control)->Lines().size());
            Expect(count == w[4], w[4] + " lines", count + " lines");
            return true;
        }
        if (w.size() == 6) {
            if (control->Kind() != ControlKind::List)
                return Refuse(w[2] + " is not a list");
            const auto& lines = static_cast<ListBox*>(control)->Lines();
            const std::size_t n = std::strtoul(w[4].c_str(), nullptr, 10);
            // How long a list is depends on the program's state, so a line past its end fails the
            // expectation, while asking this of a control that is no list stops the run.
            if (n >= lines.size()) {
                Fail("expected line " + w[4] + " " + Quote(w[5]) + ", the list has " +
                     std::to_string(lines.size()) + " lines");
                return true;
            }
            Expect(lines[n] == w[5], w[5], lines[n]);
            return true;
        }
        // Certain words are read as states before the text is compared, so a control whose text is
        // "hidden" cannot be checked by that text. "red" and "black" are states only for entry
        // boxes and labels; elsewhere they are compared as text.
        const std::string& expected = w[3];
        if (expected == "visible" || expected == "hidden") {
            const std::string seen = control->Visible() ? "visible" : "hidden";
            Expect(seen == expected, expected, seen);
        } else if (expected == "enabled" || expected == "disabled") {
            const std::string seen = control->Enabled() ? "enabled" : "disabled";
            Expect(seen == expected, expected, seen);
        } else if ((expected == "red" || expected == "black") &&
                   (control->Kind() == ControlKind::EntryBox ||
                    control->Kind() == ControlKind::Label)) {
            // An entry box's text colour, or a line's.
            const bool entry_box = control->Kind() == ControlKind::EntryBox;
            const Rgb colour = entry_box ? static_cast<EntryBox*>(control)->TextColour()
                                         : static_cast<Label*>(control)->Colour();
            // A line's red is the dark red of the status line, the only red a line takes.
            const bool red = colour == kRed || (!entry_box && colour == kDarkRed);
            const std::string seen = red ? "red" : colour == kBlack ? "black" : "another colour";
            Expect(seen == expected, expected, seen);
        } else if (expected == "checked" || expected == "unchecked") {
            bool checked = false;
            if (control->Kind() == ControlKind::CheckBox ||
                control->Kind() == ControlKind::OptionButton)
                checked = static_cast<Toggle*>(control)->Checked();
            else if (control->Kind() == ControlKind::MenuItem)
                checked = static_cast<MenuItem*>(control)->Checked();
            else
                return Refuse(w[2] + " cannot be checked");
            const std::string seen = checked ? "checked" : "unchecked";
            Expect(seen == expected, expected, seen);
        } else {
            // Line breaks are rewritten in the seen text and not in the expected one, so a failure
            // message shows the text just as the scenario has to write it.
            const std::string seen = WrittenAsScenario(ShownText(*control));
            Expect(seen == expected, expected, seen);
        }
        return true;
    }

    // Prints a state without judging it: it never marks the run as failed, though an ended program
    // or an unknown control still stops it. The "= " at the start sets these lines apart from what
    // the program did.
    bool Show(const std::vector<std::string>& w)
    {
        const std::string& what = w[1];
        if (what == "store") {
            const std::string value = store_->ReadValue(kLm, KeyPath(w[2]), w[3], kMissing);
            Print("= store " + w[2] + " " + w[3] + " " +
                  (value == kMissing ? std::string("missing") : Quote(value)));
            return true;
        }
        if (what == "player") {
            std::vector<std::string> entries;
            for (const std::string& e : player_->Entries())
                entries.push_back(e);
            Print("= player " + PlayerState() + " current " + Quote(player_->OnAir().value_or("")) +
                  " list " + Quote(Join(entries)));
            return true;
        }
        if (what == "log") {
            const auto lines = LogLines();
            Print("= log " + std::to_string(lines.size()) + " lines");
            for (const std::string& line : lines)
                Print("= " + line);
            return true;
        }
        if (!app_)
            return Refuse("the program has ended");
        Control* control = FindControl(w[1], w[2]);
        if (control == nullptr)
            return false;
        // For a check box the line ends like "visible enabled checked"; the third word is left out
        // for controls that are not toggles.
        std::string state = control->Visible() ? "visible" : "hidden";
        state += control->Enabled() ? " enabled" : " disabled";
        if (control->Kind() == ControlKind::CheckBox ||
            control->Kind() == ControlKind::OptionButton)
            state += static_cast<Toggle*>(control)->Checked() ? " checked" : " unchecked";
        Print("= " + w[1] + " " + w[2] + " " + Quote(ShownText(*control)) + " " + state);
        return true;
    }

    std::ostream& out_;
    // Ends with a slash; see the constructor.
    std::string work_;
    // Used only where the store is an SQLite file, as registry_key_ is used only on Windows.
    std::string store_path_;
    std::string registry_key_;
    std::string own_folder_;
    int line_ = 0;
    bool failed_ = false;
    bool started_ = false;

    // The world outlives the program built on it: the Application is declared last.
#ifndef _WIN32
    std::unique_ptr<SqliteStore> file_store_;
    // Another program's connection holding the store's write lock ("store busy").
    sqlite3* other_writer_ = nullptr;
#endif
    // The Application and rehearsals_ refer to this object, so it may be replaced only while no
    // program is there.
    std::unique_ptr<Store> store_;
    // Members are destroyed in reverse order, so the clock outlives the dialogs, the player and
    // the vanish timer that use it.
    std::unique_ptr<VirtualTime> time_;
    std::unique_ptr<ScriptedDialogs> dialogs_;
    std::unique_ptr<SimulatedPlayer> player_;
    // Its callback calls player_, so it is declared later and goes first.
    std::unique_ptr<Timer> vanish_;
    std::unique_ptr<System> system_;
    // Not owned: a view of the object in system_.
    RecordingSystem* recording_system_ = nullptr;
    // Whether the desktop has a notification area.
    bool tray_up_ = true;
    std::unique_ptr<Launcher> launcher_;
    std::unique_ptr<FixedScreen> screen_;
    // The Application holds a plain pointer to this, so it must stay declared before app_.
    std::unique_ptr<rehearse::LoopRehearsals> rehearsals_;
    std::unique_ptr<Application> app_;
};

} // namespace

// Parse errors travel inside the parsed scenario and are reported by Execute. The world is taken
// down on return, but the process stays in the run's folder, which matters to a caller that uses
// relative paths afterwards.
int RunScenario(std::string_view text, const RunOptions& options, std::ostream& out)
{
    Run run(options, out);
    return run.Execute(ParseScenario(text));
}

} // namespace tessaril::sim
