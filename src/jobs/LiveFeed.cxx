#include "jobs/LiveFeed.hxx"

#include "platform/FileSystem.hxx"
#include "store/RootKeys.hxx"

#include <utility>

namespace tessaril
{

LiveFeed::LiveFeed(Store& store, MainWindows& windows, Switches& switches, Player& player,
                   EventLoop& loop, std::function<std::string()> player_folder)
    : store_(store), windows_(windows), switches_(switches), player_(player), loop_(loop),
      player_folder_(std::move(player_folder))
{
}

void LiveFeed::StartLiveFeed(const std::string& stream)
{
    // Saved before anything is switched off, so that a second live job while the mode is on
    // saves "off" for both and ending the mode leaves them off.
    store_.WriteValue(Root::LocalMachine, keys::kTessaril, keys::root::kJngstat,
                      windows_.jingles.switch_field.Text() == "stop" ? "off" : "on");
    store_.WriteValue(Root::LocalMachine, keys::kTessaril, keys::root::kHvrstat,
                      windows_.hvr.switch_field.Text() == "stop" ? "off" : "on");
    switches_.DisableJingles();
    switches_.DisableSongs();

    for (MainWindowState* w : windows_.Main())
        w->Command12.SetEnabled(true);
    SetLocked(true);
    Tell(events_, [&] {
        ProgramEvent event;
        event.what = ProgramEvent::What::LiveFeedStarted;
        event.text = stream;
        return event;
    });

    player_.WritePlaylist();
    loop_.Pause(100);
    player_.ClearPlaylist();
    loop_.Pause(50);
    player_.AddFile(stream);
    loop_.Pause(100);
    player_.StartPlay();
}

void LiveFeed::EndLiveFeed()
{
    const bool was_on = IsLiveFeedOn();
    const std::string jngstat =
        store_.ReadValue(Root::LocalMachine, keys::kTessaril, keys::root::kJngstat, "on");
    const std::string hvrstat =
        store_.ReadValue(Root::LocalMachine, keys::kTessaril, keys::root::kHvrstat, "on");
    if (jngstat == "on")
        switches_.EnableJingles();
    if (hvrstat == "on")
        switches_.EnableSongs();

    for (MainWindowState* w : windows_.Main())
        w->Command12.SetEnabled(false);
    SetLocked(false);
    if (was_on)
        Tell(events_, [] {
            ProgramEvent event;
            event.what = ProgramEvent::What::LiveFeedEnded;
            return event;
        });
}

void LiveFeed::StopLiveFeedCommand()
{
    EndLiveFeed();
    player_.StopPlay();
    loop_.Pause(50);
    player_.ClearPlaylist();
    loop_.Pause(50);
    const std::string saved = player_folder_ ? player_folder_() + "winamp.m3u" : std::string();
    if (!saved.empty() && FileExists(saved))
        player_.AddFile(saved);
    loop_.Pause(100);
    player_.StartPlay();
}

bool LiveFeed::IsLiveFeedOn() const
{
    for (const MainWindowState* w : windows_.Main())
        if (!w->Command12.Enabled())
            return false;
    return true;
}

// The inserts' own controls stay out of reach while the line input is on air: both rotation
// switches everywhere and the rotation windows' run buttons. The jobs switch stays usable.
void LiveFeed::SetLocked(bool locked)
{
    for (MainWindowState* w : windows_.Main()) {
        w->Command4.SetEnabled(!locked);
        w->Command5.SetEnabled(!locked);
    }
    windows_.jingles.Command6.SetEnabled(!locked);
    windows_.hvr.Command6.SetEnabled(!locked);
}

} // namespace tessaril
