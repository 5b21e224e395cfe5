// The Jobs window's job commands, and the windows they and the three main windows' menus
// open: the job editor and its schedule dialog, the configuration window, the about box.
#include "app/Application.hxx"

#include "app/Routes.hxx"
#include "engine/SchedulerTick.hxx"
#include "windows/JobsWindowModels.hxx"

#include <string>
#include <utility>

namespace tessaril
{

// Needs media_dialogs_ to exist already, since the editor is handed a reference to it here. The
// scheduler and the player are reached through this only when a hook runs, so scheduler_ has to be
// built by the time the configuration window calls set_low_cpu, not before this method.
void Application::BuildJobsWindowModels()
{
    ConfigHooks hooks;
    hooks.version = std::string(kProgramVersion);
    hooks.own_folder = front_end_.own_folder;
    hooks.set_low_cpu = [this](bool low_cpu) { scheduler_->SetLowCpu(low_cpu); };
    hooks.settings_saved = [this] { ports_.player.ReloadSettings(); };
    job_windows_ = std::make_unique<JobsWindowModels>(
        JobsWindowPorts{ports_.store, ports_.clock, ports_.dialogs, ports_.screen, ports_.system,
                        windows_, ports_.player.Names(), std::string(kReleaseDate)},
        std::move(hooks));
    job_windows_->editor.UseMediaDialogs(*media_dialogs_);
    for (WindowModel* model :
         std::initializer_list<WindowModel*>{&job_windows_->editor, &job_windows_->schedule,
                                             &job_windows_->config, &job_windows_->about})
        RegisterModel(*model);
}

// Runs after BuildJobsWindowModels and after the tables of "main", "jingles" and "hvr" have been
// added, because both are dereferenced unchecked. The routes keep plain pointers into
// job_windows_, so that object must stay the same one for as long as the routes are used.
void Application::AddJobsWindowRoutes()
{
    JobsWindowCommands* commands = &job_windows_->commands;
    Routes::Window& main = *routes_->Find("main");
    // A button and its menu caption are separate entries. New and delete share one handler between
    // the two, while editing has its own handler for the button, the menu item and the double
    // click on the list.
    const std::pair<const char*, void (JobsWindowCommands::*)()> clicks[] = {
        {"Command1", &JobsWindowCommands::NewJob},
        {"&New job", &JobsWindowCommands::NewJob},
        {"Command7", &JobsWindowCommands::EditJobButton},
        {"&Edit job", &JobsWindowCommands::EditJobMenu},
        {"Command2", &JobsWindowCommands::DeleteJobs},
        {"&Delete job", &JobsWindowCommands::DeleteJobs},
    };
    // Copied out of the pair: clang before 16 cannot capture a structured binding.
    for (const auto& click : clicks) {
        const auto command = click.second;
        main.clicks.push_back({click.first, [commands, command] { (commands->*command)(); }});
    }
    main.double_clicks.push_back({"List1", [commands] { commands->EditJobDoubleClick(); }});

    ConfigWindow* config = &job_windows_->config;
    AboutBox* about = &job_windows_->about;
    // Each main window's table gets its own two entries, but they open the same two models, so
    // there is one configuration window and one about box whichever menu was used.
    for (const char* name : {"main", "jingles", "hvr"}) {
        Routes::Window& w = *routes_->Find(name);
        w.clicks.push_back({"C&onfigure Tessaril", [config] { config->Open(); }});
        w.clicks.push_back({"&About Tessaril", [about] { about->Open(); }});
    }
}

} // namespace tessaril
