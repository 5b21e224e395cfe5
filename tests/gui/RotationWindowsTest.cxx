// The Jingles and Heavy Rotation windows, their edit-file window and the notification icon,
// with the real views offscreen: the controls stand where the windows' states place them and
// the menus are theirs; a click on a real button, menu item or icon event reaches the handlers
// and the widgets show what they made of it; boxes and file dialogs come up with their texts and
// their answers count; minimizing to the notification area hides the window and the icon brings
// it back at its place, or, without a notification area, the task bar does.
#include "FileDialogAnswerer.hxx"
#include "GuiHarness.hxx"
#include "Widgets.hxx"

#include "base/Text.hxx"
#include "gui/TrayView.hxx"
#include "gui/Twips.hxx"
#include "store/RotationKeys.hxx"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QtTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

using namespace tessaril;
using tessaril::testing::BoxAnswerer;
using tessaril::testing::ByText;
using tessaril::testing::ClickLine;
using tessaril::testing::FileDialogAnswerer;
using tessaril::testing::GuiProgram;
using tessaril::testing::Items;
using tessaril::testing::MenuAction;
using tessaril::testing::TypeAndAccept;

namespace
{

constexpr Root LM = Root::LocalMachine;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

class RotationWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { program_ = std::make_unique<GuiProgram>(); }
    void cleanup() { program_.reset(); }

    void TheControlsStandWhereTheStatePlacesThemAndTheMenusAreItsOwn()
    {
        QVERIFY(Start());
        for (const char* name : {"jingles", "hvr"}) {
            const QString window_name = QString::fromLatin1(name);
            auto& state = static_cast<RotationWindowState&>(*program_->App().FindWindow(name));
            QWidget* window = program_->Window(name);
            auto* client = static_cast<QMainWindow*>(window)->centralWidget();
            for (const Button* button : {&state.Command1, &state.Command7, &state.Command2,
                                         &state.Command6, &state.butrandomize, &state.Command8}) {
                auto* widget = ByText<QPushButton>(window, Q(button->Text()));
                QVERIFY2(widget != nullptr, button->Text().c_str());
                const ControlPlace& at = button->Place();
                QCOMPARE(widget->geometry(), gui::PxRect(at.left, at.top, at.width, at.height));
            }
            auto* minutes = client->findChild<QLineEdit*>();
            QCOMPARE(minutes->maxLength(), 3);
            QCOMPARE(minutes->geometry(),
                     gui::PxRect(state.Text1.Place().left, state.Text1.Place().top,
                                 state.Text1.Place().width, state.Text1.Place().height));
            QVERIFY(ByText<QCheckBox>(window, Q(state.Check2.Caption())) != nullptr);

            // The menus as the state lays them out, with their shortcuts.
            QStringList file;
            for (QAction* item :
                 window->findChild<QMenuBar*>()->actions().front()->menu()->actions())
                file << (item->isSeparator()
                             ? QStringLiteral("-")
                             : item->text() + QStringLiteral(" ") + item->shortcut().toString());
            const QString word = window_name == "jingles" ? "jingle" : "song";
            const QString edit = window_name == "jingles" ? "&Edit jingle" : "&Edit song file";
            const QString remove =
                window_name == "jingles" ? "&Delete jingle(s)" : "&Delete song(s)";
            const QString add_list =
                window_name == "jingles" ? "Add &jingle list" : "Add &song list";
            QCOMPARE(file, QStringList({"&Load " + word + " list Ctrl+O", add_list + " Ctrl+A",
                                        "&Save " + word + " list Ctrl+S", "&Add " + word + " F2",
                                        edit + " Ctrl+E", remove + " ", "-",
                                        "C&onfigure Tessaril Ctrl+P", "-", "&Quit Ctrl+Q"}));
            QAction* minimize = MenuAction(window, QStringLiteral("&Minimize to tray"));
            QCOMPARE(minimize->shortcut(), QKeySequence(Qt::Key_F12));
        }
    }

    // F2 opens the file dialog, several files are picked at once, and the list shows them all.
    void AddTakesSeveralFilesFromTheDialog()
    {
        QVERIFY(Start());
        QWidget* jingles = ShowByNavigation(QStringLiteral("Jingles"), "jingles");
        QVERIFY(jingles != nullptr);
        const auto folder = program_->Folder() / "new";
        std::filesystem::create_directory(folder);
        for (const char* name : {"sweeper.mp3", "station-id.mp3"})
            std::ofstream(folder / name) << "x";

        FileDialogAnswerer answerer([&](QFileDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Choose a file for jingle 3"));
            QCOMPARE(dialog.fileMode(), QFileDialog::ExistingFiles);
            dialog.setDirectory(Q(folder.string()));
            TypeAndAccept(dialog, QStringLiteral("\"sweeper.mp3\" \"station-id.mp3\""));
        });
        QTest::keyClick(jingles, Qt::Key_F2);
        QVERIFY(answerer.Seen());

        auto* list = jingles->findChild<QListWidget*>();
        QCOMPARE(list->count(), 4);
        QCOMPARE(list->item(2)->text(), Q("3. " + (folder / "sweeper.mp3").string()));
        QCOMPARE(list->item(3)->text(), Q("4. " + (folder / "station-id.mp3").string()));
        QCOMPARE(Q(program_->Read(keys::kJingles, keys::rotation::kJngno)), QStringLiteral("4"));
    }

    void DeletingAsksNamingTheLinesAndShowsWhatIsLeft()
    {
        QVERIFY(Start(FiveJingles));
        QWidget* jingles = ShowByNavigation(QStringLiteral("Jingles"), "jingles");
        auto* list = jingles->findChild<QListWidget*>();
        ClickLine(list, 1);
        ClickLine(list, 3, Qt::ControlModifier);
        QPushButton* remove =
            ByText<QPushButton>(jingles, QStringLiteral("Delete selected jingle(s)"));

        BoxAnswerer no([](QMessageBox& box) {
            QCOMPARE(box.text(), QStringLiteral("Are you sure you want to delete jingles 2, 4 ?"));
            QCOMPARE(box.windowTitle(), QStringLiteral("Delete Jingle(s)"));
            QCOMPARE(box.icon(), QMessageBox::Question);
            QCOMPARE(int(box.standardButtons()), int(QMessageBox::Yes | QMessageBox::No));
            box.button(QMessageBox::No)->click();
        });
        QTest::mouseClick(remove, Qt::LeftButton);
        QVERIFY(no.Seen());
        QCOMPARE(list->count(), 5);

        BoxAnswerer yes([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
        QTest::mouseClick(remove, Qt::LeftButton);
        QVERIFY(yes.Seen());
        QCOMPARE(Items(*list),
                 QStringList({"1. /music/id1.mp3", "2. /music/id3.mp3", "3. /music/id5.mp3"}));
        // The deletion notice is gone again; it stands over the middle of the list.
        auto* notice = ByText<QLabel>(jingles, QStringLiteral("Deleting jingles ..."));
        QVERIFY(notice != nullptr);
        QVERIFY(!notice->isVisible());
        QVERIFY(list->geometry().contains(notice->geometry()));
        QVERIFY(std::abs(list->geometry().center().x() - notice->geometry().center().x()) <= 1);
    }

    // The minutes box takes at most three characters; out of range and equal to the other
    // list's interval are refused with their boxes, the refused text kept; a good one is saved.
    void SaveIntervalRefusesWhatIsOutOfRangeAndSavesTheRest()
    {
        QVERIFY(Start([](Store& store) {
            store.WriteValue(LM, keys::kHVRSongs, keys::rotation::kInterval, "300");
        }));
        QWidget* jingles = ShowByNavigation(QStringLiteral("Jingles"), "jingles");
        auto* minutes = jingles->findChild<QLineEdit*>();
        QPushButton* save = ByText<QPushButton>(jingles, QStringLiteral("Save"));
        const auto type = [&](const QString& text) {
            minutes->clear();
            QTest::keyClicks(minutes, text);
        };

        const struct {
            const char* typed;
            const char* shown;
            const char* refusal;
        } refused[] = {
            {"2", "2", "The jingle playing interval must be a number between 3 and 420 minutes."},
            {"4215", "421",
             "The jingle playing interval must be a number between 3 and 420 minutes."},
            {"abc", "abc",
             "The jingle playing interval must be a number between 3 and 420 minutes."},
            {"5", "5",
             "The jingle playing interval cannot be the same as the HVR song playing interval."},
        };
        for (const auto& c : refused) {
            type(QString::fromLatin1(c.typed));
            QCOMPARE(minutes->text(), QString::fromLatin1(c.shown));
            BoxAnswerer ok([&](QMessageBox& box) {
                QCOMPARE(box.text(), QString::fromLatin1(c.refusal));
                QCOMPARE(box.windowTitle(), QStringLiteral("Input Error"));
                box.button(QMessageBox::Ok)->click();
            });
            QTest::mouseClick(save, Qt::LeftButton);
            QVERIFY2(ok.Seen(), c.typed);
            QCOMPARE(minutes->text(), QString::fromLatin1(c.shown));
        }

        type(QStringLiteral("7"));
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(Q(program_->Read(keys::kJingles, keys::rotation::kInterval)),
                 QStringLiteral("420"));
        QCOMPARE(minutes->text(), QString());
        QVERIFY(ByText<QLabel>(jingles, QStringLiteral("Playing a jingle every 7 minutes.")) !=
                nullptr);
    }

    // A double click opens the edit-file window over the list's window; a path without a
    // folder is refused and the window stays; Browse fills the new path, Save writes it.
    void TheEditFileWindowReplacesAnItemsFile()
    {
        QVERIFY(Start(FiveJingles));
        QWidget* jingles = ShowByNavigation(QStringLiteral("Jingles"), "jingles");
        auto* list = jingles->findChild<QListWidget*>();
        // A double click is a click and then the second one.
        const QPoint line = list->visualItemRect(list->item(1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, line);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, line);

        QWidget* edit = program_->Window("editjnghvr");
        QVERIFY(edit != nullptr && edit->isVisible());
        QCOMPARE(edit->windowTitle(), QStringLiteral("Edit Jingle File"));
        QCOMPARE(edit->windowModality(), Qt::ApplicationModal);
        QVERIFY(ByText<QLabel>(edit, QStringLiteral("Current filename for Jingle 2 :")) != nullptr);
        QVERIFY(ByText<QLabel>(edit, QStringLiteral("New filename for Jingle 2 :")) != nullptr);
        auto* present = ByText<QLineEdit>(edit, QStringLiteral("/music/id2.mp3"));
        QVERIFY(present != nullptr && present->isReadOnly());
        QLineEdit* new_path = nullptr;
        for (auto* box : edit->findChildren<QLineEdit*>())
            if (box != present)
                new_path = box;
        QVERIFY(new_path != nullptr && !new_path->isReadOnly() && new_path->text().isEmpty());
        // Centred over the Jingles window, no place being stored.
        const WindowGeometry& over = program_->App().Windows().jingles.geometry;
        QCOMPARE(edit->pos(), QPoint(gui::Px(over.left + (over.width - 8955) / 2),
                                     gui::Px(over.top + (over.height - 1935) / 2)));

        QTest::keyClicks(new_path, QStringLiteral("a.mp3"));
        BoxAnswerer refused([](QMessageBox& box) {
            QCOMPARE(box.text(),
                     QStringLiteral("Enter a correct new filename or cancel to keep the old one."));
            QCOMPARE(box.windowTitle(), QStringLiteral("Input Error"));
            box.button(QMessageBox::Ok)->click();
        });
        QTest::mouseClick(ByText<QPushButton>(edit, QStringLiteral("&Save")), Qt::LeftButton);
        QVERIFY(refused.Seen());
        QVERIFY(edit->isVisible());

        const auto chosen = program_->Folder() / "sweeper.mp3";
        std::ofstream(chosen) << "x";
        FileDialogAnswerer browse([&](QFileDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Choose a new file"));
            TypeAndAccept(dialog, Q(chosen.string()));
        });
        QTest::mouseClick(ByText<QPushButton>(edit, QStringLiteral("&Browse")), Qt::LeftButton);
        QVERIFY(browse.Seen());
        QCOMPARE(new_path->text(), Q(chosen.string()));
        QTest::mouseClick(ByText<QPushButton>(edit, QStringLiteral("&Save")), Qt::LeftButton);

        QVERIFY(!edit->isVisible());
        QCOMPARE(list->item(1)->text(), Q("2. " + chosen.string()));
        QCOMPARE(Q(program_->Read(keys::kJingles, "jng2")), Q(chosen.string()));
        QCOMPARE(Q(program_->Read(keys::kWindowPosition, keys::window_position::kTopJngHVR)),
                 Q(NumberText(over.top + (over.height - 1935) / 2)));
    }

    // With a notification area: F12 hides the window behind the icon, whose right click pops
    // the menu up at it; the menu's items are routed, and a double click brings the window back
    // where it was.
    void MinimizingToTheTrayHidesTheWindowAndTheIconBringsItBack()
    {
        QVERIFY(Start({}, true));
        QWidget* jingles = ShowByNavigation(QStringLiteral("Jingles"), "jingles");
        const QPoint at = jingles->pos();
        auto* tray = dynamic_cast<gui::TrayView*>(program_->Front().Find("tray"));
        QVERIFY(tray != nullptr);
        QVERIFY(!tray->Icon()->isVisible());

        QTest::keyClick(jingles, Qt::Key_F12);
        QVERIFY(!jingles->isVisible());
        QVERIFY(tray->Icon()->isVisible());
        QCOMPARE(Q(program_->Read(keys::kWindowPosition, keys::window_position::kMinimizedtotray)),
                 QStringLiteral("yes"));

        Q_EMIT tray->Icon()->activated(QSystemTrayIcon::Context);
        QMenu* menu = tray->Menu();
        QVERIFY(menu->isVisible());
        QStringList captions;
        for (QAction* action : menu->actions())
            captions << action->text();
        QCOMPARE(captions, QStringList({"&Restore Jingle Window", "&Disable Scheduler", "E&xit"}));

        BoxAnswerer told([](QMessageBox& box) {
            QCOMPARE(box.text(), QStringLiteral("Tessaril has been disabled. \nJobs, Jingles and "
                                                "Heavy Rotation songs are now off."));
            QCOMPARE(box.windowTitle(), QStringLiteral("Tessaril"));
            box.button(QMessageBox::Ok)->click();
        });
        menu->actions().at(1)->trigger();
        QVERIFY(told.Seen());
        QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("&Enable Scheduler"));
        QCOMPARE(Q(program_->Read(keys::kJingles, keys::rotation::kEnabled)), QStringLiteral("no"));
        QVERIFY(ByText<QPushButton>(jingles, QStringLiteral("Jingles : OFF")) != nullptr);

        Q_EMIT tray->Icon()->activated(QSystemTrayIcon::DoubleClick);
        QVERIFY(!tray->Icon()->isVisible());
        QVERIFY(jingles->isVisible());
        QCOMPARE(jingles->pos(), at);
        QVERIFY(!program_->Window("main")->isVisible());
        QCOMPARE(Q(program_->Read(keys::kWindowPosition, keys::window_position::kMinimizedtotray)),
                 QStringLiteral("no"));

        // Shown again, a right click on an icon left over brings no menu.
        menu->hide();
        program_->App().Windows().tray.SetShown(true);
        Q_EMIT tray->Icon()->activated(QSystemTrayIcon::Context);
        QVERIFY(!menu->isVisible());
    }

    // Without one, F12 minimizes the window to the task bar, and bringing it back from there
    // is the restore.
    void WithoutANotificationAreaTheWindowGoesToTheTaskBar()
    {
        QVERIFY(Start({}, false));
        QWidget* hvr = ShowByNavigation(QStringLiteral("Heavy Rotation"), "hvr");
        auto* tray = dynamic_cast<gui::TrayView*>(program_->Front().Find("tray"));

        QTest::keyClick(hvr, Qt::Key_F12);
        QVERIFY(hvr->isMinimized());
        QVERIFY(!tray->Icon()->isVisible());
        QCOMPARE(Q(program_->App().Windows().tray.mnurest.Text()),
                 QStringLiteral("&Restore Heavy Rotation Window"));
        QCOMPARE(Q(program_->Read(keys::kWindowPosition, keys::window_position::kMinimizedtotray)),
                 QStringLiteral("yes"));

        // The user clicks it in the task bar.
        hvr->showNormal();
        QVERIFY(!hvr->isMinimized());
        QVERIFY(hvr->isVisible());
        QVERIFY(!program_->App().Windows().hvr.geometry.minimized);
        QCOMPARE(Q(program_->App().Windows().tray.mnurest.Text()), QStringLiteral("Maximized"));
        QCOMPARE(Q(program_->Read(keys::kWindowPosition, keys::window_position::kMinimizedtotray)),
                 QStringLiteral("no"));
    }

    // The minimize box is the handlers' too: a Jingles window coming back from the task bar
    // takes away an icon left over.
    void TheMinimizeBoxIsRoutedAndComingBackRemovesAnIconLeftOver()
    {
        QVERIFY(Start({}, true));
        QWidget* jingles = ShowByNavigation(QStringLiteral("Jingles"), "jingles");
        auto* tray = dynamic_cast<gui::TrayView*>(program_->Front().Find("tray"));
        program_->App().Windows().tray.SetShown(true);
        QVERIFY(tray->Icon()->isVisible());

        jingles->showMinimized();
        QVERIFY(program_->App().Windows().jingles.geometry.minimized);
        jingles->showNormal();
        QVERIFY(!program_->App().Windows().jingles.geometry.minimized);
        QVERIFY(!tray->Icon()->isVisible());
        QVERIFY(!program_->App().Windows().tray.Shown());
    }

private:
    static void FiveJingles(Store& store)
    {
        store.WriteValue(LM, keys::kJingles, keys::rotation::kJngno, "5");
        for (int i = 1; i <= 5; ++i)
            store.WriteValue(LM, keys::kJingles, "jng" + std::to_string(i),
                             "/music/id" + std::to_string(i) + ".mp3");
    }

    static void TwoJingles(Store& store)
    {
        store.WriteValue(LM, keys::kJingles, keys::rotation::kJngno, "2");
        store.WriteValue(LM, keys::kJingles, "jng1", "/music/id1.mp3");
        store.WriteValue(LM, keys::kJingles, "jng2", "/music/id2.mp3");
    }

    // The program started, with the jingles prepare writes (two of them by default) and a
    // notification area or none (by default, whatever the platform says).
    bool Start(const std::function<void(Store&)>& prepare = TwoJingles,
               std::optional<bool> tray = std::nullopt)
    {
        const bool built = program_->Build(prepare ? prepare : TwoJingles, [tray](FrontEnd& hooks) {
            if (tray)
                hooks.tray_available = [available = *tray] { return available; };
        });
        if (!built || program_->App().Start() != StartupResult::Started)
            return false;
        main_ = program_->Window("main");
        return main_ != nullptr && main_->isVisible();
    }

    // The navigation button of that caption clicked on the Jobs window: the window it names,
    // shown where the Jobs window was.
    QWidget* ShowByNavigation(const QString& button, const char* window)
    {
        const QPoint at = main_->pos();
        QPushButton* navigation = ByText<QPushButton>(main_, button);
        if (navigation == nullptr)
            return nullptr;
        QTest::mouseClick(navigation, Qt::LeftButton);
        QWidget* shown = program_->Window(window);
        if (shown == nullptr || !shown->isVisible() || main_->isVisible() || shown->pos() != at)
            return nullptr;
        shown->activateWindow();
        if (!QTest::qWaitForWindowActive(shown))
            return nullptr;
        return shown;
    }

    std::unique_ptr<GuiProgram> program_;
    QWidget* main_ = nullptr;
};

QTEST_MAIN(RotationWindowsTest)
#include "RotationWindowsTest.moc"
