// The windows worked from the keyboard, with the real widgets offscreen: every
// opening of a dialog puts the focus where the user types first, so that what
// is typed lands there; digits typed into the pickers replace the field they
// are in and a value out of range is not taken, what the picker shows being
// what its window holds; Enter in the Jobs window's list opens the selected job
// and Delete in a list is its window's delete command, question included.
#include "GuiHarness.hxx"
#include "Widgets.hxx"

#include "store/JobKeys.hxx"
#include "store/QuickListKeys.hxx"
#include "store/RotationKeys.hxx"
#include "windows/JobEditor.hxx"
#include "windows/ScheduleDialog.hxx"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>
#include <QtTest>

#include <functional>
#include <memory>
#include <string>

using namespace tessaril;
using tessaril::testing::BoxAnswerer;
using tessaril::testing::ByText;
using tessaril::testing::ClickLine;
using tessaril::testing::GuiProgram;
using tessaril::testing::Items;
using tessaril::testing::WaitUntil;

namespace
{

constexpr Root LM = Root::LocalMachine;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Keys as a person types them: to whichever widget has the focus.
void TypeAtFocus(const QString& text)
{
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus != nullptr);
    QTest::keyClicks(focus, text);
    QCoreApplication::processEvents();
}

void KeyAtFocus(Qt::Key key)
{
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus != nullptr);
    QTest::keyClick(focus, key);
    QCoreApplication::processEvents();
}

// A click on a picker's part as a person clicks into it: on its first
// character.
void ClickPart(QDateTimeEdit* picker, int part)
{
    auto* edit = picker->findChild<QLineEdit*>();
    QVERIFY(edit != nullptr);
    const QString text = edit->text();
    int at = 0;
    for (int i = 0; i < part; ++i)
        at = static_cast<int>(text.indexOf(u' ' == text.at(2) ? u' ' : u':', at)) + 1;
    const QFontMetrics metrics = edit->fontMetrics();
    const int x =
        4 + metrics.horizontalAdvance(text.left(at)) + metrics.horizontalAdvance(text.at(at)) / 2;
    picker->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x, edit->height() / 2));
    QCoreApplication::processEvents();
}

void Jobs(Store& store)
{
    tessaril::testing::ThreeJobs(store);
    store.WriteValue(LM, keys::kJingles, keys::rotation::kJngno, "2");
    store.WriteValue(LM, keys::kJingles, "jng1", "/music/id1.mp3");
    store.WriteValue(LM, keys::kJingles, "jng2", "/music/id2.mp3");
    store.WriteValue(LM, keys::kHVRSongs, keys::rotation::kSongno, "2");
    store.WriteValue(LM, keys::kHVRSongs, "song1", "/music/hit1.mp3");
    store.WriteValue(LM, keys::kHVRSongs, "song2", "/music/hit2.mp3");
    store.WriteValue(LM, keys::kQuickLists, "lst1", "/lists/morning.m3u");
    store.WriteValue(LM, keys::kQuickLists, "lst2", "/lists/evening.m3u");
    store.WriteValue(LM, keys::kQuickLists, keys::quicklists::kLstno, "2");
}

} // namespace

class KeyboardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        program_ = std::make_unique<GuiProgram>();
        QVERIFY(program_->Build(Jobs));
        QCOMPARE(program_->App().Start(), StartupResult::Started);
        main_ = program_->Window("main");
        QVERIFY(main_ != nullptr && main_->isVisible());
        main_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main_));
    }
    void cleanup() { program_.reset(); }

    // A new job's name typed at once, at the second opening as at the first: the
    // Save button clicked the first time took the focus, and a blank typed there
    // would have pressed it.
    void EveryOpeningOfTheEditorTypesIntoTheName()
    {
        for (int opening = 1; opening <= 3; ++opening) {
            QWidget* editor = OpenNewJob();
            QVERIFY(editor != nullptr);
            auto* name = editor->findChild<QLineEdit*>(QStringLiteral("txtjobname"));
            QVERIFY(WaitUntil([&] { return QApplication::focusWidget() == name; }));
            TypeAtFocus(QStringLiteral("Drive time %1").arg(opening));
            QCOMPARE(name->text(), QStringLiteral("Drive time %1").arg(opening));
            QVERIFY(QApplication::activeModalWidget() == editor);

            // Save refused (no task), its box answered: the focus is on Save now.
            BoxAnswerer refused([](QMessageBox& box) {
                QCOMPARE(box.windowTitle(), QStringLiteral("Input error"));
                box.button(QMessageBox::Ok)->click();
            });
            QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("cmdsave")),
                              Qt::LeftButton);
            QVERIFY(refused.Seen());
            QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("cmdcancel")),
                              Qt::LeftButton);
            QVERIFY(Closed(editor));
        }
        QCOMPARE(Q(program_->Read(keys::kJobs, keys::jobs::kJobno)), QStringLiteral("3"));
    }

    // Each dialog and tool window, opened, left with the focus on a button,
    // closed and opened again: the focus is in its first field (an entry the user
    // can type into, a picker, a box, the list), every time.
    void EveryOpeningFocusesTheFirstField_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("field");
        QTest::newRow("schedule dialog, fixed date") << "datetime"
                                                     << "date1";
        QTest::newRow("schedule dialog, looping") << "datetime-loop"
                                                  << "time1";
        QTest::newRow("configuration") << "tessarilcfg"
                                       << "logsongs";
        QTest::newRow("edit-file window: the new path") << "editjnghvr"
                                                        << "Text2";
        QTest::newRow("QuickLists") << "qlist"
                                    << "List1";
    }
    void EveryOpeningFocusesTheFirstField()
    {
        QFETCH(QString, window);
        QFETCH(QString, field);
        for (int opening = 1; opening <= 2; ++opening) {
            QWidget* shown = Open(window);
            QVERIFY2(shown != nullptr, qPrintable(window));
            QWidget* first = shown->findChild<QWidget*>(field);
            QVERIFY(first != nullptr);
            QVERIFY2(WaitUntil([&] { return QApplication::focusWidget() == first; }),
                     qPrintable(QStringLiteral("opening %1: the focus is on %2")
                                    .arg(opening)
                                    .arg(QApplication::focusWidget() != nullptr
                                             ? QApplication::focusWidget()->objectName()
                                             : QStringLiteral("nothing"))));
            // The user goes to a button, and closes the window.
            const auto buttons = shown->findChildren<QPushButton*>();
            QVERIFY(!buttons.isEmpty());
            buttons.back()->setFocus(Qt::MouseFocusReason);
            QCOMPARE(QApplication::focusWidget(), buttons.back());
            QVERIFY(!shown->close() || !shown->isVisible());
            QVERIFY(Closed(shown));
        }
    }

    // What is typed lands in the edit-file window's new path, at every opening.
    void TheEditFileWindowTakesTheNewPathAtOnce()
    {
        for (int opening = 1; opening <= 2; ++opening) {
            QWidget* edit = Open(QStringLiteral("editjnghvr"));
            QVERIFY(edit != nullptr);
            auto* new_path = edit->findChild<QLineEdit*>(QStringLiteral("Text2"));
            QVERIFY(WaitUntil([&] { return QApplication::focusWidget() == new_path; }));
            TypeAtFocus(QStringLiteral("/music/new%1.mp3").arg(opening));
            QCOMPARE(new_path->text(), QStringLiteral("/music/new%1.mp3").arg(opening));
            QTest::mouseClick(ByText<QPushButton>(edit, QStringLiteral("&Cancel")), Qt::LeftButton);
            QVERIFY(Closed(edit));
        }
    }

    // Digits typed into the time picker, its hours clicked first (or the focus
    // brought by Tab): each field takes two digits and then the next field is
    // typed; a separator moves on, unless the field before it has just been
    // filled; a digit that would make the field out of range is not taken. What
    // the picker shows is the dialog's time, key by key.
    void DigitsTypedIntoTheTimePicker_data()
    {
        QTest::addColumn<QTime>("before");
        QTest::addColumn<int>("part");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QTime>("stored");
        QTest::newRow("a time with its separators")
            << QTime(14, 1, 0) << 0 << "13:49:00" << QTime(13, 49, 0);
        QTest::newRow("the same, the focus by Tab")
            << QTime(14, 1, 0) << -1 << "13:49:00" << QTime(13, 49, 0);
        QTest::newRow("digits only") << QTime(14, 1, 0) << 0 << "033333" << QTime(3, 33, 33);
        QTest::newRow("one digit a field, then a separator")
            << QTime(14, 1, 0) << 0 << "7:5:9" << QTime(7, 5, 9);
        QTest::newRow("hours and minutes out of range")
            << QTime(14, 9, 9) << 0 << "25:99:00" << QTime(2, 9, 0);
        QTest::newRow("an out-of-range digit, then a good one")
            << QTime(10, 20, 30) << 0 << "253" << QTime(23, 20, 30);
        QTest::newRow("sixty minutes") << QTime(10, 20, 30) << 0 << "2360" << QTime(23, 6, 30);
        QTest::newRow("the minutes alone") << QTime(10, 20, 30) << 1 << "45" << QTime(10, 45, 30);
        QTest::newRow("the seconds, typed twice")
            << QTime(10, 20, 30) << 2 << "1259" << QTime(10, 20, 59);
        QTest::newRow("letters and blanks take nothing")
            << QTime(10, 20, 30) << 0 << "ab" << QTime(10, 20, 30);
    }
    void DigitsTypedIntoTheTimePicker()
    {
        QFETCH(QTime, before);
        QFETCH(int, part);
        QFETCH(QString, typed);
        QFETCH(QTime, stored);
        QWidget* schedule = Open(QStringLiteral("datetime"));
        QVERIFY(schedule != nullptr);
        auto& dialog = static_cast<ScheduleDialog&>(*program_->App().FindWindow("datetime"));
        auto* time = schedule->findChild<QTimeEdit*>();
        time->setTime(before);
        QCOMPARE(FormatTime(dialog.time1.Value()), before.toString("HH:mm:ss").toStdString());
        if (part < 0) {
            // From the date picker's year, its last part, as the keyboard goes.
            ClickPart(schedule->findChild<QDateEdit*>(), 2);
            KeyAtFocus(Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), time);
        } else {
            ClickPart(time, part);
        }
        for (const QChar key : typed) {
            TypeAtFocus(QString(key));
            QCOMPARE(time->text(), Q(FormatTime(dialog.time1.Value())));
        }
        QCOMPARE(time->time(), stored);
        QCOMPARE(FormatTime(dialog.time1.Value()), stored.toString("HH:mm:ss").toStdString());
    }

    // The date picker the same way: the day and the year take what is typed when
    // it makes a day the picker offers; the month keeps its own letters.
    void DigitsTypedIntoTheDatePicker_data()
    {
        const int year = QDate::currentDate().year() + 2;
        QTest::addColumn<QDate>("before");
        QTest::addColumn<int>("part");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("stored");
        QTest::newRow("a day") << QDate(year, 4, 15) << 0 << "28" << QDate(year, 4, 28);
        QTest::newRow("a day of one digit") << QDate(year, 4, 15) << 0 << "07" << QDate(year, 4, 7);
        QTest::newRow("the 31st of a month of 30 days")
            << QDate(year, 4, 15) << 0 << "31" << QDate(year, 4, 3);
        QTest::newRow("a year") << QDate(year, 4, 15) << 2 << QString::number(year + 3)
                                << QDate(year + 3, 4, 15);
        QTest::newRow("a year before the earliest day")
            << QDate(year, 4, 15) << 2 << "1999" << QDate(year, 4, 15);
        QTest::newRow("the day, then the year")
            << QDate(year, 4, 15) << 0 << "09  " + QString::number(year + 1)
            << QDate(year + 1, 4, 9);
    }
    void DigitsTypedIntoTheDatePicker()
    {
        QFETCH(QDate, before);
        QFETCH(int, part);
        QFETCH(QString, typed);
        QFETCH(QDate, stored);
        QWidget* schedule = Open(QStringLiteral("datetime"));
        QVERIFY(schedule != nullptr);
        auto& dialog = static_cast<ScheduleDialog&>(*program_->App().FindWindow("datetime"));
        auto* date = schedule->findChild<QDateEdit*>();
        date->setDate(before);
        ClickPart(date, part);
        for (const QChar key : typed) {
            TypeAtFocus(QString(key));
            QCOMPARE(date->text(), Q(FormatDate(dialog.date1.Value())));
        }
        QCOMPARE(date->date(), stored);
        QCOMPARE(dialog.date1.Value(), (Date{stored.year(), stored.month(), stored.day()}));
    }

    // Enter in the Jobs window's list opens the selected job as "Edit Job" does,
    // and says so when none is selected.
    void EnterInTheJobListOpensTheSelectedJob()
    {
        auto* list = main_->findChild<QListWidget*>();
        QVERIFY(WaitUntil([&] { return list->count() == 3; }));
        list->setFocus(Qt::OtherFocusReason);
        BoxAnswerer none([](QMessageBox& box) {
            QCOMPARE(box.text(), QStringLiteral("You must select a job first !"));
            QCOMPARE(box.windowTitle(), QStringLiteral("Edit Job"));
            box.button(QMessageBox::Ok)->click();
        });
        KeyAtFocus(Qt::Key_Return);
        QVERIFY(none.Seen());
        QVERIFY(ActivateMain());

        ClickLine(list, 1);
        QCOMPARE(QApplication::focusWidget(), list);
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            KeyAtFocus(key);
            QWidget* editor = program_->Window("jobedit");
            QVERIFY(editor != nullptr && editor->isVisible());
            QCOMPARE(editor->windowTitle(), QStringLiteral("Editing Job 2"));
            QCOMPARE(editor->findChild<QLineEdit*>(QStringLiteral("txtjobname"))->text(),
                     QStringLiteral("Noon news"));
            QTest::keyClick(editor, Qt::Key_Escape);
            QVERIFY(Closed(editor));
            list->setFocus(Qt::OtherFocusReason);
        }
    }

    // Delete in a list is its window's "Delete selected" command, with the same
    // question; the answer No keeps every line. In the interval box of a rotation
    // window it deletes a character, not the list's lines.
    void DeleteInAListAsksToDeleteTheSelectedLines_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("question");
        QTest::newRow("jobs") << "main"
                              << "Delete Job(s)"
                              << "Are you sure you want to delete job 2 ?";
        QTest::newRow("jingles") << "jingles"
                                 << "Delete Jingle(s)"
                                 << "Are you sure you want to delete jingle 2 ?";
        QTest::newRow("heavy rotation") << "hvr"
                                        << "Delete Song(s)"
                                        << "Are you sure you want to delete song 2 ?";
        QTest::newRow("QuickLists") << "qlist"
                                    << "Delete QuickList(s)"
                                    << "Are you sure you want to delete playlist 2 ?";
    }
    void DeleteInAListAsksToDeleteTheSelectedLines()
    {
        QFETCH(QString, window);
        QFETCH(QString, title);
        QFETCH(QString, question);
        QWidget* shown = Open(window);
        QVERIFY(shown != nullptr);
        auto* list = shown->findChild<QListWidget*>();
        QVERIFY(WaitUntil([&] { return list->count() >= 2; }));
        const QStringList lines = Items(*list);
        ClickLine(list, 1);
        QCOMPARE(QApplication::focusWidget(), list);
        BoxAnswerer no([&](QMessageBox& box) {
            QCOMPARE(box.windowTitle(), title);
            QCOMPARE(box.text(), question);
            QCOMPARE(box.icon(), QMessageBox::Question);
            box.button(QMessageBox::No)->click();
        });
        KeyAtFocus(Qt::Key_Delete);
        QVERIFY(no.Seen());
        QCOMPARE(Items(*list), lines);
        QVERIFY(Reactivate(shown));

        if (window == QStringLiteral("jingles") || window == QStringLiteral("hvr")) {
            auto* interval = shown->findChild<QLineEdit*>(QStringLiteral("Text1"));
            QVERIFY(interval != nullptr);
            interval->setFocus(Qt::OtherFocusReason);
            interval->setText(QStringLiteral("15"));
            interval->setCursorPosition(0);
            BoxAnswerer unasked([](QMessageBox& box) { box.button(QMessageBox::No)->click(); },
                                500);
            // A box would have come up, and been answered, within the key press.
            KeyAtFocus(Qt::Key_Delete);
            QVERIFY(!unasked.Seen());
            QCOMPARE(interval->text(), QStringLiteral("5"));
        }

        BoxAnswerer yes([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
        list->setFocus(Qt::OtherFocusReason);
        KeyAtFocus(Qt::Key_Delete);
        QVERIFY(yes.Seen());
        QVERIFY(WaitUntil([&] { return list->count() == lines.size() - 1; }));
    }

private:
    // The window active again after a box over it, as the desktop makes it.
    static bool Reactivate(QWidget* window)
    {
        window->activateWindow();
        return WaitUntil([window] { return QApplication::activeWindow() == window; }, 2000);
    }

    // The Jobs window active again, as the desktop makes it when a dialog over it
    // closes (the offscreen platform leaves the focus with the hidden dialog).
    bool ActivateMain()
    {
        main_->activateWindow();
        return WaitUntil([this] { return QApplication::activeWindow() == main_; }, 2000);
    }

    // The window hidden, and the window under it active again.
    bool Closed(QWidget* window)
    {
        if (!WaitUntil([&] { return !window->isVisible(); }))
            return false;
        QWidget* under =
            window->parentWidget() != nullptr ? window->parentWidget()->window() : main_;
        for (const char* name : {"main", "jingles", "hvr"})
            if (!under->isVisible())
                under = program_->Window(name);
        under->activateWindow();
        return WaitUntil([&] { return QApplication::activeWindow() == under; }, 2000);
    }

    QWidget* OpenNewJob()
    {
        if (!ActivateMain())
            return nullptr;
        QPushButton* button = ByText<QPushButton>(main_, QStringLiteral("New job"));
        if (button == nullptr)
            return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        return Active("jobedit");
    }

    // The window of that name, shown and active as a window the user has just
    // opened.
    QWidget* Active(const char* name)
    {
        QWidget* shown = program_->Window(name);
        if (shown == nullptr || !shown->isVisible())
            return nullptr;
        return WaitUntil([&] { return QApplication::activeWindow() == shown; }, 2000) ? shown
                                                                                      : nullptr;
    }

    // The window of that name opened as the user opens it.
    QWidget* Open(const QString& window)
    {
        const auto visible = [this](const char* name) { return Active(name); };
        const auto shortcut = [&](Qt::Key key, const char* name) -> QWidget* {
            if (!ActivateMain())
                return nullptr;
            QTest::keyClick(main_, key, Qt::ControlModifier);
            return visible(name);
        };
        const auto navigate = [&](const QString& button, const char* name) -> QWidget* {
            if (QWidget* shown = visible(name))
                return shown;
            QPushButton* navigation = ByText<QPushButton>(main_, button);
            if (navigation == nullptr)
                return nullptr;
            QTest::mouseClick(navigation, Qt::LeftButton);
            QWidget* shown = visible(name);
            if (shown != nullptr) {
                shown->activateWindow();
                if (!WaitUntil([&] { return QApplication::activeWindow() == shown; }, 2000))
                    return nullptr;
            }
            return shown;
        };
        if (window == QStringLiteral("main"))
            return ActivateMain() ? main_ : nullptr;
        if (window == QStringLiteral("jingles"))
            return navigate(QStringLiteral("Jingles"), "jingles");
        if (window == QStringLiteral("hvr"))
            return navigate(QStringLiteral("Heavy Rotation"), "hvr");
        if (window == QStringLiteral("tessarilcfg"))
            return shortcut(Qt::Key_P, "tessarilcfg");
        if (window == QStringLiteral("qlist"))
            return shortcut(Qt::Key_K, "qlist");
        if (window.startsWith(QStringLiteral("datetime"))) {
            QWidget* editor = visible("jobedit");
            if (editor == nullptr)
                editor = OpenNewJob();
            if (editor == nullptr)
                return nullptr;
            if (window.endsWith(QStringLiteral("loop"))) {
                auto& e = static_cast<JobEditor&>(*program_->App().FindWindow("jobedit"));
                e.labeldate.SetText("d");
            }
            QTest::mouseClick(ByText<QPushButton>(editor, QStringLiteral("C&hange date / time")),
                              Qt::LeftButton);
            return visible("datetime");
        }
        if (window == QStringLiteral("editjnghvr")) {
            QWidget* jingles = navigate(QStringLiteral("Jingles"), "jingles");
            if (jingles == nullptr)
                return nullptr;
            auto* list = jingles->findChild<QListWidget*>();
            const QPoint line = list->visualItemRect(list->item(1)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, line);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, line);
            return visible("editjnghvr");
        }
        return nullptr;
    }

    std::unique_ptr<GuiProgram> program_;
    QWidget* main_ = nullptr;
};

QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
