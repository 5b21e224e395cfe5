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
#include "gui/QtDialogs.hxx"
#include "gui/QtFrontEnd.hxx"
#include "gui/QtScreen.hxx"
#include "gui/TrayView.hxx"
#include "gui/Twips.hxx"
#include "sim/InertSystem.hxx"
#include "sim/SimulatedPlayer.hxx"
#include "sim/VirtualTime.hxx"
#include "store/JobKeys.hxx"
#include "store/JobTable.hxx"
#include "store/RootKeys.hxx"
#include "store/RotationKeys.hxx"
#include "store/SqliteStore.hxx"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <iostream>
#include <memory>
#include <string>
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

    const std::string song = folder + "music/morning-light.mp3";
    player.DeclareFile(song, 245, "Mirelda Sound", "Morning Light");
    player.DeclareFile(folder + "music/open-road.mp3", 198, "Anna Vale", "Open Road");
    player.UserAdd(song);
    player.UserAdd(folder + "music/open-road.mp3");
    player.UserPlay();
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
        app_ = std::make_unique<Application>(
            Ports{*store_, time_, time_, dialogs_, *player_, system_, launcher_, screen_},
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

    void ShowOnly(std::string_view window)
    {
        for (const char* name : {"main", "jingles", "hvr"})
            if (gui::View* view = front_->Find(name))
                name == window ? view->Show() : view->Hide();
    }

private:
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
    std::unique_ptr<Application> app_;
    QImage splash_;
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
        {"jingles.png",
         [](Shots& s) {
             s.ShowOnly("jingles");
             s.App().Select("jingles", "List1", {1});
             return s.Grab("jingles");
         }},
        {"jingles-file-menu.png", [](Shots& s) { return s.GrabMenu("jingles", 0); }},
        {"hvr.png",
         [](Shots& s) {
             s.ShowOnly("hvr");
             s.App().Type("hvr", "Text1", "25");
             return s.Grab("hvr");
         }},
        {"hvr-file-menu.png", [](Shots& s) { return s.GrabMenu("hvr", 0); }},
        {"tray-menu.png",
         [](Shots& s) {
             s.App().Windows().tray.mnurest.SetText("&Restore Job Window");
             QImage image = s.GrabTrayMenu();
             s.App().Windows().tray.mnurest.SetText("Maximized");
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
             s.App().Click("main", "Command6");
             return s.Boxes().Pictures().size() >= 2 ? s.Boxes().Pictures().at(0) : QImage();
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
