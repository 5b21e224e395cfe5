// tessaril-screenshots FOLDER: renders every window of the program, in a state with content, to
// PNG files in FOLDER, so that a person can look at them. The program is the real one with its
// real views, on virtual time (a Friday just before noon, so the clock and the countdowns read
// the same on every run), with a simulated player that has a song on air, a store with jobs,
// jingles and heavy-rotation songs, and scripted dialogs.
//
// Each picture is a line in the table of shots below: a window's name and what to do first to
// bring it into the state worth seeing. A dialog's view joins with one more line. Windows that
// have a caption get a plain title bar drawn around them, so the caption can be read too.
//
// Run it under a display (xvfb-run, as the `screenshots` target does) or the offscreen
// platform; exit 0 when every picture was written, 1 otherwise.
#include "app/Application.hxx"
#include "base/Text.hxx"
#include "gui/QtDialogs.hxx"
#include "gui/QtFrontEnd.hxx"
#include "gui/QtScreen.hxx"
#include "gui/RehearsalThread.hxx"
#include "gui/TrayView.hxx"
#include "gui/Twips.hxx"
#include "sim/InertSystem.hxx"
#include "sim/SimulatedPlayer.hxx"
#include "sim/VirtualTime.hxx"
#include "store/JobKeys.hxx"
#include "store/JobTable.hxx"
#include "store/QuickListKeys.hxx"
#include "store/RootKeys.hxx"
#include "store/RotationKeys.hxx"
#include "store/SqliteStore.hxx"
#include "windows/RehearseWindow.hxx"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{

using namespace tessaril;

constexpr Root LM = Root::LocalMachine;

// A small station: a morning show, news, a music block, a weekly and a dated special, jingles
// every 10 minutes and a heavy-rotation song every 25, and music playing. The files are the
// simulated player's, under a folder a station might use.
void FillStation(Store& store, SimulatedPlayer& player)
{
    store.WriteValue(LM, keys::kTessaril, keys::root::kQuickstart, "no");
    const std::string folder = "/srv/radio/";
    const DateTime today{{2010, 3, 5}, TimeOfDay::Hms(11, 58, 20), 0};
    const struct {
        const char* name;
        const char* date;
        const char* time;
        const char* file;
    } jobs[] = {
        {"Morning show", "d", "07:00:00", "shows/morning-show.mp3"},
        {"Noon news", "w  Friday Monday", "12:00:00", "news/noon-news.mp3"},
        {"Lunch music", "d", "12:05:00", "playlists/lunch.m3u"},
        {"Afternoon request hour", "d", "15:00:00", "shows/requests.mp3"},
        {"Weekend chart", "w  Saturday", "17:00:00", "shows/chart.mp3"},
        {"Spring special", "21 March 2010", "20:00:00", "shows/spring-special.mp3"},
        {"Night programme", "d", "23:00:00", "playlists/night.m3u"},
        {"Shutdown", "d", "23:59:00", "0"},
    };
    long long n = 0;
    for (const auto& job : jobs) {
        JobRecord record = JobRecord::Fallbacks(++n, today);
        record.jobname = job.name;
        record.jobdate = job.date;
        record.jobtime = job.time;
        const bool shutdown = std::string_view(job.name) == "Shutdown";
        record.shutdown = shutdown ? "on" : "off";
        record.wafile = shutdown ? job.file : folder + job.file;
        player.DeclareFile(record.wafile, 300, "Radio Mirelda", job.name);
        WriteJobRecord(store, n, record);
    }
    store.WriteValue(LM, keys::kJobs, keys::jobs::kJobno, std::to_string(n));

    const auto fill = [&](std::string_view key, std::string_view count, std::string_view prefix,
                          std::vector<std::string> names, const char* artist) {
        long long i = 0;
        for (const std::string& name : names) {
            const std::string path = folder + name;
            store.WriteValue(LM, key, std::string(prefix) + std::to_string(++i), path);
            player.DeclareFile(path, 12, artist, name);
        }
        store.WriteValue(LM, key, count, std::to_string(i));
    };
    fill(keys::kJingles, keys::rotation::kJngno, keys::rotation::kJngPrefix,
         {"jingles/station-id.mp3", "jingles/morning-sweeper.mp3", "jingles/news-intro.mp3",
          "jingles/weather-bed.mp3", "jingles/top-of-the-hour.mp3"},
         "Radio Mirelda");
    fill(keys::kHVRSongs, keys::rotation::kSongno, keys::rotation::kSongPrefix,
         {"hvr/summer-nights.mp3", "hvr/city-lights.mp3", "hvr/paper-planes.mp3"}, "The Hits");
    store.WriteValue(LM, keys::kJingles, keys::rotation::kInterval, "600");
    store.WriteValue(LM, keys::kHVRSongs, keys::rotation::kInterval, "1500");
    store.WriteValue(LM, keys::kJingles, keys::rotation::kShuffle, "yes");

    // Playlists kept at hand, one with a path longer than a line shows whole.
    const char* playlists[] = {
        "/srv/radio/playlists/morning.m3u",
        "/srv/radio/playlists/lunch.m3u",
        "/srv/radio/playlists/archive/2009/autumn-evenings-long-mix.pls",
        "/srv/radio/playlists/night.m3u",
    };
    long long p = 0;
    for (const char* path : playlists)
        store.WriteValue(LM, keys::kQuickLists,
                         std::string(keys::quicklists::kLstPrefix) + std::to_string(++p), path);
    store.WriteValue(LM, keys::kQuickLists, keys::quicklists::kLstno, std::to_string(p));

    const std::string song = folder + "music/morning-light.mp3";
    player.DeclareFile(song, 245, "Mirelda Sound", "Morning Light");
    player.DeclareFile(folder + "music/open-road.mp3", 198, "Anna Vale", "Open Road");
    player.UserAdd(song);
    player.UserAdd(folder + "music/open-road.mp3");
    player.UserPlay();
}

// The event log of the morning so far, as the program wrote it.
void WriteMorningLog(const std::string& path)
{
    const char* lines[] = {
        "05 March 2010 | 05:59:58 | OK Tessaril Startup",
        "05 March 2010 | 06:00:00 | OK Jingle 1",
        "05 March 2010 | 06:10:00 | OK Jingle 2",
        "05 March 2010 | 06:25:00 | OK HVR Song 1",
        "05 March 2010 | 07:00:00 | OK Morning show",
        "05 March 2010 | 07:10:00 | OK Jingle 3",
        "05 March 2010 | 07:20:00 | FAILED Jingle 4",
        "05 March 2010 | 07:30:00 | OK Jingle 5",
        "05 March 2010 | 07:50:00 | OK HVR Song 2",
        "05 March 2010 | 09:00:00 | OK Mirelda Sound - Morning Light",
        "05 March 2010 | 10:15:00 | OK HVR Song 3",
        "05 March 2010 | 11:40:00 | OK Jingle 1",
    };
    std::ofstream log(path, std::ios::binary);
    for (const char* line : lines)
        log << line << "\r\n";
}

QImage Framed(const QPixmap& content, const QString& caption);

// The real message boxes of the program, each pictured as it comes up and then answered from
// a queue (No, or OK, when nothing is queued). File dialogs are cancelled.
class PicturedDialogs final : public Dialogs
{
public:
    void Queue(BoxAnswer answer) { answers_.push_back(answer); }
    // The pictures of the boxes shown so far, in order.
    const std::vector<QImage>& Pictures() const { return pictures_; }

    BoxAnswer MessageBox(const std::string& text, const std::string& title, BoxIcon icon,
                         BoxButtons buttons) override
    {
        BoxAnswer answer = buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok;
        if (!answers_.empty()) {
            answer = answers_.front();
            answers_.erase(answers_.begin());
        }
        QTimer::singleShot(0, [this, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            pictures_.push_back(Framed(box->grab(), box->windowTitle()));
            const auto button = answer == BoxAnswer::Yes  ? QMessageBox::Yes
                                : answer == BoxAnswer::No ? QMessageBox::No
                                                          : QMessageBox::Ok;
            if (QAbstractButton* b = box->button(button))
                b->click();
            else
                box->done(0);
        });
        return boxes_.MessageBox(text, title, icon, buttons);
    }

    std::string ChooseFile(const std::string&, FileMode, const std::string&, const std::string&,
                           const FileFilter&, const std::string&, const std::string&) override
    {
        return {};
    }

private:
    QtDialogs boxes_;
    std::vector<BoxAnswer> answers_;
    std::vector<QImage> pictures_;
};

// A plain title bar and border around a window's picture, so its caption shows.
QImage Framed(const QPixmap& content, const QString& caption)
{
    const int border = 1;
    const int bar = 22;
    QImage image(content.width() + 2 * border, content.height() + bar + border,
                 QImage::Format_RGB32);
    image.fill(QColor(90, 90, 90));
    QPainter painter(&image);
    painter.fillRect(QRect(border, border, content.width(), bar - border), QColor(45, 85, 150));
    QFont font = QApplication::font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(8, border, content.width() - 40, bar - border),
                     Qt::AlignVCenter | Qt::AlignLeft, caption);
    painter.drawText(QRect(content.width() - 24, border, 20, bar - border), Qt::AlignCenter,
                     QStringLiteral("x"));
    painter.drawPixmap(border, bar, content);
    return image;
}

class Shots
{
public:
    bool Build()
    {
        if (!temp_.isValid())
            return false;
        folder_ = QDir(temp_.path()).absolutePath().toStdString() + "/";
        auto opened = SqliteStore::Open(folder_ + "store.db");
        if (!opened) {
            std::cerr << "tessaril-screenshots: " << opened.error << std::endl;
            return false;
        }
        store_ = std::move(opened.store);
        player_ = std::make_unique<SimulatedPlayer>(
            [this] { return static_cast<long long>(time_.NowMs()); }, folder_);
        player_->SetEventLoop(&time_);
        player_->InstallProgramFile();
        FillStation(*store_, *player_);
        WriteMorningLog(folder_ + "tessaril.log");

        gui::QtFrontEnd::Options options;
        options.own_folder = [this] { return folder_.substr(0, folder_.size() - 1); };
        front_ = std::make_unique<gui::QtFrontEnd>(std::move(options));
        FrontEnd hooks = front_->Hooks();
        // The startup window is taken as startup draws it, its bar a little over half way.
        hooks.repaint_splash = [this, repaint = hooks.repaint_splash] {
            repaint();
            if (splash_.isNull() && app_ && app_->Windows().splash.picfill.Width() >= 4800)
                splash_ = Grab("splash");
        };
        rehearsals_ = std::make_unique<gui::RehearsalThread>(rehearse::LiveSources{
            *store_, time_, [this] { return rehearse::SimulatedPlayerSource(*player_); }});
        app_ =
            std::make_unique<Application>(Ports{*store_, time_, time_, dialogs_, *player_, system_,
                                                launcher_, screen_, nullptr, rehearsals_.get()},
                                          std::move(hooks));
        front_->Attach(*app_, nullptr);
        return app_->Start() == StartupResult::Started;
    }

    ~Shots()
    {
        if (front_)
            front_->Detach();
    }

    Application& App() { return *app_; }
    PicturedDialogs& Boxes() { return dialogs_; }
    // The picture of the box shown last, or none.
    QImage LastBox() const
    {
        return dialogs_.Pictures().empty() ? QImage() : dialogs_.Pictures().back();
    }
    VirtualTime& Time() { return time_; }
    void Run(double ms) { time_.Run(ms); }
    // Settings at the root of the store, as the configuration window shows them.
    void SetSettings(std::initializer_list<std::pair<std::string_view, std::string_view>> values)
    {
        for (const auto& [name, value] : values)
            store_->WriteValue(LM, keys::kTessaril, name, value);
    }

    // The window drawn as it stands now, framed when it has a caption.
    QImage Grab(std::string_view window)
    {
        front_->RefreshAll();
        gui::View* view = front_->Find(window);
        if (view == nullptr || view->Widget() == nullptr)
            return {};
        QWidget* widget = view->Widget();
        if (!widget->isVisible())
            view->Show();
        QCoreApplication::processEvents();
        const QPixmap picture = widget->grab();
        if (widget->windowFlags() & Qt::FramelessWindowHint)
            return picture.toImage();
        return Framed(picture, widget->windowTitle());
    }

    // A menu of a window's menu bar, opened as the user opens it.
    QImage GrabMenu(std::string_view window, int index)
    {
        auto* main = qobject_cast<QMainWindow*>(front_->WindowWidget(window));
        if (main == nullptr || index >= main->menuBar()->actions().size())
            return {};
        QMenu* menu = main->menuBar()->actions().at(index)->menu();
        return GrabPopUp(menu, main->mapToGlobal(QPoint(0, 0)));
    }

    QImage GrabTrayMenu()
    {
        auto* tray = dynamic_cast<gui::TrayView*>(front_->Find("tray"));
        if (tray == nullptr)
            return {};
        tray->Refresh();
        return GrabPopUp(tray->Menu(), QPoint(100, 100));
    }

    QImage Splash() const { return splash_; }

    // The calendar of a window's date picker, opened with F4 as from the keyboard.
    QImage GrabCalendar(std::string_view window)
    {
        QWidget* widget = front_->WindowWidget(window);
        auto* date = widget != nullptr ? widget->findChild<QDateEdit*>() : nullptr;
        if (date == nullptr || date->calendarWidget() == nullptr)
            return {};
        front_->RefreshAll();
        QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
        QApplication::sendEvent(date, &f4);
        QCoreApplication::processEvents();
        QWidget* popup = date->calendarWidget()->window();
        QImage image = popup->grab().toImage();
        popup->hide();
        return image;
    }

    // "Rehearse today", with the day come back from its worker. The rehearsal looks for the
    // station's files on the disk, as the program does when it plays them: for the moment
    // they are made real in the run's folder (the clock stands still meanwhile, so the
    // program itself sees none of it), with one jingle left missing to be warned about.
    RehearseWindow* OpenRehearsal()
    {
        MakeStationFilesReal();
        auto* window = dynamic_cast<RehearseWindow*>(app_->FindWindow("rehearse"));
        if (window == nullptr)
            return nullptr;
        app_->Click("main", "Rehearse &today");
        QElapsedTimer waited;
        waited.start();
        while (window->Running() && waited.elapsed() < 60'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return window->Day() != nullptr ? window : nullptr;
    }

    void CloseRehearsal()
    {
        app_->Click("rehearse", "close");
        for (const auto& [value, text] : replaced_)
            store_->WriteValue(LM, value.first, value.second, text);
        replaced_.clear();
        for (const std::string& key : added_)
            store_->DeleteKey(LM, key);
        added_.clear();
    }

    void ShowOnly(std::string_view window)
    {
        for (const char* name : {"main", "jingles", "hvr"})
            if (gui::View* view = front_->Find(name))
                name == window ? view->Show() : view->Hide();
    }

private:
    void Replace(const std::string& key, const std::string& name, const std::string& text)
    {
        replaced_.emplace_back(std::pair{key, name}, store_->ReadValue(LM, key, name, ""));
        store_->WriteValue(LM, key, name, text);
    }

    // A file of the station, made in the run's folder with what the player knows of it.
    std::string RealFile(const std::string& path, const std::vector<std::string>& lines = {})
    {
        const std::string station = "/srv/radio/";
        if (path.rfind(station, 0) != 0)
            return path;
        const std::string real = folder_ + "radio/" + path.substr(station.size());
        QDir().mkpath(QFileInfo(QString::fromStdString(real)).absolutePath());
        QFile file(QString::fromStdString(real));
        if (file.open(QIODevice::WriteOnly))
            for (const std::string& line : lines)
                file.write((line + "\r\n").c_str());
        return real;
    }

    void MakeStationFilesReal()
    {
        const std::string folder = "/srv/radio/";
        const auto songs = [&](const char* name, int count, int seconds) {
            std::vector<std::string> lines;
            for (int i = 1; i <= count; ++i) {
                const std::string song =
                    RealFile(folder + "music/" + name + "-" + std::to_string(i) + ".mp3");
                player_->DeclareFile(song, seconds + 7 * i, "Various", name);
                lines.push_back(song);
            }
            return lines;
        };
        const std::vector<std::string> lunch = songs("lunch", 16, 210);
        const std::vector<std::string> night = songs("night", 20, 240);
        for (long long n = 1; n <= JobCount(*store_); ++n) {
            const std::string key = keys::JobKey(n);
            const std::string path = store_->ReadValue(LM, key, keys::job::kWafile, "0");
            const bool playlist = path.ends_with(".m3u");
            const std::string real =
                RealFile(path, playlist ? (path.find("lunch") != std::string::npos ? lunch : night)
                                        : std::vector<std::string>{});
            if (real == path)
                continue;
            Replace(key, std::string(keys::job::kWafile), real);
            player_->DeclareFile(real, 300, "Radio Mirelda",
                                 store_->ReadValue(LM, key, keys::job::kJobname, ""));
        }
        const auto list = [&](std::string_view key, std::string_view count, std::string_view prefix,
                              double seconds, const char* artist) {
            const long long items = LeadingInteger(store_->ReadValue(LM, key, count, "0"));
            for (long long i = 1; i <= items; ++i) {
                const std::string name = std::string(prefix) + std::to_string(i);
                const std::string path = store_->ReadValue(LM, key, name, "");
                const std::string real = RealFile(path);
                Replace(std::string(key), name, real);
                player_->DeclareFile(real, seconds, artist, path.substr(path.rfind('/') + 1));
            }
            return items;
        };
        const long long jingles = list(keys::kJingles, keys::rotation::kJngno,
                                       keys::rotation::kJngPrefix, 12, "Radio Mirelda");
        list(keys::kHVRSongs, keys::rotation::kSongno, keys::rotation::kSongPrefix, 215,
             "The Hits");
        // An evening live show, and music after it; the silence detector on.
        const DateTime today{{2010, 3, 5}, TimeOfDay::Hms(11, 59, 0), 0};
        const long long jobs = JobCount(*store_);
        const struct {
            const char* name;
            const char* time;
            bool live;
            std::string file;
        } evening[] = {
            {"Evening live show", "18:00:00", true, "line://title=Evening_Live_Show"},
            {"After the show", "19:00:00", false, RealFile(folder + "playlists/lunch.m3u", lunch)},
            // A slip of the hand: the same second as the job before it.
            {"Evening news", "19:00:00", false, RealFile(folder + "news/evening-news.mp3")},
        };
        long long n = jobs;
        for (const auto& job : evening) {
            JobRecord record = JobRecord::Fallbacks(++n, today);
            record.jobname = job.name;
            record.jobdate = "d";
            record.jobtime = job.time;
            record.live = job.live ? "on" : "off";
            record.wafile = job.file;
            record.cuejob = "off";
            WriteJobRecord(*store_, n, record);
            added_.push_back(keys::JobKey(n));
        }
        Replace(std::string(keys::kJobs), std::string(keys::jobs::kJobno), std::to_string(n));
        Replace(std::string(keys::kTessaril), std::string(keys::root::kSilencedet), "20");
        // One the station deleted from the disk but not from the list.
        Replace(std::string(keys::kJingles),
                std::string(keys::rotation::kJngPrefix) + std::to_string(jingles + 1),
                folder + "jingles/old-promo.mp3");
        Replace(std::string(keys::kJingles), std::string(keys::rotation::kJngno),
                std::to_string(jingles + 1));
    }

    QImage GrabPopUp(QMenu* menu, QPoint at)
    {
        front_->RefreshAll();
        menu->popup(at);
        QCoreApplication::processEvents();
        QImage image = menu->grab().toImage();
        menu->hide();
        return image;
    }

    QTemporaryDir temp_;
    std::string folder_;
    VirtualTime time_{{{2010, 3, 5}, TimeOfDay::Hms(11, 58, 5), 0}};
    std::unique_ptr<SqliteStore> store_;
    std::unique_ptr<SimulatedPlayer> player_;
    PicturedDialogs dialogs_;
    NoSystem system_;
    NoLauncher launcher_;
    QtScreen screen_;
    std::unique_ptr<gui::QtFrontEnd> front_;
    std::unique_ptr<gui::RehearsalThread> rehearsals_;
    std::unique_ptr<Application> app_;
    QImage splash_;
    // Store values changed for the rehearsal's picture, with what they held.
    std::vector<std::pair<std::pair<std::string, std::string>, std::string>> replaced_;
    std::vector<std::string> added_;
};

struct Shot {
    const char* file;
    std::function<QImage(Shots&)> take;
};

// Every picture, in order; each brings the program into its state, then draws.
const std::vector<Shot>& AllShots()
{
    static const std::vector<Shot> shots = {
        {"splash.png", [](Shots& s) { return s.Splash(); }},
        {"main.png",
         [](Shots& s) {
             s.ShowOnly("main");
             // Two jobs picked, the schedule of the last one shown.
             s.App().Select("main", "List1", {2, 1});
             return s.Grab("main");
         }},
        {"main-file-menu.png", [](Shots& s) { return s.GrabMenu("main", 0); }},
        {"main-window-menu.png", [](Shots& s) { return s.GrabMenu("main", 1); }},
        {"about.png",
         [](Shots& s) {
             s.App().Click("main", "&About Tessaril");
             QImage image = s.Grab("about");
             s.App().Click("about", "cmdok");
             return image;
         }},
        // The news job in the editor, some of its tasks unticked, and its weekly schedule.
        {"jobedit.png",
         [](Shots& s) {
             s.App().Select("main", "List1", {1});
             s.App().Click("main", "Command7");
             for (const char* box : {"washuffle", "warepeat", "hvr", "cuehvr", "shufhvr", "hvrint"})
                 s.App().Click("jobedit", box);
             s.App().Type("jobedit", "txtjingleint", "10");
             return s.Grab("jobedit");
         }},
        {"datetime.png",
         [](Shots& s) {
             s.App().Click("jobedit", "cmddatetime");
             QImage image = s.Grab("datetime");
             s.App().Click("datetime", "cmdcancel");
             s.App().Click("jobedit", "cmdcancel");
             return image;
         }},
        // A new job: its fixed date in the date picker; then live feed ticked, which takes the
        // other tasks away; then a file without its folder, refused and marked red.
        {"datetime-date.png",
         [](Shots& s) {
             s.App().Click("main", "Command1");
             s.App().Click("jobedit", "cmddatetime");
             return s.Grab("datetime");
         }},
        // Its calendar, opened as the user opens it, the days before today greyed.
        {"datetime-calendar.png",
         [](Shots& s) {
             QImage image = s.GrabCalendar("datetime");
             s.App().Click("datetime", "cmdcancel");
             return image;
         }},
        {"jobedit-live.png",
         [](Shots& s) {
             s.App().Type("jobedit", "txtjobname", "Studio live");
             s.App().Click("jobedit", "live");
             s.App().Click("jobedit", "cuejob");
             return s.Grab("jobedit");
         }},
        {"box-jobedit-refused.png",
         [](Shots& s) {
             s.App().Click("jobedit", "live");
             s.App().Type("jobedit", "txtjobname", "Evening news");
             for (const char* box : {"waclear", "jingles", "cuejng", "wafile"})
                 s.App().Click("jobedit", box);
             s.App().Type("jobedit", "txtwafile", "evening-news.mp3");
             s.App().Click("jobedit", "cmdsave");
             return s.LastBox();
         }},
        {"jobedit-refused.png",
         [](Shots& s) {
             QImage image = s.Grab("jobedit");
             s.App().Click("jobedit", "cmdcancel");
             return image;
         }},
        // The configuration as a station runs it; then a silence wait out of range, refused.
        {"tessarilcfg.png",
         [](Shots& s) {
             s.SetSettings({{keys::root::kLogsongs, "yes"},
                            {keys::root::kTrimlog, "512"},
                            {keys::root::kAutoplay, "yes"},
                            {keys::root::kSilencedet, "30"},
                            {keys::root::kAutostart, "yes"}});
             s.App().Click("main", "C&onfigure Tessaril");
             return s.Grab("tessarilcfg");
         }},
        {"box-tessarilcfg-refused.png",
         [](Shots& s) {
             s.App().Type("tessarilcfg", "txtsilencedet", "4");
             s.App().Click("tessarilcfg", "cmdsave");
             return s.LastBox();
         }},
        {"tessarilcfg-refused.png",
         [](Shots& s) {
             QImage image = s.Grab("tessarilcfg");
             s.App().Click("tessarilcfg", "cmdcancel");
             return image;
         }},
        {"jingles.png",
         [](Shots& s) {
             s.ShowOnly("jingles");
             s.App().Select("jingles", "List1", {1});
             return s.Grab("jingles");
         }},
        {"jingles-file-menu.png", [](Shots& s) { return s.GrabMenu("jingles", 0); }},
        {"jingles-window-menu.png", [](Shots& s) { return s.GrabMenu("jingles", 1); }},
        // Lines 2 and 4 picked for deletion: the question, answered No.
        {"box-delete-jingles.png",
         [](Shots& s) {
             s.App().Select("jingles", "List1", {1, 3});
             s.App().Click("jingles", "Command2");
             return s.LastBox();
         }},
        {"editjnghvr.png",
         [](Shots& s) {
             s.App().Select("jingles", "List1", {1});
             s.App().Click("jingles", "Command7");
             s.App().Type("editjnghvr", "Text2", "/srv/radio/jingles/morning-sweeper-2010.mp3");
             QImage image = s.Grab("editjnghvr");
             s.App().Click("editjnghvr", "Command3");
             return image;
         }},
        {"hvr.png",
         [](Shots& s) {
             s.ShowOnly("hvr");
             s.App().Type("hvr", "Text1", "25");
             return s.Grab("hvr");
         }},
        {"hvr-file-menu.png", [](Shots& s) { return s.GrabMenu("hvr", 0); }},
        {"qlist.png",
         [](Shots& s) {
             s.App().Click("hvr", "Show Quic&kLists");
             s.App().Select("qlist", "List1", {2});
             return s.Grab("qlist");
         }},
        {"viewlog.png",
         [](Shots& s) {
             s.App().Click("qlist", "close");
             s.App().Click("hvr", "&View log");
             return s.Grab("viewlog");
         }},
        // Hidden in the notification area from the Jobs window; then from the Jingles window
        // with the scheduler switched off from the menu. Each time brought back from the menu.
        {"tray-menu.png",
         [](Shots& s) {
             s.App().Click("viewlog", "Command1");
             s.App().Click("hvr", "Command9");
             s.App().Click("main", "&Minimize to tray");
             QImage image = s.GrabTrayMenu();
             s.App().Click("tray", "mnurest");
             return image;
         }},
        {"tray-menu-disabled.png",
         [](Shots& s) {
             s.App().Click("main", "Command10");
             s.App().Click("jingles", "&Minimize to tray");
             s.App().Click("tray", "mnudis");
             QImage image = s.GrabTrayMenu();
             s.App().Click("tray", "mnudis");
             s.App().Click("tray", "mnurest");
             s.App().Click("jingles", "Command9");
             return image;
         }},
        // The rest of the day from just before noon, all of it, then two hours of it.
        {"rehearse.png",
         [](Shots& s) {
             if (s.OpenRehearsal() == nullptr)
                 return QImage();
             return s.Grab("rehearse");
         }},
        {"rehearse-zoomed.png",
         [](Shots& s) {
             s.App().Select("rehearse", "cbozoom", {4});
             s.App().Pick("rehearse", "viewstart", "17:45:00");
             QImage image = s.Grab("rehearse");
             s.CloseRehearsal();
             return image;
         }},
        // Noon: the news waits for the song on air to end, the notice lines over the next job.
        {"main-cue-wait.png",
         [](Shots& s) {
             s.ShowOnly("main");
             s.Time().RunUntil({{2010, 3, 5}, TimeOfDay::Hms(12, 0, 3), 0});
             return s.Grab("main");
         }},
        // Run job on the last job, which shuts the computer down: the question as it comes up,
        // then (both questions answered Yes) the countdown banner with its Cancel button.
        {"box-run-job.png",
         [](Shots& s) {
             // Once the news is on air.
             s.Run(130'000);
             s.App().Select("main", "List1", {7});
             s.Boxes().Queue(BoxAnswer::Yes);
             s.Boxes().Queue(BoxAnswer::Yes);
             const std::size_t before = s.Boxes().Pictures().size();
             s.App().Click("main", "Command6");
             const auto& pictures = s.Boxes().Pictures();
             return pictures.size() >= before + 2 ? pictures.at(before) : QImage();
         }},
        {"box-shutdown-warning.png", [](Shots& s) { return s.LastBox(); }},
        {"main-shutdown.png",
         [](Shots& s) {
             s.Run(2500);
             return s.Grab("main");
         }},
    };
    return shots;
}

void TellFonts()
{
    for (const char* family : {"Arial", "Courier New"}) {
        const QFontInfo info(QFont(QString::fromLatin1(family), 9));
        std::cout << "font " << family << " -> " << info.family().toStdString() << std::endl;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QApplication::arguments();
    if (args.size() != 2 || args.at(1).startsWith(u'-')) {
        std::cerr << "usage: tessaril-screenshots FOLDER" << std::endl;
        return 2;
    }
    const QDir out(args.at(1));
    if (!QDir().mkpath(out.absolutePath())) {
        std::cerr << "tessaril-screenshots: cannot make " << out.absolutePath().toStdString()
                  << std::endl;
        return 1;
    }
    TellFonts();

    Shots shots;
    if (!shots.Build()) {
        std::cerr << "tessaril-screenshots: the program did not start" << std::endl;
        return 1;
    }
    // A minute on: the song well on air, the countdowns running.
    shots.Run(65'000);

    int failed = 0;
    for (const Shot& shot : AllShots()) {
        const QImage image = shot.take(shots);
        const QString path = out.absoluteFilePath(QString::fromLatin1(shot.file));
        if (image.isNull() || !image.save(path, "PNG")) {
            std::cerr << "tessaril-screenshots: no picture for " << shot.file << std::endl;
            ++failed;
            continue;
        }
        std::cout << path.toStdString() << " " << image.width() << "x" << image.height()
                  << std::endl;
    }
    return failed == 0 ? 0 : 1;
}
