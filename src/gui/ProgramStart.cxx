#include "gui/ProgramStart.hxx"

#include "app/SecondStart.hxx"
#include "gui/InstanceMeeting.hxx"
#include "gui/ProgramIcon.hxx"
#include "gui/Twips.hxx"

#include <QApplication>
#include <QString>

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

namespace tessaril::gui
{

const CommandLineText kProgramCommandLine{
    "tessaril2", "usage: tessaril2 [--help | --version] [Qt's options, such as -platform NAME]\n",
    R"(
Starts Tessaril, the radio-automation scheduler, with its windows: it opens the settings
store ($XDG_CONFIG_HOME/tessaril/store.db), finds or starts its own MPD, shows its startup
window and then the window used last, or only its icon in the notification area. It runs
until it is quit from a menu, a main window is closed or it gets SIGTERM or SIGINT (which
end it as closing the Jobs window does); the player goes on playing.

A second start for the same store brings the running program's window to the front and ends.
Without a display, run the headless program tessaril instead.
)"};

namespace
{

// How long a second start waits for the running program's answer.
constexpr int kSecondStartBoundMs = 5000;

// The options QGuiApplication and QApplication take from every program's command line, and
// whether the next argument is their value. Qt reads them with one dash or two, and those with
// a value also as NAME=VALUE.
struct QtOption {
    std::string_view name;
    bool value;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"session", true},
    {"display", true},         {"geometry", true},
    {"style", true},           {"stylesheet", true},
    {"qmljsdebugger", true},   {"reverse", false},
    {"widgetcount", false},    {"nograb", false},
    {"dograb", false},         {"sync", false},
};

// How many arguments a Qt option at argument takes up (1 or 2), or 0 when it is none.
int QtOptionLength(std::string_view argument, bool has_next)
{
    if (argument.size() < 2 || argument[0] != '-')
        return 0;
    std::string_view name = argument.substr(argument[1] == '-' ? 2 : 1);
    const std::size_t equals = name.find('=');
    const bool inline_value = equals != std::string_view::npos;
    if (inline_value)
        name = name.substr(0, equals);
    for (const QtOption& option : kQtOptions) {
        if (name != option.name)
            continue;
        if (!option.value)
            return inline_value ? 0 : 1;
        if (inline_value)
            return 1;
        return has_next ? 2 : 0;
    }
    return 0;
}

// Whether Qt said it could not reach the display, before it gave up.
bool g_display_unreachable = false;

// Until the display is open, Qt's complaints about it are kept back, and its fatal one (no
// display could be opened) becomes one line that says what to do instead.
void EarlyMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (message.contains(QStringLiteral("could not connect to display")))
        g_display_unreachable = true;
    if (type != QtFatalMsg)
        return;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool none =
        (display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0');
    std::string why;
    if (none)
        why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    else if (g_display_unreachable)
        why = std::string("the display ") + (display != nullptr && *display ? display : wayland) +
              " cannot be reached";
    else
        why = message.section(u'.', 0, 0).toStdString();
    std::cerr << "tessaril2: no display can be opened (" << why
              << "); on a machine without one, run the headless program tessaril instead"
              << std::endl;
    std::_Exit(1);
}

} // namespace

std::optional<int> ReadCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (const auto status = StandardOption(argument, kProgramCommandLine, out))
            return status;
        const int length = QtOptionLength(argument, i + 1 < argc);
        if (length == 0)
            return RefuseArgument(argument, kProgramCommandLine, err);
        i += length - 1;
    }
    return std::nullopt;
}

std::unique_ptr<QApplication> OpenDisplay(int& argc, char** argv)
{
    qInstallMessageHandler(EarlyMessages);
    auto qt = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(nullptr);
    QApplication::setApplicationName(QStringLiteral("Tessaril"));
    QApplication::setApplicationVersion(
        QString::fromUtf8(kVersion.data(), static_cast<qsizetype>(kVersion.size())));
    QApplication::setWindowIcon(ProgramIcon());
    // The windows hide into the notification area, and a box may be the only window left
    // open: only the program's own quit and close end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // The boxes shown before the windows exist too.
    UseBaseFontOutsideTheWindows();
    return qt;
}

void ProgramBox(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, QStringLiteral("Tessaril"), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

int EndSecondStart(const QString& meeting_point, const std::string& store)
{
    const QString already =
        QString::fromUtf8(kAlreadyRunning.data(), static_cast<qsizetype>(kAlreadyRunning.size()));
    if (AskToShow(meeting_point, kSecondStartBoundMs)) {
        std::cout << "tessaril2: " << already.toStdString()
                  << " Its window has been brought to the front." << std::endl;
        return 0;
    }
    std::cerr << "tessaril2: " << already.toStdString() << " It runs for the store " << store
              << " and cannot be asked to show its window." << std::endl;
    ProgramBox(QMessageBox::Information, already);
    return 1;
}

} // namespace tessaril::gui
