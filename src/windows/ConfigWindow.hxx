// The configuration window ("tessarilcfg"): the settings at the root of the store, and whether
// the program starts with the system. Opening shows what is stored; Save writes every setting
// in a fixed order, each as its step runs, updates the running scheduler where a setting acts
// at once, and asks for the job list to be rebuilt. A refused step keeps the window open with
// the earlier steps written. Whenever the window closes it keeps its place. Modal over the
// main windows; user-interface thread.
#pragma once

#include "platform/Dialogs.hxx"
#include "platform/PlatformNames.hxx"
#include "platform/Screen.hxx"
#include "platform/System.hxx"
#include "player/PlayerNames.hxx"
#include "store/Store.hxx"
#include "windows/SavingDialog.hxx"
#include "windowstate/MainWindows.hxx"

#include <functional>
#include <string>

namespace tessaril
{

struct ConfigHooks {
    // The program's version, as the window shows it ("2.1.0").
    std::string version;
    // The folder the program file lies in, without a trailing separator.
    std::function<std::string()> own_folder;
    // The scheduler tick's low-CPU period (500 ms) on or off, at once.
    std::function<void(bool low_cpu)> set_low_cpu;
    // After a Save that reached its end: the player reads its own settings again.
    std::function<void()> settings_saved;
};

// The program file that the start-with-the-system entry starts, in the program's folder.
#ifdef _WIN32
inline constexpr std::string_view kProgramFileName = "tessaril2.exe";
#else
inline constexpr std::string_view kProgramFileName = "tessaril2";
#endif

class ConfigWindow final : public SavingDialog
{
public:
    ConfigWindow(Store& store, Dialogs& dialogs, Screen& screen, System& system,
                 MainWindows& windows, PlayerNames player, ConfigHooks hooks);

    static constexpr double kWidth = 8100;
    static constexpr double kHeight = 4695;

    Field caption{"Tessaril Configuration"};
    Label fralogging{"Logging"};
    CheckBox logsongs{"Log songs played on air"};
    CheckBox logevents{"Log Tessaril events"};
    Label lbltrimlog{"Trim log to :"};
    EntryBox txttrimlog;
    Label lblkb{"kB"};
    Label lbltrimnote{"(use 0 or leave the textbox blank to disable this feature)"};
    Label frastartup{"Startup"};
    CheckBox quickstart{"Quick startup"};
    CheckBox autoplay{"Auto play on start"};
    CheckBox autoload{kPlatformNames.start_with_system};
    Label framisc{"Miscellaneous"};
    CheckBox silencedet;
    EntryBox txtsilencedet;
    Label lblsec{"sec."};
    CheckBox autostart;
    CheckBox lowcpu{"Low CPU mode (a lot less accurate, use only when necessary)"};
    CheckBox nodelete{"Do not delete fixed jobs (non-looping jobs) after they are run"};
    CheckBox shownames{"Show the dates and times of jobs instead of names, in the main list"};
    Label lblversion;
    Button cmdcancel{"&Cancel"};
    Button cmdsave{"Sa&ve"};

    // The menu command "C&onfigure Tessaril" of the three main windows.
    void Open();

    bool Click(Control& control) override;

private:
    void Save() override;
    void Shut() override;
    std::string ProgramFile() const;

    Store& store_;
    Dialogs& dialogs_;
    Screen& screen_;
    System& system_;
    MainWindows& windows_;
    PlayerNames player_;
    ConfigHooks hooks_;
};

} // namespace tessaril
