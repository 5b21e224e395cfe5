#include "Runner.hxx"

#include "app/Application.hxx"
#include "base/Text.hxx"
#include "base/TextFile.hxx"
#include "platform/Launcher.hxx"
#include "platform/Screen.hxx"
#include "platform/System.hxx"
#include "sim/ScriptedDialogs.hxx"
#include "sim/SimulatedPlayer.hxx"
#include "sim/VirtualTime.hxx"
#include "store/RootKeys.hxx"
#ifdef _WIN32
#include "store/win32/RegistryStore.hxx"
#else
#include "store/SqliteStore.hxx"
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

constexpr Root kLm = Root::LocalMachine;
// A fallback no stored text can equal, to tell a missing value from any text.
constexpr std::string_view kMissing = "\x01\x02missing\x03";

class RecordingSystem final : public System
{
public:
    explicit RecordingSystem(std::function<void(const std::string&)> print)
        : print_(std::move(print))
    {
    }
    bool ShutdownComputer() override
    {
        print_("shutdown");
        return true;
    }
    bool IsNtFamily() override { return true; }

private:
    std::function<void(const std::string&)> print_;
};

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
    if (key.size() >= 9 && EqualsIgnoreCase(key.substr(0, 9), "SOFTWARE\\"))
        return key;
    return std::string(keys::kTessaril) + "\\" + key;
}

std::optional<DateTime> ParseClock(const std::string& date, const std::string& time)
{
    DateTime when;
    when.date = {std::atoi(date.substr(0, 4).c_str()), std::atoi(date.substr(5, 2).c_str()),
                 std::atoi(date.substr(8, 2).c_str())};
    const int h = std::atoi(time.substr(0, 2).c_str());
    const int m = std::atoi(time.substr(3, 2).c_str());
    const int s = std::atoi(time.substr(6, 2).c_str());
    if (!when.date.Valid() || h > 23 || m > 59 || s > 59)
        return std::nullopt;
    when.time = TimeOfDay::Hms(h, m, s);
    if (time.size() > 9) {
        std::string ms = time.substr(9);
        ms.resize(3, '0');
        when.millisecond = std::atoi(ms.c_str());
    }
    return when;
}

std::vector<int> LineList(const std::string& text)
{
    std::vector<int> lines;
    if (text == "none")
        return lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        lines.push_back(std::atoi(text.substr(start, comma - start).c_str()));
        if (comma == std::string::npos)
            return lines;
        start = comma + 1;
    }
}

// "0x2095" as hexadecimal, anything else as decimal ("0100" is a hundred, not octal).
long ParseVersion(const std::string& text)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return std::strtol(text.c_str() + 2, nullptr, 16);
    return std::strtol(text.c_str(), nullptr, 10);
}

// What a script compares: a check box's or option button's caption (its state is "checked" /
// "unchecked"), every other control's text.
std::string ShownText(const Control& control)
{
    if (control.Kind() == ControlKind::CheckBox || control.Kind() == ControlKind::OptionButton)
        return static_cast<const Toggle&>(control).Caption();
    return control.Text();
}

// A seen text as a scenario writes it: a line break as \n.
std::string WrittenAsScenario(const std::string& text)
{
    std::string out;
    for (char ch : text) {
        if (ch == '\n')
            out += "\\n";
        else
            out += ch;
    }
    return out;
}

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

class Run
{
public:
    Run(const RunOptions& options, std::ostream& out)
        : out_(out), work_(options.work_folder), store_path_(options.store_path),
          registry_key_(options.registry_key)
    {
        if (!work_.empty() && work_.back() != '/')
            work_ += '/';
    }

    int Execute(const ParsedScenario& scenario)
    {
        if (scenario.error)
            return Unreadable(scenario.error->line, scenario.error->why);
        if (!Setup())
            return kExitUnreadable;
        for (const ScenarioLine& line : scenario.lines) {
            line_ = line.number;
            if (!Do(line.words))
                return kExitUnreadable;
            if (app_ && app_->Ended()) {
                // The process has gone: its timers with it. The player plays on.
                app_.reset();
                Print("exit");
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
        std::size_t at = 0;
        while ((at = text.find(work_, at)) != std::string::npos)
            text.erase(at, work_.size());
        return text;
    }
    void Print(const std::string& line) { out_ << Local(line) << '\n'; }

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
    void Fail(const std::string& what)
    {
        failed_ = true;
        out_ << "FAIL line " << line_ << ": " << Local(what) << '\n';
    }
    void Expect(bool held, const std::string& expected, const std::string& seen)
    {
        if (!held)
            Fail("expected " + Quote(Local(expected)) + ", saw " + Quote(Local(seen)));
    }

    // --- The world.

    bool Setup()
    {
        std::error_code error;
        fs::current_path(work_, error);
        if (error)
            return Refuse("cannot work in " + work_ + ": " + error.message());
        if (!OpenStore())
            return false;

        time_ = std::make_unique<VirtualTime>();
        dialogs_ = std::make_unique<ScriptedDialogs>(time_.get());
        dialogs_->SetBoxObserver([this](const BoxRecord& box) {
            std::string line = "box " + Quote(box.title) + " " + Quote(box.text) + " " +
                               BoxIconName(box.icon) + " " + BoxButtonsName(box.buttons) + " -> " +
                               BoxAnswerName(box.answer);
            if (box.unanswered)
                line += " (unanswered)";
            Print(line);
        });
        // A dialog without a queued path is cancelled, exactly as `choose ""` would have it,
        // so its line reads the same.
        dialogs_->SetFileObserver([this](const FileDialogRecord& dialog) {
            Print("dialog " + Quote(dialog.title) + " -> " + Quote(dialog.result));
        });
        VirtualTime* time = time_.get();
        player_ = std::make_unique<SimulatedPlayer>(
            [time] { return static_cast<long long>(time->NowMs()); }, work_);
        player_->SetEventLoop(time);
        player_->InstallProgramFile();
        // Starting the player is the launch of its program file, as the real players do it
        // through the launcher; everything else the program tells the player is a command.
        player_->SetCommandObserver([this](const std::string& c) {
            if (c == "LaunchPlayer")
                Print("launch " + player_->ProgramFile());
            else
                Print("player " + c);
        });
        auto print = [this](const std::string& line) { Print(line); };
        system_ = std::make_unique<RecordingSystem>(print);
        launcher_ = std::make_unique<RecordingLauncher>(print);
        screen_ = std::make_unique<FixedScreen>();
        BuildProgram();
        return true;
    }

    // A program not yet started, on the run's world.
    void BuildProgram()
    {
        FrontEnd front_end;
        std::string own = work_.substr(0, work_.size() - 1);
        front_end.own_folder = [own] { return own; };
        front_end.log_written = [this](const std::string& line) { Print("log " + line); };
        app_ = std::make_unique<Application>(Ports{*store_, *time_, *time_, *dialogs_, *player_,
                                                   *system_, *launcher_, *screen_, nullptr},
                                             std::move(front_end));
        started_ = false;
    }

#ifdef _WIN32
    bool OpenStore()
    {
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
#else
    bool OpenStore()
    {
        const std::string store_file = store_path_.empty() ? work_ + "store.db" : store_path_;
        OpenedStore opened = SqliteStore::Open(store_file);
        if (!opened)
            return Refuse(opened.error);
        store_ = std::move(opened.store);
        return true;
    }
#endif

    std::string LogPath() const
    {
        return work_ + "tessaril.log";
    }

    // --- The commands.

    bool Do(const std::vector<std::string>& w)
    {
        const std::string& c = w[0];
        if (c == "clock") {
            const auto when = ParseClock(w[1], w[2]);
            if (!when)
                return Refuse("no such date or time: " + w[1] + " " + w[2]);
            time_->SetWallClock(*when);
            return true;
        }
        if (c == "set") {
            store_->WriteValue(kLm, KeyPath(w[1]), w[2], w[3]);
            return true;
        }
        if (c == "unset") {
            if (w.size() == 3)
                store_->DeleteValue(kLm, KeyPath(w[1]), w[2]);
            else
                store_->DeleteKey(kLm, KeyPath(w[1]));
            return true;
        }
        if (c == "file")
            return MakeFile(w);
        if (c == "rmfile") {
            std::error_code error;
            fs::remove(w[1], error);
            return true;
        }
        if (c == "player")
            return PlayerAction(w);
        if (c == "start") {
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
            BuildProgram();
            return true;
        }
        if (c == "answer") {
            dialogs_->QueueAnswer(w[1] == "Yes"  ? BoxAnswer::Yes
                                  : w[1] == "No" ? BoxAnswer::No
                                                 : BoxAnswer::Ok);
            return true;
        }
        if (c == "choose") {
            dialogs_->QueueFile(w[1]);
            return true;
        }
        if (c == "click" || c == "select" || c == "dblclick" || c == "type" || c == "pick")
            return Route(w);
        if (c == "run") {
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
        if (path.has_parent_path())
            fs::create_directories(path.parent_path(), error);
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file)
            return Refuse("cannot create " + w[1]);
        const double seconds = w.size() > 2 ? std::strtod(w[2].c_str(), nullptr) : 180;
        const std::string artist = w.size() > 3 ? w[3] : "";
        const std::string title = w.size() > 4 ? w[4] : "";
        player_->DeclareFile(w[1], seconds, artist, title);
        // A saved playlist gives relative entries back under its own folder, the run's folder.
        if (path.is_relative())
            player_->DeclareFile(work_ + w[1], seconds, artist, title);
        return true;
    }

    bool PlayerAction(const std::vector<std::string>& w)
    {
        const std::string& what = w[1];
        if (what == "none") {
            player_->Vanish();
        } else if (what == "up") {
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
        return true;
    }

    bool Route(const std::vector<std::string>& w)
    {
        if (!app_)
            return Refuse("the program has ended");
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

    std::vector<std::string> LogLines()
    {
        auto lines = ReadLines(LogPath());
        return lines ? *lines : std::vector<std::string>{};
    }

    std::string PlayerState()
    {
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
        const std::string& what = w[1];
        if (what == "store") {
            const std::string value = store_->ReadValue(kLm, KeyPath(w[2]), w[3], kMissing);
            const bool missing = value == kMissing;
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
            Expect(count == w[2], w[2], count);
            return true;
        }
        if (what == "player") {
            const std::string& check = w[2];
            if (check == "current") {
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
        if (what == "box") {
            const auto& boxes = dialogs_->Boxes();
            if (boxes.empty()) {
                Fail("expected a box " + Quote(w[2]) + ", none was shown");
                return true;
            }
            const std::string text = WrittenAsScenario(boxes.back().text);
            const std::string seen = boxes.back().title + " / " + text;
            Expect(boxes.back().title == w[2] && text == w[3], w[2] + " / " + w[3], seen);
            return true;
        }

        if (!app_)
            return Refuse("the program has ended");
        if (w.size() == 3) {
            // A main window shown or hidden, a modal window open or closed, the notification
            // icon present or not.
            const WindowState* window = app_->FindWindow(w[1]);
            if (window == nullptr)
                return Refuse("unknown window '" + w[1] + "'");
            const std::string seen = window->Shown() ? "shown" : "hidden";
            Expect(seen == w[2], w[2], seen);
            return true;
        }
        Control* control = FindControl(w[1], w[2]);
        if (control == nullptr)
            return false;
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
            if (n >= lines.size()) {
                Fail("expected line " + w[4] + " " + Quote(w[5]) + ", the list has " +
                     std::to_string(lines.size()) + " lines");
                return true;
            }
            Expect(lines[n] == w[5], w[5], lines[n]);
            return true;
        }
        const std::string& expected = w[3];
        if (expected == "visible" || expected == "hidden") {
            const std::string seen = control->Visible() ? "visible" : "hidden";
            Expect(seen == expected, expected, seen);
        } else if (expected == "enabled" || expected == "disabled") {
            const std::string seen = control->Enabled() ? "enabled" : "disabled";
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
            const std::string seen = WrittenAsScenario(ShownText(*control));
            Expect(seen == expected, expected, seen);
        }
        return true;
    }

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
        std::string state = control->Visible() ? "visible" : "hidden";
        state += control->Enabled() ? " enabled" : " disabled";
        if (control->Kind() == ControlKind::CheckBox ||
            control->Kind() == ControlKind::OptionButton)
            state += static_cast<Toggle*>(control)->Checked() ? " checked" : " unchecked";
        Print("= " + w[1] + " " + w[2] + " " + Quote(ShownText(*control)) + " " + state);
        return true;
    }

    std::ostream& out_;
    std::string work_;
    std::string store_path_;
    std::string registry_key_;
    int line_ = 0;
    bool failed_ = false;
    bool started_ = false;

    // The world outlives the program built on it: the Application is declared last.
    std::unique_ptr<Store> store_;
    std::unique_ptr<VirtualTime> time_;
    std::unique_ptr<ScriptedDialogs> dialogs_;
    std::unique_ptr<SimulatedPlayer> player_;
    std::unique_ptr<System> system_;
    std::unique_ptr<Launcher> launcher_;
    std::unique_ptr<FixedScreen> screen_;
    std::unique_ptr<Application> app_;
};

} // namespace

int RunScenario(std::string_view text, const RunOptions& options, std::ostream& out)
{
    Run run(options, out);
    return run.Execute(ParseScenario(text));
}

} // namespace tessaril::sim
