// The generic binding of window states to widgets, with a window state of the test's own and
// a sink that records what the widgets route: every kind of control shown and routed, what a
// handler refused shown as it stands, names the window lacks, the dialog base and the
// notification icon's events.
#include "gui/Bindings.hxx"
#include "gui/DialogView.hxx"
#include "gui/Layout.hxx"
#include "gui/TrayView.hxx"
#include "gui/Twips.hxx"
#include "windowstate/TrayMenuState.hxx"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QtTest>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace tessaril;
using namespace tessaril::gui;

namespace
{

// A window state with one control for the kinds the tests bind, plus a second button that the
// dialog uses as Cancel. The base gets the name "test", which comes back as the second word of the
// recorded events. Text1 and List1 start without content, so the tests fill them themselves.
class TestWindow final : public WindowState
{
public:
    TestWindow() : WindowState("test")
    {
        // Registering happens in the constructor body because the members are constructed by then.
        // The string is the name that by-name binding looks up and that routed events carry, so
        // changing one here breaks the expected event lines below.
        Register("lblline", lblline);
        Register("Command1", Command1);
        Register("Check1", Check1);
        Register("Option1", Option1);
        Register("Text1", Text1);
        Register("List1", List1);
        Register("mnuitem", mnuitem);
        Register("Command3", Command3);
    }
    Label lblline{"Played : 00:00"};
    Button Command1{"&Browse"};
    CheckBox Check1{"Shuffle"};
    OptionButton Option1{"Daily"};
    EntryBox Text1;
    ListBox List1;
    MenuItem mnuitem{"&Edit job", "Ctrl+E"};
    Button Command3{"&Cancel"};
    // In twips: left, top, then the outer width and height, frame included. It is not registered
    // as a control; TestDialog hands it to Follow instead.
    WindowGeometry geometry{3000, 1500, 8955, 1935, false};
};

// Records each routed event as a line; on_event may act as a handler would.
class RecordingSink final : public EventSink
{
public:
    void Click(std::string_view window, std::string_view control) override
    {
        Record("click " + std::string(window) + " " + std::string(control));
    }
    void Select(std::string_view window, std::string_view control,
                const std::vector<int>& lines) override
    {
        // The line numbers are appended after the names, so lines {1, 2} of List1 give "select
        // test List1 1 2", and an empty selection ends after the control's name.
        std::string text = "select " + std::string(window) + " " + std::string(control);
        for (int line : lines)
            text += " " + std::to_string(line);
        Record(text);
    }
    void DoubleClick(std::string_view window, std::string_view control, int line) override
    {
        Record("dblclick " + std::string(window) + " " + std::string(control) + " " +
               std::to_string(line));
    }
    void Type(std::string_view window, std::string_view control, std::string_view text) override
    {
        // The typed text comes last and unaltered, so a handler can get it back by cutting off the
        // fixed prefix, even if it contains spaces.
        Record("type " + std::string(window) + " " + std::string(control) + " " +
               std::string(text));
    }
    // Leaves no line in events, so a test cannot see a pick through this sink.
    void Pick(std::string_view, std::string_view, std::string_view) override {}
    void Place(std::string_view window, double left, double top, double width,
               double height) override
    {
        // A stream prints whole doubles without decimals (8955), where std::to_string would give
        // 8955.000000. Expected place lines have to be built through a stream too, or they would
        // not compare equal.
        std::ostringstream text;
        text << "place " << window << " " << left << " " << top << " " << width << " " << height;
        Record(text.str());
    }

    std::vector<std::string> events;
    // Called with the complete recorded line, not just the control's name. While it is empty, the
    // sink behaves like a handler that ignores the event and leaves the state alone.
    std::function<void(const std::string&)> on_event;

private:
    void Record(std::string event)
    {
        // Stored before the handler runs, so the event is on record whatever the handler then does
        // to the window state.
        events.push_back(event);
        if (on_event)
            on_event(event);
    }
};

QStringList Items(QListWidget& list)
{
    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items << list.item(i)->text();
    return items;
}

// A dialog of the test's own on the dialog base: a button, an entry box, Cancel.
class TestDialog final : public DialogView
{
public:
    // Binds its buttons by state member rather than by name, through the bindings the dialog base
    // provides. Positions and sizes are in twips, like the 8955 by 1935 given for the dialog.
    TestDialog(TestWindow& state, EventSink& sink)
        : DialogView(state, sink, "Edit Jingle File", DialogFrame::Tool, 8955, 1935)
    {
        browse = AddButton(Client(), {7680, 120, 1095, 345});
        Bindings().Button(state.Command1, browse);
        cancel = AddButton(Client(), {7680, 960, 1095, 345});
        Bindings().Button(state.Command3, cancel);
        // Ties Esc to this button: pressing the key is then routed as "click test Command3", just
        // as a click on it would be.
        SetCancelButton(cancel);
        Follow(state.geometry);
    }
    QPushButton* browse;
    QPushButton* cancel;
};

} // namespace

// Qt Test runs the private slots as tests, with init before and cleanup after each one, so no
// state, event or widget carries over. A test either changes state_, calls Refresh and looks at
// the widget, or works the widget and looks at what sink_ recorded.
class BindingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The state and the sink have to exist before the bindings, which are built on both.
        state_ = std::make_unique<TestWindow>();
        sink_ = std::make_unique<RecordingSink>();
        parent_ = std::make_unique<QWidget>();
        bindings_ = std::make_unique<WindowBindings>(*state_, *sink_);
    }
    void cleanup()
    {
        // Bindings go before the widgets they were given; parent_ then deletes its child widgets.
        // The bindings must also be gone before the next init, which replaces the state and the
        // sink they were built on.
        bindings_.reset();
        parent_.reset();
    }

    void ALabelShowsTextColourAndVisibilityAsPlainText()
    {
        auto* label = new QLabel(parent_.get());
        bindings_->Label("lblline", label);
        bindings_->Refresh();
        QCOMPARE(label->text(), QStringLiteral("Played : 00:00"));
        // By default QLabel guesses the format and would render the marked-up string below as bold
        // text. text() returns the string as set in either case, so comparing text alone would not
        // reveal that.
        QCOMPARE(label->textFormat(), Qt::PlainText);

        state_->lblline.SetText("<b>Simon & Garfunkel</b>");
        state_->lblline.SetColour(kDarkRed);
        state_->lblline.SetVisible(false);
        bindings_->Refresh();
        QCOMPARE(label->text(), QStringLiteral("<b>Simon & Garfunkel</b>"));
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(192, 0, 0));
        QVERIFY(label->isHidden());
    }

    void AButtonShowsItsStateAndRoutesItsClick()
    {
        auto* button = new QPushButton(parent_.get());
        bindings_->Button("Command1", button);
        bindings_->Refresh();
        QCOMPARE(button->text(), QStringLiteral("&Browse"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(sink_->events, (std::vector<std::string>{"click test Command1"}));

        state_->Command1.SetEnabled(false);
        bindings_->Refresh();
        QVERIFY(!button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        // Still the one event from the first click: a disabled button routes nothing.
        QCOMPARE(sink_->events.size(), std::size_t(1));
    }

    // The widget ticks itself when clicked; what stands afterwards is what the handler left.
    void ABoxShowsTheTickTheHandlerLeft()
    {
        auto* box = new QCheckBox(parent_.get());
        auto* option = new QRadioButton(parent_.get());
        bindings_->Toggle("Check1", box);
        bindings_->Toggle("Option1", option);
        bindings_->Refresh();
        QCOMPARE(box->text(), QStringLiteral("Shuffle"));
        QCOMPARE(option->text(), QStringLiteral("Daily"));
        // Qt makes radio buttons with the same parent exclude one another and will not untick the
        // checked one. With that on, the widget could override the tick the state asks for.
        QVERIFY(!option->autoExclusive());

        // A handler that takes the click.
        sink_->on_event = [this](const std::string&) {
            // Stands in for a handler that accepts: the state goes from unticked to ticked,
            // matching what the widget did to itself.
            state_->Check1.SetChecked(!state_->Check1.Checked());
        };
        QTest::mouseClick(box, Qt::LeftButton);
        bindings_->Refresh();
        QVERIFY(box->isChecked());
        QVERIFY(state_->Check1.Checked());

        // One that refuses it.
        sink_->on_event = {};
        // The state stays ticked while the widget unticks itself. Refresh therefore has to put the
        // tick back although the state has not changed since the last Refresh; passing on only
        // changed values would leave the box wrong.
        QTest::mouseClick(box, Qt::LeftButton);
        bindings_->Refresh();
        QVERIFY(box->isChecked());
        QCOMPARE(sink_->events,
                 (std::vector<std::string>{"click test Check1", "click test Check1"}));

        state_->Option1.SetChecked(true);
        bindings_->Refresh();
        QVERIFY(option->isChecked());
    }

    void AnEntryBoxRoutesWhatIsTypedAndShowsWhatTheHandlerMadeOfIt()
    {
        auto* edit = new QLineEdit(parent_.get());
        bindings_->Entry("Text1", edit);
        bindings_->Refresh();
        sink_->on_event = [this](const std::string& event) {
            // Cuts off the 16 characters of "type test Text1 ", so "type test Text1 12" stores
            // "12".
            state_->Text1.SetText(event.substr(std::string("type test Text1 ").size()));
        };
        parent_->show();
        edit->setFocus();
        QTest::keyClicks(edit, "12");
        bindings_->Refresh();
        // What is routed is the whole content after each key, not the key alone: "1", then "12".
        QCOMPARE(sink_->events,
                 (std::vector<std::string>{"type test Text1 1", "type test Text1 12"}));
        QCOMPARE(edit->text(), QStringLiteral("12"));
        // The cursor must stand behind the last character after a Refresh, or the next key typed
        // would land in the wrong place.
        QCOMPARE(edit->cursorPosition(), 2);

        // A refused entry: the handler empties it and turns it red.
        state_->Text1.SetText("");
        state_->Text1.SetBackColour({255, 0, 0});
        bindings_->Refresh();
        QCOMPARE(edit->text(), QString());
        QCOMPARE(edit->palette().color(QPalette::Base), QColor(255, 0, 0));
    }

    void AListShowsLinesAndSelectionAndRoutesTheUsersChoice()
    {
        auto* list = new QListWidget(parent_.get());
        // Gives the three lines room in the viewport, since the clicks below aim at the centres of
        // their rectangles.
        list->resize(300, 200);
        bindings_->List("List1", list);
        state_->List1.SetLines({"1 Morning show", "2 Music", "3 Noon news"});
        state_->List1.SetSelected(1, true);
        state_->List1.SetCurrent(1);
        bindings_->Refresh();
        QCOMPARE(Items(*list), QStringList({"1 Morning show", "2 Music", "3 Noon news"}));
        QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(list->item(1)->isSelected());
        QCOMPARE(list->currentRow(), 1);
        // Filling and selecting from the state must not be routed as a choice, or a handler would
        // answer something the user did not do.
        QVERIFY(sink_->events.empty());

        parent_->show();
        // Ctrl+click on the third line: both selected, the one clicked last.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->visualItemRect(list->item(2)).center());
        QCOMPARE(sink_->events.back(), std::string("select test List1 1 2"));
        // Ctrl+click on the second again: only the third left, and it is not current.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->visualItemRect(list->item(1)).center());
        QCOMPARE(sink_->events.back(), std::string("select test List1 2"));

        // A double click comes after the first click of the two.
        const QPoint first = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, first);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, first);
        // Only the last event is compared, as the clicks leading up to the double click may route
        // selections of their own.
        QCOMPARE(sink_->events.back(), std::string("dblclick test List1 0"));

        state_->List1.SetLines({"1 Music"});
        bindings_->Refresh();
        QCOMPARE(Items(*list), QStringList({"1 Music"}));
        QVERIFY(list->selectedItems().isEmpty());
    }

    void AMenuItemShowsCaptionShortcutAndStateAndRoutesItsChoice()
    {
        QAction action;
        bindings_->Menu("mnuitem", &action);
        bindings_->Refresh();
        QCOMPARE(action.text(), QStringLiteral("&Edit job"));
        QCOMPARE(action.shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));

        state_->mnuitem.SetShortcut("Del");
        state_->mnuitem.SetChecked(true);
        state_->mnuitem.SetEnabled(false);
        bindings_->Refresh();
        QCOMPARE(action.shortcut(), QKeySequence(Qt::Key_Delete));
        // Qt lets only a checkable action be checked, so this also shows that the binding made it
        // checkable.
        QVERIFY(action.isChecked());
        QVERIFY(!action.isEnabled());

        // Enabled again first, because Qt ignores trigger() on a disabled action.
        state_->mnuitem.SetEnabled(true);
        bindings_->Refresh();
        action.trigger();
        QCOMPARE(sink_->events, (std::vector<std::string>{"click test mnuitem"}));
    }

    void AControlTheWindowLacksLeavesItsWidgetDisabled()
    {
        auto* button = new QPushButton(parent_.get());
        QAction action;
        bindings_->Button("Command99", button);
        bindings_->Menu("mnunothing", &action);
        // A name of another kind of control is no better.
        auto* box = new QCheckBox(parent_.get());
        // Command1 is registered, but as a Button. The kind has to match as well as the name, so
        // the box is treated like one with an unknown name.
        bindings_->Toggle("Command1", box);
        bindings_->Refresh();
        QVERIFY(!button->isEnabled());
        QVERIFY(!action.isEnabled());
        QVERIFY(!box->isEnabled());
    }

    void ControlsAreFoundByTheirMembersUnderTheirRegisteredNames()
    {
        auto* button = new QPushButton(parent_.get());
        bindings_->Button(state_->Command1, button);
        state_->Command1.SetText("Jobs : OFF");
        bindings_->Refresh();
        QTest::mouseClick(button, Qt::LeftButton);
        // The event carries the registered name, whatever the caption has been changed to.
        QCOMPARE(sink_->events, (std::vector<std::string>{"click test Command1"}));
        QCOMPARE(bindings_->NameOf(state_->mnuitem), std::string("mnuitem"));
        // A control of a known kind that was not registered with this window: it is the object
        // itself that is looked up, and the answer is an empty name rather than a failure.
        Label stranger;
        QCOMPARE(bindings_->NameOf(stranger), std::string());
    }

    // The dialog base: modal while open, yet showing returns at once; Esc is the Cancel
    // button, the close box the model's, and the place follows the model.
    void ADialogIsModalWithoutBlockingAndTheModelDecidesItsClosing()
    {
        TestDialog dialog(*state_, *sink_);
        dialog.Show();
        QWidget* window = dialog.Window();
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowModality(), Qt::ApplicationModal);
        QCOMPARE(window->pos(), QPoint(Px(3000), Px(1500)));
        // The state holds the outer size, while size() leaves out the frame, so the frame is taken
        // off in twips before converting to pixels.
        QCOMPARE(window->size(), PxSize(8955 - kDialogFrame.width, 1935 - kDialogFrame.height));

        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(sink_->events, (std::vector<std::string>{"click test Command3"}));
        QVERIFY(window->isVisible());

        // close() returns false when the window turns the request down. The request is routed as a
        // click on "close", a name TestWindow does not register, and the window stays open until
        // the program hides it.
        QVERIFY(!window->close());
        QCOMPARE(sink_->events.back(), std::string("click test close"));
        QVERIFY(window->isVisible());

        // Moved by the user: the place is routed, in twips, with the size it has.
        window->move(Px(3000) + 20, Px(1500) + 10);
        std::ostringstream moved;
        // The position is converted back from whole pixels, the unit the window really moved in.
        // The size is the outer one from the state, not the smaller client size.
        moved << "place test " << TwipsOfPx(Px(3000) + 20) << " " << TwipsOfPx(Px(1500) + 10)
              << " 8955 1935";
        QCOMPARE(sink_->events.back(), moved.str());
        dialog.Hide();
        QVERIFY(!window->isVisible());
    }

    void TheNotificationIconRoutesItsClicksAndShowsItsMenuWhenAsked()
    {
        // Has a window name of its own, "tray", so its events differ from those of state_. Only
        // the first caption is set here; the other two expected below are the state's defaults.
        TrayMenuState tray;
        tray.mnurest.SetText("&Restore Job Window");
        TrayView view(tray, *sink_);
        view.Refresh();
        QStringList captions;
        for (QAction* action : view.Menu()->actions())
            captions << action->text();
        QCOMPARE(captions, QStringList({"&Restore Job Window", "&Disable Scheduler", "E&xit"}));

        // The signals are emitted by hand, so no click on a real icon is needed. Three go in and
        // two events come out: a single click routes nothing, and the other two arrive through
        // Click with "dblclick" and "rclick" as control names.
        Q_EMIT view.Icon()->activated(QSystemTrayIcon::Trigger);
        Q_EMIT view.Icon()->activated(QSystemTrayIcon::DoubleClick);
        Q_EMIT view.Icon()->activated(QSystemTrayIcon::Context);
        QCOMPARE(sink_->events,
                 (std::vector<std::string>{"click tray dblclick", "click tray rclick"}));
        // The icon's own menu does not come up by itself.
        QVERIFY(!view.Menu()->isVisible());
        // Returns with the menu still open, which lets the test go on to choose from it.
        view.PopUp();
        QVERIFY(view.Menu()->isVisible());
        // The last action is "E&xit", routed under its control name mnuext.
        view.Menu()->actions().back()->trigger();
        QCOMPARE(sink_->events.back(), std::string("click tray mnuext"));
        view.Hide();
    }

private:
    // Declared so that destruction, which runs in reverse, takes the bindings first, then the
    // widgets, then the sink and the state: the order cleanup also keeps.
    std::unique_ptr<TestWindow> state_;
    std::unique_ptr<RecordingSink> sink_;
    std::unique_ptr<QWidget> parent_;
    std::unique_ptr<WindowBindings> bindings_;
};

// Supplies main with an application object, which widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(BindingsTest)
#include "BindingsTest.moc"
