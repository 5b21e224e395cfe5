// What the scenarios do not show of the windows the Jobs window opens: the menus with their
// shortcuts, the file dialogs behind the editor's Browse buttons, the texts that name another
// player, the red marking cleared at the next opening, a stored place off the screen, and the
// about box's credits.
#include "windows/JobsWindowModels.hxx"

#include "sim/ScriptedDialogs.hxx"
#include "sim/VirtualTime.hxx"
#include "store/JobKeys.hxx"
#include "store/RootKeys.hxx"
#include "support/NoSystem.hxx"
#include "support/TestStore.hxx"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tessaril
{
namespace
{

constexpr auto LM = Root::LocalMachine;

// Builds the models over scripted dialogs, a fixed screen and a virtual clock, so each test acts
// on the controls and then reads the recorded dialogs or the control state. windows_ is declared
// before models_ and so outlives it.
class JobsWindowModelsTest : public testing::StoreFixture
{
protected:
    JobsWindowModelsTest() : StoreFixture("models") {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StoreFixture::SetUp());
        Build(kWinampNames);
    }
    // The models were given a reference to the store, so they go before the base class tears its
    // part down.
    void TearDown() override
    {
        models_.reset();
        StoreFixture::TearDown();
    }
    // Drops the old models before making new ones, because both work on the same windows_.
    // References into models_ taken before a call are dangling after it.
    void Build(PlayerNames names)
    {
        models_.reset();
        ConfigHooks hooks;
        hooks.version = "2.1.0";
        models_ = std::make_unique<JobsWindowModels>(JobsWindowPorts{*store_, time_, dialogs_,
                                                                     screen_, system_, windows_,
                                                                     names, "May 16-th, 2010"},
                                                     std::move(hooks));
    }

    VirtualTime time_{{{2010, 3, 4}, TimeOfDay::Hms(10, 0, 0), 0}};
    ScriptedDialogs dialogs_;
    FixedScreen screen_;
    testing::NoSystem system_;
    MainWindows windows_;
    std::unique_ptr<JobsWindowModels> models_;
};

TEST_F(JobsWindowModelsTest, JobsWindowMenusCarryTheirShortcuts)
{
    // A null caption stands for a separator, which the menu itself holds as a null item. Both
    // arrays share one unnamed type but differ in length, 10 and 8 entries.
    static constexpr struct {
        const char* caption;
        const char* shortcut;
    } file_menu[] =
        {
            {"&New job", "F2"},
            {"&Edit job", "Ctrl+E"},
            {"&Delete job", "Del"},
            {nullptr, nullptr},
            {"E&xport selected job(s) to file", "Ctrl+X"},
            {"Import job(s) from file", "Ctrl+I"},
            {nullptr, nullptr},
            {"C&onfigure Tessaril", "Ctrl+P"},
            {nullptr, nullptr},
            {"&Quit", "Ctrl+Q"},
        },
      window_menu[] = {
          {"&About Tessaril", "F1"},
          {"Show Quic&kLists", "Ctrl+K"},
          {"&View log", "Ctrl+L"},
          {"Rehearse &today", "Ctrl+R"},
          {nullptr, nullptr},
          {"Refresh", "F5"},
          {nullptr, nullptr},
          {"&Minimize to tray", "F12"},
      };
    const std::vector<Menu>& menus = windows_.jobs.menus;
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[0].caption, "&File");
    EXPECT_EQ(menus[1].caption, "&Window");
    // The items parameter is generic so that each array keeps its length for std::size. The size
    // is asserted before the loop, since a shorter expected table would be read past its end; a
    // failed ASSERT leaves only this lambda, and the other menu is still checked.
    auto expect_menu = [](const Menu& menu, const auto& items) {
        ASSERT_EQ(menu.items.size(), std::size(items)) << menu.caption;
        for (std::size_t i = 0; i < menu.items.size(); ++i) {
            SCOPED_TRACE(menu.caption + " " + std::to_string(i));
            if (items[i].caption == nullptr) {
                EXPECT_EQ(menu.items[i], nullptr);
                continue;
            }
            ASSERT_NE(menu.items[i], nullptr);
            EXPECT_EQ(menu.items[i]->Text(), items[i].caption);
            EXPECT_EQ(menu.items[i]->Shortcut(), items[i].shortcut);
        }
    };
    expect_menu(menus[0], file_menu);
    expect_menu(menus[1], window_menu);
    // The about box and the configuration window answer the same keys in every main window.
    for (MainWindowState* w : windows_.Main()) {
        EXPECT_EQ(w->about_item.Shortcut(), "F1") << w->Name();
        EXPECT_EQ(w->configure_item.Shortcut(), "Ctrl+P") << w->Name();
    }
    // Compares the list's whole place at once, so a change to one of the four numbers fails here.
    EXPECT_EQ(windows_.jobs.List1.Place(), (ControlPlace{30, 2130, 6495, 5100}));
}

TEST_F(JobsWindowModelsTest, BrowseOffersTheFileDialogOfItsField)
{
    JobEditor& editor = models_->editor;
    editor.OpenNewJob();
    // Pointers to members let one loop drive four pairs of check box and Browse button on the same
    // editor, which stays open throughout.
    static constexpr struct {
        CheckBox JobEditor::*box;
        Button JobEditor::*browse;
        const char* description;
        const char* pattern;
        const char* extension;
    } cases[] = {
        {&JobEditor::wafile, &JobEditor::cmdbrowsefile, "MP3 Files (*.mp3)", "*.mp3", "mp3"},
        {&JobEditor::walist, &JobEditor::cmdbrowselist, "Winamp Playlists (*.m3u, *.pls)",
         "*.m3u; *.pls", "m3u"},
        {&JobEditor::jnglist, &JobEditor::cmdbrowsejng, "Tessaril Jingle Lists (*.jls, *.m3u)",
         "*.jls;*.m3u", "jls"},
        {&JobEditor::hvrlist, &JobEditor::cmdbrowsehvr,
         "Tessaril Heavy Rotation Song Lists (*.hls, *.m3u)", "*.hls; *.m3u", "hls"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        // Records add up over the loop; without clearing them the count of 1 below would hold for
        // the first case only.
        dialogs_.ClearRecords();
        // The box is ticked before its button is used, and the next line checks that the button is
        // enabled by then.
        editor.Tick(editor.*c.box, true);
        ASSERT_TRUE((editor.*c.browse).Enabled());
        editor.Click(editor.*c.browse);
        ASSERT_EQ(dialogs_.FileDialogs().size(), 1u);
        const FileDialogRecord& dialog = dialogs_.FileDialogs()[0];
        EXPECT_EQ(dialog.owner, "jobedit");
        EXPECT_EQ(dialog.mode, FileMode::Open);
        EXPECT_EQ(dialog.title, "Choose a file to schedule");
        EXPECT_EQ(dialog.initial_name, "");
        // The field's own file type comes first and "All Files" second, and the order counts in
        // the comparison.
        EXPECT_EQ(dialog.filter,
                  (FileFilter{{c.description, c.pattern}, {"All Files (*.*)", "*.*"}}));
        EXPECT_EQ(dialog.default_extension, c.extension);
    }
}

TEST_F(JobsWindowModelsTest, TextsNameThePlayerTheyDrive)
{
    // SetUp() has already built the models with the Winamp names. This replaces them, so the
    // editor reference has to be taken afterwards.
    Build(kMpdNames);
    JobEditor& editor = models_->editor;
    EXPECT_EQ(editor.fraplayer.Text(), "MPD tasks to perform :");
    EXPECT_EQ(editor.waclear.Caption(), "Clear &MPD playlist  (do not enqueue files)");
    EXPECT_EQ(editor.wafile.Caption(), "L&oad this file in MPD :");
    EXPECT_EQ(editor.walist.Caption(), "Lo&ad MPD playlist :");
    EXPECT_EQ(models_->config.silencedet.Caption(),
              "Automatically play when MPD is stopped for more than :");
    EXPECT_EQ(models_->config.autostart.Caption(), "Automatically start MPD when disconnected");

    editor.OpenNewJob();
    editor.Tick(editor.walist, true);
    editor.Click(editor.cmdbrowselist);
    ASSERT_EQ(dialogs_.FileDialogs().size(), 1u);
    EXPECT_EQ(dialogs_.FileDialogs()[0].filter[0].first, "MPD Playlists (*.m3u, *.pls)");

    // "x" is no full path, so saving is refused with a message, and that message has to name MPD
    // as well.
    editor.SetField(editor.txtwalist, "x");
    editor.Tick(editor.cuejob, true);
    editor.Click(editor.cmdsave);
    ASSERT_FALSE(dialogs_.Boxes().empty());
    EXPECT_EQ(dialogs_.Boxes().back().text,
              "Invalid path for the MPD list scheduled to load. Please specify the full path to "
              "the file or use the <Browse> button.");

    ConfigWindow& config = models_->config;
    config.Open();
    // No waiting time is entered for the ticked option, so saving brings up the message checked
    // below. back() takes the newest box, as the editor's is still on record.
    config.silencedet.SetChecked(true);
    config.Click(config.silencedet);
    config.Click(config.cmdsave);
    EXPECT_EQ(dialogs_.Boxes().back().text,
              "You have to specify how long to wait before sending MPD the 'play' command.\n"
              "If you do not want this action to take place, uncheck the checkbox beside the "
              "option.");
}

TEST_F(JobsWindowModelsTest, ARefusedFieldStaysRedUntilTheNextOpening)
{
    JobEditor& editor = models_->editor;
    editor.OpenNewJob();
    // The option is ticked and saved without a number typed in, which gets its field refused and
    // marked red.
    editor.Tick(editor.jingleint, true);
    editor.Click(editor.cmdsave);
    EXPECT_EQ(editor.txtjingleint.TextColour(), kRed);
    editor.SetField(editor.txtjingleint, "5");
    // Typing a value does not take the mark away; only opening the editor again does, which also
    // unticks the box and disables the field.
    EXPECT_EQ(editor.txtjingleint.TextColour(), kRed);
    editor.Click(editor.cmdcancel);
    editor.OpenNewJob();
    EXPECT_EQ(editor.txtjingleint.TextColour(), kBlack);
    EXPECT_FALSE(editor.jingleint.Checked());
    EXPECT_FALSE(editor.txtjingleint.Enabled());
}

TEST_F(JobsWindowModelsTest, AStoredPlaceOffTheScreenOpensCentred)
{
    // A main window away from the origin makes the centred place differ from 0, so centring over
    // it cannot be mistaken for a place at the screen's corner.
    windows_.jobs.geometry = {1000, 2000, kMainWindowWidth, kMainWindowHeight, false};
    const double centred_left = 1000 + (kMainWindowWidth - JobEditor::kWidth) / 2;
    const double centred_top = 2000 + (kMainWindowHeight - JobEditor::kHeight) / 2;
    // Each coordinate is judged by itself: with top "-15" and left "450" only the top is centred
    // and 450 stays, and with left "99999" only the left is centred and 300 stays.
    static constexpr struct {
        const char* top;
        const char* left;
        bool kept;
    } cases[] = {
        {"300", "450.5", true},
        {"-15", "450", false},
        {"300", "99999", false},
        {"abc", "abc", true}, // no number reads as 0: the corner of the screen
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.top) + " " + c.left);
        // The place is written before the editor opens, because it has to be in the store when
        // OpenNewJob() reads it.
        store_->WriteValue(LM, keys::kWindowPosition, keys::window_position::kTopJobEdit, c.top);
        store_->WriteValue(LM, keys::kWindowPosition, keys::window_position::kLeftJobEdit, c.left);
        models_->editor.OpenNewJob();
        const WindowGeometry& g = models_->editor.geometry;
        if (c.kept) {
            // strtod gives 450.5 for "450.5" and 0 for "abc", so one comparison covers both the
            // fraction and the text without a number.
            EXPECT_EQ(g.top, std::strtod(c.top, nullptr));
            EXPECT_EQ(g.left, std::strtod(c.left, nullptr));
        } else {
            // Only one coordinate is off the screen in these cases, and a minus sign in top tells
            // which; the other is expected as stored.
            EXPECT_EQ(g.top, c.top[0] == '-' ? centred_top : 300);
            EXPECT_EQ(g.left, c.top[0] == '-' ? 450 : centred_left);
        }
        models_->editor.Close();
    }
}

TEST_F(JobsWindowModelsTest, AboutBoxCreditsWhatTheProgramIsBuiltOn)
{
    const std::string credits = models_->about.lblcredits.Text();
    // Searches for names within the text, so the wording around them can change freely. The whole
    // text is printed when one is missing.
    EXPECT_NE(credits.find("Tessaril"), std::string::npos) << credits;
    EXPECT_NE(credits.find("Qt"), std::string::npos) << credits;
#ifndef _WIN32
    // These two are expected only in builds for systems other than Windows.
    EXPECT_NE(credits.find("SQLite"), std::string::npos) << credits;
    EXPECT_NE(credits.find("libmpdclient"), std::string::npos) << credits;
#endif
    // The number comes from the version hook set in Build(); the window adds the word before it.
    EXPECT_EQ(models_->about.lblversion.Text(), "Version 2.1.0");
}

} // namespace
} // namespace tessaril
