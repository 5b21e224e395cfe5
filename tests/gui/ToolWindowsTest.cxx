// The QuickLists window and the log viewer with their real views offscreen: they open from the
// main windows' menus at the places and sizes their models give; what the user does to their
// buttons, lists and size reaches the handlers, and the widgets show what they made of it
// (a window made too small snaps back, a maximized one is stored so and opens so again); the
// boxes come up with their texts and their answers count.
#include "FileDialogAnswerer.hxx"
#include "GuiHarness.hxx"
#include "Widgets.hxx"

#include "base/TextFile.hxx"
#include "gui/Twips.hxx"
#include "gui/WindowView.hxx"
#include "store/QuickListKeys.hxx"
#include "windows/LogViewer.hxx"
#include "windows/QuickListsWindow.hxx"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace tessaril;
using tessaril::testing::BoxAnswerer;
using tessaril::testing::ByText;
using tessaril::testing::ClickLine;
using tessaril::testing::FileDialogAnswerer;
using tessaril::testing::GuiProgram;
using tessaril::testing::TypeAndAccept;

namespace
{

constexpr Root LM = Root::LocalMachine;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

QRect PxOf(const WindowGeometry& g)
{
    return gui::PxRect(g.left, g.top, g.width, g.height);
}

// The window's client size for an outer size in twips.
QSize ClientOf(double width, double height)
{
    return gui::PxSize(width - gui::kSizableFrame.width, height - gui::kSizableFrame.height);
}

} // namespace

class ToolWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { program_ = std::make_unique<GuiProgram>(); }
    void cleanup() { program_.reset(); }

    // Ctrl+K opens the window over the Jobs window with one line per playlist; Load replaces
    // the player's list with the playlist's entries, Enqueue of a playlist that has gone says
    // so and changes nothing.
    void QuickListsLoadAndEnqueueThroughThePlayer()
    {
        QVERIFY(Start([this](Store& store) { TwoQuickLists(store); }));
        QWidget* qlist = OpenWith(Qt::Key_K, "qlist");
        QVERIFY(qlist != nullptr);
        QCOMPARE(qlist->windowTitle(), QStringLiteral("QuickLists [ Winamp Playlist Manager ]"));
        QCOMPARE(Q(program_->Read(keys::kTessaril, keys::root::kQlist)), QStringLiteral("yes"));
        const WindowGeometry& jobs = program_->App().Windows().jobs.geometry;
        QCOMPARE(qlist->pos(), QPoint(gui::Px(jobs.left + (jobs.width - 9030) / 2),
                                      gui::Px(jobs.top + (jobs.height - 4275) / 2)));
        QCOMPARE(qlist->size(), ClientOf(9030, 4275));

        auto* list = qlist->findChild<QListWidget*>();
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), Q("1. " + Playlist()));
        // 43 characters: cut to its first 3, "..." and its last 36.
        QCOMPARE(list->item(1)->text(),
                 Q("2. " + Gone().substr(0, 3) + "..." + Gone().substr(Gone().size() - 36)));

        program_->Player().UserAdd("/music/on-air.mp3");
        ClickLine(list, 0);
        QTest::mouseClick(ByText<QPushButton>(qlist, QStringLiteral("&Load in Winamp")),
                          Qt::LeftButton);
        QCOMPARE(program_->Player().Entries(),
                 (std::vector<std::string>{"/music/a.mp3", "/music/b.mp3"}));

        ClickLine(list, 1);
        BoxAnswerer told([](QMessageBox& box) {
            QCOMPARE(box.text(), QStringLiteral("There is a problem with the list file. "
                                                "QuickList 2 cannot be enqueued."));
            QCOMPARE(box.windowTitle(), QStringLiteral("Enqueue QuickList"));
            box.button(QMessageBox::Ok)->click();
        });
        QTest::mouseClick(ByText<QPushButton>(qlist, QStringLiteral("En&queue in Winamp")),
                          Qt::LeftButton);
        QVERIFY(told.Seen());
        QCOMPARE(program_->Player().Entries().size(), 2u);
        QCOMPARE(list->count(), 2);
    }

    // Add takes a playlist from the dialog; Delete asks first.
    void QuickListsAddAndDeleteThroughTheirDialogs()
    {
        QVERIFY(Start([this](Store& store) { TwoQuickLists(store); }));
        QWidget* qlist = OpenWith(Qt::Key_K, "qlist");
        auto* list = qlist->findChild<QListWidget*>();
        const auto added = program_->Folder() / "night.pls";
        std::ofstream(added) << "[playlist]\n";
        FileDialogAnswerer answerer([&](QFileDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Choose a playlist to add "));
            QCOMPARE(dialog.nameFilters().front(),
                     QStringLiteral("Winamp Playlists (*.m3u, *.pls) (*.m3u *.M3U *.pls *.PLS)"));
            TypeAndAccept(dialog, Q(added.string()));
        });
        QTest::mouseClick(ByText<QPushButton>(qlist, QStringLiteral("&Add playlist")),
                          Qt::LeftButton);
        QVERIFY(answerer.Seen());
        QCOMPARE(list->count(), 3);

        ClickLine(list, 0);
        ClickLine(list, 2, Qt::ControlModifier);
        BoxAnswerer yes([](QMessageBox& box) {
            QCOMPARE(box.text(),
                     QStringLiteral("Are you sure you want to delete playlists 1, 3 ?"));
            QCOMPARE(box.windowTitle(), QStringLiteral("Delete QuickList(s)"));
            box.button(QMessageBox::Yes)->click();
        });
        QTest::mouseClick(ByText<QPushButton>(qlist, QStringLiteral("&Delete playlist(s)")),
                          Qt::LeftButton);
        QVERIFY(yes.Seen());
        QCOMPARE(list->count(), 1);
        QVERIFY(list->item(0)->text().startsWith(QStringLiteral("1. /sr...")));
        QCOMPARE(Q(program_->Read(keys::kQuickLists, keys::quicklists::kLstno)),
                 QStringLiteral("1"));
    }

    // Made smaller than its smallest size by the user, the window snaps back; made larger, its
    // list and buttons follow. Closed maximized, it is stored so and opens maximized again.
    void QuickListsSnapBackAndComeBackMaximized()
    {
        QVERIFY(Start([this](Store& store) { TwoQuickLists(store); }));
        QWidget* qlist = OpenWith(Qt::Key_K, "qlist");
        auto& model = static_cast<QuickListsWindow&>(*program_->App().FindWindow("qlist"));
        auto* list = qlist->findChild<QListWidget*>();

        qlist->resize(200, 100);
        QCOMPARE(model.geometry.width, 9030.0);
        QCOMPARE(model.geometry.height, 4275.0);
        QCOMPARE(qlist->size(), ClientOf(9030, 4275));

        qlist->resize(ClientOf(12000, 6000));
        QCOMPARE(model.geometry.width, 12000.0);
        QCOMPARE(model.geometry.height, 6000.0);
        QCOMPARE(list->geometry(), PxOf(model.list_geometry));
        QPushButton* load = ByText<QPushButton>(qlist, QStringLiteral("&Load in Winamp"));
        QCOMPARE(load->geometry(), PxOf(model.button_geometry[4]));
        QCOMPARE(load->geometry().right() + 1, gui::Px(12000 - 255 + 50));

        qlist->showMaximized();
        QVERIFY(model.geometry.maximized);
        QVERIFY(!qlist->close());
        QVERIFY(!qlist->isVisible());
        QCOMPARE(Q(program_->Read(keys::kWindowPosition, keys::window_position::kMLst)),
                 QStringLiteral("yes"));
        QCOMPARE(Q(program_->Read(keys::kWindowPosition, keys::window_position::kWLst)),
                 QStringLiteral("8955"));
        QCOMPARE(Q(program_->Read(keys::kTessaril, keys::root::kQlist)), QStringLiteral("no"));

        qlist = OpenWith(Qt::Key_K, "qlist");
        QVERIFY(qlist != nullptr);
        QVERIFY(qlist->isMaximized());
        // Back from maximized, at the moderate size its normal place was stored with.
        qlist->showNormal();
        QVERIFY(!model.geometry.maximized);
        QVERIFY(!qlist->isMaximized());
        QCOMPARE(qlist->size(), ClientOf(model.geometry.width, model.geometry.height));
        QCOMPARE(list->geometry(), PxOf(model.list_geometry));
    }

    // Ctrl+L shows the log as the file holds it, read-only, on light green; Erase asks first
    // and then says the log is empty; Close stores the viewer's place and size.
    void TheLogViewerShowsTheLogAndErasesItAfterAsking()
    {
        QVERIFY(Start());
        QWidget* viewer = OpenWith(Qt::Key_L, "viewlog");
        QVERIFY(viewer != nullptr);
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Tessaril Log"));
        auto* text = viewer->findChild<QPlainTextEdit*>();
        QVERIFY(text->isReadOnly());
        QCOMPARE(text->palette().color(QPalette::Base), QColor(192, 255, 192));
        const QString log = Q(ReadFileText(LogPath()).value_or("")).remove(u'\r');
        QVERIFY(log.contains(QStringLiteral("| OK Tessaril Startup")));
        QCOMPARE(text->toPlainText(), log);

        QPushButton* erase = ByText<QPushButton>(viewer, QStringLiteral("E&rase Log"));
        BoxAnswerer no([](QMessageBox& box) {
            QCOMPARE(box.text(), QStringLiteral("Are you sure you want to delete the log file ?"));
            QCOMPARE(box.windowTitle(), QStringLiteral("Delete Log File"));
            QCOMPARE(box.icon(), QMessageBox::Question);
            box.button(QMessageBox::No)->click();
        });
        QTest::mouseClick(erase, Qt::LeftButton);
        QVERIFY(no.Seen());
        QCOMPARE(text->toPlainText(), log);
        QVERIFY(std::filesystem::exists(LogPath()));

        BoxAnswerer yes([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
        QTest::mouseClick(erase, Qt::LeftButton);
        QVERIFY(yes.Seen());
        QCOMPARE(text->toPlainText(), QStringLiteral("Nothing saved in the log file"));
        QVERIFY(!std::filesystem::exists(LogPath()));

        // The smallest width holds; then the button that closes it.
        viewer->resize(100, viewer->height());
        auto& model = static_cast<LogViewer&>(*program_->App().FindWindow("viewlog"));
        QCOMPARE(model.geometry.width, 9000.0);
        QCOMPARE(viewer->width(), ClientOf(9000, 1500).width());
        QCOMPARE(text->geometry(), PxOf(model.text_geometry));
        QTest::mouseClick(ByText<QPushButton>(viewer, QStringLiteral("&Close")), Qt::LeftButton);
        QVERIFY(!viewer->isVisible());
        QCOMPARE(Q(program_->Read(keys::kWindowPosition, keys::window_position::kWLog)),
                 QStringLiteral("9000"));
        QCOMPARE(Q(program_->Read(keys::kWindowPosition, keys::window_position::kMLog)),
                 QStringLiteral("no"));
    }

    // A log too large for the viewer goes to the text editor; with none to be had, the box
    // says where the log is.
    void ALogTooLargeForTheViewerIsReported()
    {
        QVERIFY(Start());
        QVERIFY(ReplaceFileContents(LogPath(), std::string(65537, 'x')));
        BoxAnswerer told([this](QMessageBox& box) {
            QCOMPARE(box.text(),
                     Q("Could not launch Notepad. The log file is too large (> 64kB) to show in "
                       "the log viewer window.\nYou'll have to open the " +
                       LogPath() + " file yourself."));
            QCOMPARE(box.windowTitle(), QStringLiteral("Tessaril Log"));
            QCOMPARE(box.icon(), QMessageBox::Critical);
            box.button(QMessageBox::Ok)->click();
        });
        QCOMPARE(OpenWith(Qt::Key_L, "viewlog"), nullptr);
        QVERIFY(told.Seen());
    }

private:
    std::string Playlist() const { return (program_->Folder() / "morning.m3u").string(); }
    // A playlist that has gone, whose path is 43 characters long.
    static std::string Gone() { return "/srv/radio/playlists/archive/autumn-mix.pls"; }
    std::string LogPath() const { return (program_->Folder() / "tessaril.log").string(); }

    void TwoQuickLists(Store& store)
    {
        std::ofstream(Playlist()) << "#EXTM3U\n/music/a.mp3\n/music/b.mp3\n";
        store.WriteValue(LM, keys::kQuickLists, "lst1", Playlist());
        store.WriteValue(LM, keys::kQuickLists, "lst2", Gone());
        store.WriteValue(LM, keys::kQuickLists, keys::quicklists::kLstno, "2");
    }

    bool Start(const std::function<void(Store&)>& prepare = {})
    {
        if (!program_->Build(prepare) || program_->App().Start() != StartupResult::Started)
            return false;
        return program_->Window("main") != nullptr;
    }

    // The Jobs window's menu shortcut Ctrl+key pressed: the window it opens, visible.
    QWidget* OpenWith(Qt::Key key, const char* window)
    {
        QWidget* main = program_->Window("main");
        main->activateWindow();
        if (!QTest::qWaitForWindowActive(main))
            return nullptr;
        QTest::keyClick(main, key, Qt::ControlModifier);
        QWidget* opened = program_->Window(window);
        return opened != nullptr && opened->isVisible() ? opened : nullptr;
    }

    std::unique_ptr<GuiProgram> program_;
};

QTEST_MAIN(ToolWindowsTest)
#include "ToolWindowsTest.moc"
