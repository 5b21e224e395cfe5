// The program with its real windows, offscreen, on live time and the simulated player: what
// the user does to the widgets reaches the handlers, and the widgets show what they made of
// it; boxes come up with their texts and buttons and their answers count; the scheduler goes
// on while a box is open; the windows stand where their states say and tell where the user
// put them; the close box and Qt's own close are the handlers' to decide.
#include "GuiHarness.hxx"
#include "Widgets.hxx"

#include "base/Text.hxx"
#include "gui/TrayView.hxx"
#include "gui/Twips.hxx"
#include "gui/WindowView.hxx"
#include "store/JobKeys.hxx"
#include "store/JobTable.hxx"
#include "store/RotationKeys.hxx"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QtTest>

#include <algorithm>
#include <fstream>
#include <memory>

using namespace tessaril;
using tessaril::testing::BoxAnswerer;
using tessaril::testing::ByText;
using tessaril::testing::GuiProgram;
using tessaril::testing::Items;
using tessaril::testing::MenuAction;
using tessaril::testing::WaitUntil;

namespace
{

constexpr Root LM = Root::LocalMachine;

void ThreeJobsAndTwoJingles(Store& store)
{
    tessaril::testing::ThreeJobs(store);
    store.WriteValue(LM, keys::kJingles, keys::rotation::kJngno, "2");
    store.WriteValue(LM, keys::kJingles, "jng1", "/music/jingles/id1.mp3");
    store.WriteValue(LM, keys::kJingles, "jng2", "/music/jingles/id2.mp3");
}

QStringList Lines(const ListBox& list)
{
    QStringList lines;
    for (const std::string& line : list.Lines())
        lines << QString::fromStdString(line);
    return lines;
}

} // namespace

class MainWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        program_ = std::make_unique<GuiProgram>();
        QVERIFY(program_->Build(ThreeJobsAndTwoJingles));
        QCOMPARE(program_->App().Start(), StartupResult::Started);
        main_ = program_->Window("main");
        QVERIFY(main_ != nullptr);
    }
    void cleanup() { program_.reset(); }

    void StartupEndsWithTheJobsWindowShowingItsJobs()
    {
        MainWindows& w = program_->App().Windows();
        QVERIFY(main_->isVisible());
        QCOMPARE(main_->windowTitle(), QStringLiteral("Tessaril [Jobs]"));
        QVERIFY(!program_->Window("splash")->isVisible());
        QVERIFY(!program_->Window("jingles")->isVisible());
        QVERIFY(!program_->Window("hvr")->isVisible());

        auto* list = main_->findChild<QListWidget*>();
        QVERIFY(list != nullptr);
        QCOMPARE(list->count(), 3);
        QCOMPARE(Items(*list), Lines(w.jobs.List1));

        // The startup window kept what startup did, its bar at full width.
        auto* splash_list = program_->Window("splash")->findChild<QListWidget*>();
        QVERIFY(Items(*splash_list).contains(QStringLiteral("Done. Happy Broadcasting !")));

        // A fixed size: the client area is the outer size less the frame.
        auto* window = static_cast<QMainWindow*>(main_);
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(window->centralWidget()->size(),
                 gui::PxSize(kMainWindowWidth - gui::kMenuWindowFrame.width,
                             kMainWindowHeight - gui::kMenuWindowFrame.height));
        QCOMPARE(window->pos(),
                 QPoint(gui::Px(w.jobs.geometry.left), gui::Px(w.jobs.geometry.top)));

        // The Jingles window lists its jingles too, while hidden.
        auto* jingles = program_->Window("jingles")->findChild<QListWidget*>();
        QCOMPARE(Items(*jingles), Lines(w.jingles.List1));
        QCOMPARE(jingles->count(), 2);
    }

    // The startup window is on the screen from the first step to the first main window, and
    // each repaint shows the lines and the bar as they stand at that moment.
    void TheStartupWindowShowsEachStepAsItComes()
    {
        program_ = std::make_unique<GuiProgram>();
        struct Seen {
            bool visible;
            int lines;
            int bar;
        };
        std::vector<Seen> seen;
        QVERIFY(program_->Build(ThreeJobsAndTwoJingles, [&](FrontEnd& hooks) {
            hooks.repaint_splash = [&, repaint = hooks.repaint_splash] {
                repaint();
                QWidget* splash = program_->Window("splash");
                int bar = 0;
                for (QWidget* child : splash->findChildren<QWidget*>())
                    if (child->autoFillBackground() &&
                        child->palette().color(QPalette::Window) == QColor(255, 255, 0))
                        bar = child->isVisible() ? child->width() : 0;
                seen.push_back(
                    {splash->isVisible(), splash->findChild<QListWidget*>()->count(), bar});
            };
        }));
        QCOMPARE(program_->App().Start(), StartupResult::Started);
        QVERIFY(seen.size() > 100);
        QVERIFY(std::all_of(seen.begin(), seen.end(), [](const Seen& s) { return s.visible; }));
        // The bar grows step by step to its full width; the lines come one by one.
        QCOMPARE(seen.back().bar, gui::Px(SplashState::kBarFullWidth));
        QVERIFY(seen[seen.size() / 2].bar > 0 && seen[seen.size() / 2].bar < seen.back().bar);
        QVERIFY(seen.front().lines < seen.back().lines);
        QCOMPARE(seen.back().lines, int(program_->App().Windows().splash.List1.Count()));
        QVERIFY(!program_->Window("splash")->isVisible());
        QVERIFY(program_->Window("main")->isVisible());
    }

    void AClickOnASwitchReachesTheHandlerAndTheWindowShowsIt()
    {
        auto* jobs_switch = ByText<QPushButton>(main_, QStringLiteral("Jobs : ON"));
        QVERIFY(jobs_switch != nullptr);
        auto* status = ByText<QLabel>(
            main_, QString::fromStdString(program_->App().Windows().jobs.lbljobstatus.Text()));
        QVERIFY(status != nullptr);
        const QString status_before = status->text();

        QTest::mouseClick(jobs_switch, Qt::LeftButton);

        QCOMPARE(jobs_switch->text(), QStringLiteral("Jobs : OFF"));
        QCOMPARE(QString::fromStdString(program_->Read(keys::kJobs, keys::jobs::kEnabled)),
                 QStringLiteral("no"));
        QVERIFY(status->text() != status_before);
        QCOMPARE(status->text(),
                 QString::fromStdString(program_->App().Windows().jobs.lbljobstatus.Text()));
    }

    void SelectingJobsInTheListShowsTheScheduleOfTheLastOne()
    {
        auto* list = main_->findChild<QListWidget*>();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(0)).center());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->visualItemRect(list->item(2)).center());

        const JobsWindowState& jobs = program_->App().Windows().jobs;
        QCOMPARE(jobs.List1.SelectedIndexes(), (std::vector<int>{0, 2}));
        QCOMPARE(jobs.List1.Current(), 2);
        const QString schedule = QString::fromStdString(jobs.lbljobdatetime.Text());
        QVERIFY2(schedule.startsWith(QStringLiteral("Job 3 is scheduled to run daily")),
                 qPrintable(schedule));
        QVERIFY(ByText<QLabel>(main_, schedule) != nullptr);
    }

    void TheShuffleBoxRecaptionsTheChooseNextButton()
    {
        program_->Front().Find("jingles")->Show();
        QWidget* jingles = program_->Window("jingles");
        auto* shuffle = ByText<QCheckBox>(jingles, QStringLiteral("Shuffle"));
        QVERIFY(shuffle != nullptr);
        QVERIFY(!shuffle->isChecked());
        QTest::mouseClick(shuffle, Qt::LeftButton);
        QVERIFY(shuffle->isChecked());
        QVERIFY(ByText<QPushButton>(jingles, QStringLiteral("Randomize")) != nullptr);
        QCOMPARE(QString::fromStdString(program_->Read(keys::kJingles, keys::rotation::kShuffle)),
                 QStringLiteral("yes"));
    }

    // The quit question: its texts and buttons, the scheduler running while it is open, No
    // changing nothing, Yes ending the program once the menu's handler has returned.
    void QuitAsksWhileTheSchedulerGoesOn()
    {
        QAction* quit = MenuAction(main_, QStringLiteral("&Quit"));
        QVERIFY(quit != nullptr);
        long passes_while_open = 0;
        BoxAnswerer no([&](QMessageBox& box) {
            QCOMPARE(box.text(), QStringLiteral("Quit Tessaril ?"));
            QCOMPARE(box.windowTitle(), QStringLiteral("Tessaril"));
            QCOMPARE(box.icon(), QMessageBox::Question);
            QCOMPARE(int(box.standardButtons()), int(QMessageBox::Yes | QMessageBox::No));
            const long readings = program_->TheClock().Readings();
            // A pass every 100 ms reads the clock: several must come while the box is open.
            QVERIFY(WaitUntil([&] { return program_->TheClock().Readings() >= readings + 5; }));
            passes_while_open = program_->TheClock().Readings() - readings;
            box.button(QMessageBox::No)->click();
        });
        quit->trigger();
        QVERIFY(no.Seen());
        QVERIFY(passes_while_open >= 5);
        QVERIFY(!program_->App().Ended());
        QVERIFY(main_->isVisible());

        BoxAnswerer yes([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
        quit->trigger();
        QVERIFY(yes.Seen());
        QVERIFY(program_->App().Ended());
        QVERIFY(!main_->isVisible());
        // The end comes after the handler has returned, not from inside it.
        QCOMPARE(program_->Ends(), 0);
        QVERIFY(WaitUntil([&] { return program_->Ends() == 1; }));
        // Nothing is routed any more.
        program_->Front().Click("main", "Command3");
        QCOMPARE(QString::fromStdString(program_->App().Windows().jobs.Command3.Text()),
                 QStringLiteral("Jobs : ON"));
    }

    // Qt's close (the close box, Alt+F4) is not Qt's: the Jobs window's handler stores the
    // place, logs the exit and ends the program.
    void TheCloseBoxIsTheHandlers()
    {
        JobsWindowState& jobs = program_->App().Windows().jobs;
        QVERIFY(!main_->close());
        QVERIFY(program_->App().Ended());
        QCOMPARE(QString::fromStdString(
                     program_->Read(keys::kWindowPosition, keys::window_position::kLeft)),
                 QString::fromStdString(NumberText(jobs.geometry.left)));
        std::ifstream log(program_->Folder() / "tessaril.log");
        const std::string text{std::istreambuf_iterator<char>(log), {}};
        QVERIFY(text.find("Tessaril Exit") != std::string::npos);
    }

    void TheWindowStandsWhereItsStateSaysAndTellsWhereTheUserPutsIt()
    {
        JobsWindowState& jobs = program_->App().Windows().jobs;
        jobs.geometry.left = 3000;
        jobs.geometry.top = 1500.5;
        program_->Front().RefreshAll();
        QCOMPARE(main_->pos(), QPoint(gui::Px(3000), gui::Px(1500.5)));
        // Placed by the program, the place is kept exactly, fraction and all.
        QCOMPARE(jobs.geometry.top, 1500.5);

        main_->move(gui::Px(3000) + 40, gui::Px(1500.5) + 25);
        QCOMPARE(jobs.geometry.left, gui::TwipsOfPx(gui::Px(3000) + 40));
        QCOMPARE(jobs.geometry.top, gui::TwipsOfPx(gui::Px(1500.5) + 25));
        // And it stays there.
        program_->Front().RefreshAll();
        QCOMPARE(main_->pos(), QPoint(gui::Px(3000) + 40, gui::Px(1500.5) + 25));
    }

    void MenusCarryTheirAccessKeysAndTheShortcutsTheStateGives()
    {
        auto* window = static_cast<QMainWindow*>(main_);
        QStringList menus;
        for (QAction* menu : window->menuBar()->actions())
            menus << menu->text();
        QCOMPARE(menus, QStringList({"&File", "&Window"}));
        QStringList file;
        for (QAction* item : window->menuBar()->actions().front()->menu()->actions())
            file << (item->isSeparator() ? QStringLiteral("-") : item->text());
        QCOMPARE(file, QStringList({"&New job", "&Edit job", "&Delete job", "-",
                                    "E&xport selected job(s) to file", "Import job(s) from file",
                                    "-", "C&onfigure Tessaril", "-", "&Quit"}));

        JobsWindowState& jobs = program_->App().Windows().jobs;
        jobs.refresh_item.SetShortcut("F5");
        program_->Front().RefreshAll();
        QAction* refresh = MenuAction(main_, QStringLiteral("Refresh"));
        QCOMPARE(refresh->shortcut(), QKeySequence(Qt::Key_F5));
        main_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main_));
        jobs.reset.SetText("");
        QTest::keyClick(main_, Qt::Key_F5);
        QCOMPARE(QString::fromStdString(jobs.reset.Text()), QStringLiteral("reset"));
    }

    // A dialog's view follows its model: F1 opens the About box, modal over the Jobs window
    // while the scheduler goes on, and its OK closes it.
    void TheAboutBoxOpensWithF1AndClosesWithOk()
    {
        main_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main_));
        QTest::keyClick(main_, Qt::Key_F1);
        QWidget* about = program_->Window("about");
        QVERIFY(about != nullptr && about->isVisible());
        QCOMPARE(about->windowTitle(), QStringLiteral("About Tessaril"));
        QCOMPARE(about->windowModality(), Qt::ApplicationModal);
        QVERIFY(ByText<QLabel>(about, QStringLiteral("Version 2.1.0")) != nullptr);

        const long readings = program_->TheClock().Readings();
        QVERIFY(WaitUntil([&] { return program_->TheClock().Readings() >= readings + 5; }));

        QTest::mouseClick(ByText<QPushButton>(about, QStringLiteral("OK")), Qt::LeftButton);
        QVERIFY(!about->isVisible());
        QVERIFY(!program_->App().FindWindow("about")->Shown());
    }

    void TheNotificationMenuComesUpWhenAskedAndItsItemsAreRouted()
    {
        program_->App().Windows().tray.mnurest.SetText("&Restore Job Window");
        FrontEnd hooks = program_->Front().Hooks();
        hooks.popup_tray_menu();
        auto* menu = qobject_cast<QMenu*>(program_->Front().WindowWidget("tray"));
        QVERIFY(menu != nullptr && menu->isVisible());
        QCOMPARE(menu->actions().front()->text(), QStringLiteral("&Restore Job Window"));

        BoxAnswerer no([](QMessageBox& box) {
            QCOMPARE(box.text(), QStringLiteral("Quit Tessaril ?"));
            box.button(QMessageBox::No)->click();
        });
        menu->actions().back()->trigger();
        QVERIFY(no.Seen());
    }

    // The menus (the menu bar's, the notification icon's) and the message boxes are in the
    // windows' font, as the windows are, not in the desktop's.
    void MenusAndBoxesAreInTheWindowsFont()
    {
        const QFont base = gui::BaseFont();
        const auto same = [&base](const QFont& font) {
            return font.family() == base.family() && font.pointSizeF() == base.pointSizeF() &&
                   font.bold() == base.bold();
        };
        auto* window = qobject_cast<QMainWindow*>(main_);
        QVERIFY(window != nullptr);
        QVERIFY(same(window->font()));
        const QList<QAction*> bar = window->menuBar()->actions();
        QVERIFY(!bar.isEmpty());
        for (QAction* action : bar)
            QVERIFY2(same(action->menu()->font()), qPrintable(action->menu()->font().toString()));
        auto* tray = qobject_cast<QMenu*>(program_->Front().WindowWidget("tray"));
        QVERIFY(tray != nullptr && same(tray->font()));

        BoxAnswerer no([&](QMessageBox& box) {
            QVERIFY2(same(box.font()), qPrintable(box.font().toString()));
            for (QLabel* label : box.findChildren<QLabel*>())
                if (label->text() == box.text())
                    QVERIFY2(same(label->font()), qPrintable(label->font().toString()));
            box.button(QMessageBox::No)->click();
        });
        MenuAction(main_, QStringLiteral("&Quit"))->trigger();
        QVERIFY(no.Seen());
    }

    // The icon's tooltip names the program, what is on air and what comes next, as the
    // windows' lines say it, and follows them.
    void TheIconsTipSaysWhatIsOnAirAndWhatComesNext()
    {
        auto* tray = dynamic_cast<gui::TrayView*>(program_->Front().Find("tray"));
        QVERIFY(tray != nullptr);
        program_->Player().UserAdd("/music/on-air.mp3");
        program_->Player().UserPlay();
        const MainWindows& w = program_->App().Windows();
        QVERIFY(
            WaitUntil([&] { return w.jobs.lblplay.Text().find("on-air") != std::string::npos; }));
        const QStringList lines = tray->Icon()->toolTip().split(u'\n');
        QVERIFY2(lines.size() >= 2, qPrintable(tray->Icon()->toolTip()));
        QCOMPARE(lines[0], QStringLiteral("Tessaril"));
        QCOMPARE(lines[1], QString::fromStdString(w.jobs.lblplay.Text()));
        QCOMPARE(tray->Icon()->toolTip(), QString::fromStdString(w.tray.tooltip.Text()));
        // The jingles' countdown runs from the start (its interval), so something is next.
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[2].startsWith(QStringLiteral("Next: ")), qPrintable(lines[2]));
    }

private:
    std::unique_ptr<GuiProgram> program_;
    QWidget* main_ = nullptr;
};

QTEST_MAIN(MainWindowsTest)
#include "MainWindowsTest.moc"
