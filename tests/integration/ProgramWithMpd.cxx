/*
 * Runs the whole application against a real MPD and measures it on the way: store calls pass
 * through a counter to the SQLite store, player calls through a timer to the MPD player. The
 * constructor starts MPD and fills the store, and sets ready_ only as its last step. StartProgram
 * then builds the application on top, RunFor lets its event loop work, and StopProgram takes it
 * down while MPD and the store stay for another start.
 */
#include "ProgramWithMpd.hxx"

#include "player/mpd/MpdSettings.hxx"
#include "store/RootKeys.hxx"

#include <algorithm>
#include <fstream>

namespace tessaril::testing
{

std::string CountingStore::ReadValue(Root r, std::string_view k, std::string_view n,
                                     std::string_view f)
{
    ++calls_;
    return inner_.ReadValue(r, k, n, f);
}

// A batch counts as one call however many names it reads, so the count shows what reading together
// saves.
std::vector<std::string> CountingStore::ReadValues(Root r, std::string_view k,
                                                   std::span<const std::string_view> n,
                                                   std::span<const std::string_view> f)
{
    ++calls_;
    return inner_.ReadValues(r, k, n, f);
}

void CountingStore::WriteValue(Root r, std::string_view k, std::string_view n, std::string_view t)
{
    ++calls_;
    inner_.WriteValue(r, k, n, t);
}

void CountingStore::DeleteValue(Root r, std::string_view k, std::string_view n)
{
    ++calls_;
    inner_.DeleteValue(r, k, n);
}

void CountingStore::DeleteKey(Root r, std::string_view k)
{
    ++calls_;
    inner_.DeleteKey(r, k);
}

bool CountingStore::KeyExists(Root r, std::string_view k)
{
    ++calls_;
    return inner_.KeyExists(r, k);
}

std::vector<std::string> CountingStore::ValueNames(Root r, std::string_view k)
{
    ++calls_;
    return inner_.ValueNames(r, k);
}

std::vector<std::string> CountingStore::SubkeyNames(Root r, std::string_view k)
{
    ++calls_;
    return inner_.SubkeyNames(r, k);
}

// Beginning and ending a transaction count like other calls: one write inside a transaction makes
// three.
void CountingStore::BeginTransaction()
{
    ++calls_;
    inner_.BeginTransaction();
}

void CountingStore::CommitTransaction()
{
    ++calls_;
    inner_.CommitTransaction();
}

void CountingStore::RollbackTransaction()
{
    ++calls_;
    inner_.RollbackTransaction();
}

void CountingStore::BeginReadTransaction()
{
    ++calls_;
    inner_.BeginReadTransaction();
}

double TimedPlayer::LongestPass() const
{
    // In seconds, and 0 before any pass has ended, since max_element on an empty list gives
    // nothing that may be read.
    return passes_.empty() ? 0.0 : *std::max_element(passes_.begin(), passes_.end());
}

bool TimedPlayer::LaunchPlayer()
{
    // Counted before the attempt, so a launch that fails is included.
    ++launches_;
    return inner_.LaunchPlayer();
}

void TimedPlayer::BeginPass()
{
    // The clock starts before the real BeginPass and is read after the real EndPass, so the time
    // includes both and everything the application does between them.
    pass_start_ = std::chrono::steady_clock::now();
    inner_.BeginPass();
}

void TimedPlayer::EndPass()
{
    inner_.EndPass();
    passes_.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - pass_start_).count());
}

class ProgramWithMpd::QuietDialogs final : public Dialogs
{
public:
    BoxAnswer MessageBox(const std::string&, const std::string&, BoxIcon,
                         BoxButtons buttons) override
    {
        // Answers at once, so no box holds up a run with nobody there, and declines whatever is
        // asked as a yes or no question.
        return buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok;
    }
    std::string ChooseFile(const std::string&, FileMode, const std::string&, const std::string&,
                           const FileFilter&, const std::string&, const std::string&) override
    {
        return "";
    }
};

ProgramWithMpd::ProgramWithMpd(MpdServer::Output output, const std::string& extra_conf)
    : server_(output)
{
    if (MpdServer::MpdProgram().empty() || MpdServer::SoxProgram().empty())
        return;
    // Added before the start, because MPD reads the file only then.
    if (!extra_conf.empty())
        std::ofstream(server_.PlayerFolder() + "mpd.conf", std::ios::app) << extra_conf;
    if (!server_.Start())
        return;
    opened_ = SqliteStore::Open(server_.Root() + "/store.db");
    if (!opened_)
        return;
    server_.PointStoreAtIt(*opened_.store, 2);
    SetRoot(keys::root::kQuickstart, "yes");
    // Wrapped around the store after the setup has written to it directly, so those writes are not
    // counted.
    counting_ = std::make_unique<CountingStore>(*opened_.store);
    ready_ = true;
}

ProgramWithMpd::~ProgramWithMpd()
{
    StopProgram();
}

void ProgramWithMpd::SetRoot(std::string_view name, const std::string& value)
{
    // Goes past the counter, so a test can change a setting without adding to the program's calls.
    opened_.store->WriteValue(Root::LocalMachine, keys::kTessaril, name, value);
}

std::string ProgramWithMpd::MakeTone(const std::string& name, double seconds)
{
    std::string path = server_.MakeTone(name, seconds, "Station", name);
    // Tells MPD of the new file, so that it is in the database before the program asks for it.
    server_.Update(name);
    return path;
}

bool ProgramWithMpd::StartProgram()
{
    dialogs_ = std::make_unique<QuietDialogs>();
    player_ = std::make_unique<MpdPlayer>(*counting_, launcher_);
    // Made anew at each start, so its launches and passes begin from nothing, while the store's
    // count runs on across restarts.
    timed_ = std::make_unique<TimedPlayer>(*player_);
    FrontEnd front;
    front.own_folder = [] { return std::string("/tmp"); };
    app_ = std::make_unique<Application>(
        Ports{*counting_, clock_, loop_, *dialogs_, *timed_, system_, launcher_, screen_},
        std::move(front));
    return app_->Start() != StartupResult::Aborted;
}

void ProgramWithMpd::StopProgram()
{
    // The application uses the timer and the timer uses the player, so they go in that order. With
    // nothing started, or when called twice, this does nothing.
    app_.reset();
    timed_.reset();
    player_.reset();
}

void ProgramWithMpd::RunFor(std::chrono::milliseconds how_long)
{
    // Waits on the loop that the application was given instead of putting the thread to sleep, so
    // the program's own work can go on meanwhile.
    loop_.Pause(static_cast<double>(how_long.count()));
}

} // namespace tessaril::testing
