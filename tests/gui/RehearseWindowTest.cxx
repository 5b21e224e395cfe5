// The "Rehearse today" window with its real view, offscreen, on live time: the Jobs window's
// menu item opens it, the progress bar shows while the rehearsal runs on its worker thread and
// the scheduler's passes go on meanwhile, the day comes back and is drawn (a mark per event, a
// tip naming it, warnings in red on their band and in the list), the zoom changes the span in
// view, and closing the window or quitting the program while a rehearsal runs stops it cleanly.
//
// The rehearsal starts from a fixed evening, so that what it plans does not depend on the hour
// the test runs at (and the rest of the day is short to rehearse). Where a test must hold the
// worker, the player source it reads first on its own thread waits for the test's word (with a
// bound, so that a fault fails instead of hanging).
#include "GuiHarness.hxx"

#include "gui/RehearseWindowView.hxx"
#include "store/JobKeys.hxx"
#include "store/JobTable.hxx"
#include "store/RotationKeys.hxx"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>

using namespace tessaril;
using tessaril::testing::BoxAnswerer;
using tessaril::testing::ByText;
using tessaril::testing::GuiProgram;
using tessaril::testing::MenuAction;
using tessaril::testing::TempFolder;
using tessaril::testing::WaitUntil;

namespace
{

constexpr Root LM = Root::LocalMachine;
const DateTime kEvening{{2010, 3, 5}, TimeOfDay::Hms(18, 0, 0), 0};
constexpr int kShow = 19 * 3600;
constexpr int kNews = 20 * 3600;
constexpr int kLate = 22 * 3600 + 30 * 60;

// Three jobs of the evening, the news and a second job at its second (which never runs), and
// jingles of which one is missing on the disk.
void Station(Store& store, const std::string& folder)
{
    const struct {
        const char* name;
        const char* time;
    } jobs[] = {
        {"Evening show", "19:00:00"},
        {"News", "20:00:00"},
        {"News music", "20:00:00"},
        {"Late mix", "22:30:00"},
    };
    long long n = 0;
    for (const auto& job : jobs) {
        JobRecord record = JobRecord::Fallbacks(++n, kEvening);
        record.jobname = job.name;
        record.jobdate = "d";
        record.jobtime = job.time;
        record.cuejob = "off";
        WriteJobRecord(store, n, record);
    }
    store.WriteValue(LM, keys::kJobs, keys::jobs::kJobno, std::to_string(n));
    const std::string jingle = folder + "/id.mp3";
    std::ofstream(jingle) << "x";
    store.WriteValue(LM, keys::kJingles, keys::rotation::kJngno, "2");
    store.WriteValue(LM, keys::kJingles, "jng1", jingle);
    store.WriteValue(LM, keys::kJingles, "jng2", folder + "/gone.mp3");
}

// Holds the worker at its first step (reading the player) until released; bounded.
class Gate
{
public:
    rehearse::PlayerSource Source()
    {
        rehearse::PlayerSource source;
        source.read = [this] {
            std::unique_lock lock(mutex_);
            entered_ = true;
            changed_.notify_all();
            changed_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
            return rehearse::PlayerStart{};
        };
        return source;
    }
    bool Entered()
    {
        std::lock_guard lock(mutex_);
        return entered_;
    }
    void Open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
};

} // namespace

class RehearseWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(files_.Make("rehearse-files"));
        program_ = std::make_unique<GuiProgram>();
        const std::string folder = files_.Path().string();
        QVERIFY(program_->Build([&](Store& store) { Station(store, folder); }));
        program_->RehearseFrom(kEvening);
        QCOMPARE(program_->App().Start(), StartupResult::Started);
        main_ = program_->Window("main");
        model_ = dynamic_cast<RehearseWindow*>(program_->App().FindWindow("rehearse"));
        QVERIFY(main_ != nullptr);
        QVERIFY(model_ != nullptr);
    }
    void cleanup()
    {
        // A worker still held is let go first, so that the program can join it.
        if (gate_)
            gate_->Open();
        program_.reset();
        gate_.reset();
    }

    void TheMenuItemOpensItAndTheDayIsDrawnWhileTheSchedulerGoesOn()
    {
        gate_ = std::make_unique<Gate>();
        program_->SetRehearsalPlayer([this] { return gate_->Source(); });
        QAction* item = MenuAction(main_, QStringLiteral("Rehearse &today"));
        QVERIFY(item != nullptr);
        QCOMPARE(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
        item->trigger();

        QWidget* window = program_->Window("rehearse");
        QVERIFY(window != nullptr);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Rehearse today"));
        auto* bar = window->findChild<QProgressBar*>();
        QVERIFY(bar != nullptr);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->value(), 0);
        auto* again = ByText<QPushButton>(window, QStringLiteral("&Run again"));
        QVERIFY(again != nullptr && !again->isEnabled());
        QList<int> shown;
        connect(bar, &QProgressBar::valueChanged, this, [&](int value) { shown << value; });

        // The worker holds at its first step; the scheduler's passes go on all the while.
        QVERIFY(WaitUntil([&] { return gate_->Entered(); }));
        const long readings = program_->TheClock().Readings();
        QVERIFY(WaitUntil([&] { return program_->TheClock().Readings() >= readings + 3; }));
        QVERIFY(model_->Running());
        QVERIFY(bar->isVisible());
        // The day it rehearses is named at once.
        QVERIFY(ByText<QLabel>(window, QStringLiteral("Friday, 05 March 2010, from 18:00:00 to "
                                                      "midnight")) != nullptr);
        gate_->Open();

        QVERIFY(WaitUntil([&] { return !model_->Running(); }, 10000));
        QVERIFY(model_->Day() != nullptr);
        QVERIFY(!bar->isVisible());
        // Its worker is joined once it has ended.
        QVERIFY(WaitUntil([&] { return program_->Rehearsals().Workers() == 0; }));
        QVERIFY(again->isEnabled());
        // The bar moved on with the day before it went.
        QVERIFY(std::any_of(shown.begin(), shown.end(), [](int v) { return v > 0 && v < 100; }));

        auto* view = dynamic_cast<gui::RehearseWindowView*>(program_->Front().Find("rehearse"));
        QVERIFY(view != nullptr);
        gui::TimelineWidget* timeline = view->Timeline();
        QCoreApplication::processEvents();
        const QImage picture = timeline->grab().toImage();
        const QRect jobs = timeline->BandRow(0);
        const auto pixel = [&](int seconds, int y) {
            return picture.pixelColor(static_cast<int>(std::lround(timeline->XOf(seconds))), y);
        };
        // A job is a mark in the jobs' colour on its band; between jobs there is none.
        QCOMPARE(pixel(kShow, jobs.center().y()), QColor(47, 95, 167));
        QCOMPARE(pixel(kLate, jobs.center().y()), QColor(47, 95, 167));
        QVERIFY(pixel(kShow + 1800, jobs.center().y()) != QColor(47, 95, 167));
        // The second job at the news' second is a warning: red on the jobs' band.
        QCOMPARE(pixel(kNews, jobs.top() + 3), QColor(208, 0, 0));

        // Resting the mouse on a mark names it.
        const QPoint on_show(static_cast<int>(std::lround(timeline->XOf(kShow))),
                             jobs.center().y());
        QVERIFY(timeline->TipAt(on_show).contains(
            QStringLiteral("19:00:00 job 1 \"Evening show\" OK")));
        QHelpEvent help(QEvent::ToolTip, on_show, timeline->mapToGlobal(on_show));
        QCoreApplication::sendEvent(timeline, &help);
        QVERIFY(QToolTip::text().contains(QStringLiteral("Evening show")));
        QVERIFY(timeline->TipAt(QPoint(on_show.x(), timeline->BandRow(3).center().y())).isEmpty());

        // The warnings are listed, in red: the news' second and the missing jingle.
        auto* list = window->findChild<QListWidget*>();
        QVERIFY(list != nullptr);
        QCOMPARE(list->palette().color(QPalette::Text), QColor(208, 0, 0));
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        QVERIFY(lines
                    .filter(QStringLiteral("20:00:00 same-second jobs 2 \"News\" and 3 "
                                           "\"News music\""))
                    .size() == 1);
        QVERIFY(lines.filter(QStringLiteral("--:--:-- missing jingle 2")).size() == 1);

        // Zooming: the button to the next span, the wheel keeps the time under the mouse in
        // its place, the box goes straight to an hour, the scroll bar moves it along.
        QCOMPARE(model_->SpanStart(), 18 * 3600);
        QCOMPARE(model_->SpanEnd(), kSecondsPerDay);
        QTest::mouseClick(ByText<QPushButton>(window, QStringLiteral("Zoom &in")), Qt::LeftButton);
        QCOMPARE(model_->SpanEnd() - model_->SpanStart(), 3 * 3600);
        // From the whole day, the span zoomed to begins at the present.
        QCOMPARE(model_->SpanStart(), 18 * 3600);
        const QPoint on_news(static_cast<int>(std::lround(timeline->XOf(kNews))),
                             jobs.center().y());
        QWheelEvent wheel(on_news, timeline->mapToGlobal(on_news), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(timeline, &wheel);
        QCOMPARE(model_->SpanEnd() - model_->SpanStart(), 2 * 3600);
        QVERIFY(std::abs(timeline->TimeAt(on_news.x()) - kNews) <= 60);
        auto* zoom = window->findChild<QComboBox*>();
        QVERIFY(zoom != nullptr);
        QCOMPARE(zoom->currentText(), QStringLiteral("2 hours"));
        Q_EMIT zoom->activated(zoom->findText(QStringLiteral("1 hour")));
        QCOMPARE(model_->SpanEnd() - model_->SpanStart(), 3600);
        auto* scroll = window->findChild<QScrollBar*>();
        QVERIFY(scroll->isEnabled());
        scroll->setValue(kLate - 600);
        QCOMPARE(model_->SpanStart(), kLate - 600);
        QCOMPARE(QString::fromStdString(model_->lblspan.Text()),
                 QStringLiteral("22:20:00 to 23:20:00"));
        QCoreApplication::processEvents();
        const QImage zoomed = timeline->grab().toImage();
        QCOMPARE(zoomed.pixelColor(static_cast<int>(std::lround(timeline->XOf(kLate))),
                                   jobs.center().y()),
                 QColor(47, 95, 167));

        // Run again rehearses afresh.
        QTest::mouseClick(again, Qt::LeftButton);
        QVERIFY(model_->Running());
        QVERIFY(WaitUntil([&] { return !model_->Running(); }, 10000));
        QVERIFY(model_->Day() != nullptr);
        QCOMPARE(model_->SpanEnd() - model_->SpanStart(), 6 * 3600);
    }

    void ClosingTheWindowStopsARehearsalThatRuns()
    {
        gate_ = std::make_unique<Gate>();
        program_->SetRehearsalPlayer([this] { return gate_->Source(); });
        main_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main_));
        QTest::keyClick(main_, Qt::Key_R, Qt::ControlModifier);
        QWidget* window = program_->Window("rehearse");
        QVERIFY(window->isVisible());
        QVERIFY(WaitUntil([&] { return gate_->Entered(); }));

        QTest::mouseClick(ByText<QPushButton>(window, QStringLiteral("&Close")), Qt::LeftButton);
        QVERIFY(!window->isVisible());
        QVERIFY(!model_->Running());
        gate_->Open();
        // The worker stops at its next step; nothing of it reaches the window.
        QVERIFY(WaitUntil([&] { return program_->Rehearsals().Workers() == 0; }));
        QCoreApplication::processEvents();
        QVERIFY(model_->Day() == nullptr);
        QCOMPARE(QString::fromStdString(model_->lblstatus.Text()),
                 QStringLiteral("The rehearsal was stopped."));

        // Opened again, it rehearses the day afresh and gets to its end.
        program_->SetRehearsalPlayer({});
        main_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main_));
        QTest::keyClick(main_, Qt::Key_R, Qt::ControlModifier);
        QVERIFY(window->isVisible());
        QVERIFY(WaitUntil([&] { return model_->Day() != nullptr; }, 10000));
    }

    void QuittingWhileItRunsStopsItAndLeavesNoThreadBehind()
    {
        gate_ = std::make_unique<Gate>();
        program_->SetRehearsalPlayer([this] { return gate_->Source(); });
        program_->App().Click("main", "Rehearse &today");
        QVERIFY(WaitUntil([&] { return gate_->Entered(); }));
        BoxAnswerer yes([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
        program_->App().Click("main", "&Quit");
        QVERIFY(yes.Seen());
        QVERIFY(!model_->Running());
        QVERIFY(WaitUntil([&] { return program_->Ends() == 1; }));
        // The program goes while its worker still stands at its first step: the worker is let
        // go, sees it was cancelled and is joined; nothing is delivered to a window gone.
        gate_->Open();
        program_.reset();
        QCoreApplication::processEvents();
        gate_.reset();
    }

private:
    TempFolder files_;
    std::unique_ptr<GuiProgram> program_;
    std::unique_ptr<Gate> gate_;
    QWidget* main_ = nullptr;
    RehearseWindow* model_ = nullptr;
};

QTEST_MAIN(RehearseWindowTest)
#include "RehearseWindowTest.moc"
