/*
 * Chooses how the log is displayed and runs the viewer window. ShowLog measures the file and
 * either goes on to Open or hands the path to the system's text editor. Open places the window
 * from the store and reads the file once; Erase and Close, reached through Click, delete the file
 * and store the placement that the next Open reads back. The path is asked for through log_path_
 * at each use and not kept. The places of the text box and buttons are derived from geometry, so
 * Resize has to run after geometry changes.
 */
#include "windows/LogViewer.hxx"

#include "base/TextFile.hxx"
#include "platform/FileSystem.hxx"
#include "store/RootKeys.hxx"

#include <filesystem>
#include <system_error>
#include <utility>

namespace tessaril
{

namespace
{

constexpr Rgb kLightGreen{192, 255, 192};

// What the window leaves to its borders and the row of buttons, and the gap above the buttons.
// The text box stands a little in from the left edge, so that its right edge lines up with the
// buttons' (whose row ends 50 twips past its width).
constexpr double kTextLeft = 45;
constexpr double kTextWidthLess = 225;
constexpr double kTextHeightLess = 930;
constexpr double kButtonGap = 125;

// The log's text as the text box shows it: its lines end with "\n".
std::string ShownText(std::string text)
{
    // Only a "\r" directly before a "\n" is dropped, so "a\r\nb" becomes "a\nb" while a "\r"
    // standing alone is kept. The result is never longer than the input, so the one reservation is
    // enough.
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        shown += text[i];
    }
    return shown;
}

} // namespace

LogViewer::LogViewer(Store& store, Dialogs& dialogs, System& system, MainWindows& windows,
                     PlayerNames names, std::function<std::string()> log_path,
                     std::function<std::string()> player_folder)
    : ResizableWindow("viewlog"), store_(store), dialogs_(dialogs), system_(system),
      windows_(windows), names_(names), log_path_(std::move(log_path)),
      player_folder_(std::move(player_folder))
{
    // Resize comes last because it derives the text box and button places from the design size set
    // here; they are thus filled in before the first Open.
    Text1.SetReadOnly(true);
    Text1.SetBackColour(kLightGreen);
    geometry.width = kDesignWidth;
    geometry.height = kDesignHeight;
    Register("caption", caption);
    Register("Text1", Text1);
    Register("Command2", Command2);
    Register("Command1", Command1);
    Register("Command3", Command3);
    Resize();
}

void LogViewer::ShowLog()
{
    const std::string path = log_path_();
    std::error_code error;
    // The overload with an error code does not throw for a missing file but returns the largest
    // possible value. The tests for existence and error below keep that value from passing for a
    // huge log. A log of exactly 65536 bytes still goes to the viewer, one of 65537 to the text
    // editor.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!FileExists(path) || error || size <= kLargestShown) {
        Open();
        return;
    }
    if (system_.OpenInTextEditor(path))
        return;
    dialogs_.MessageBox("Could not launch " + std::string(names_.text_editor) +
                            ". The log file is too large (> 64kB) to show in the log viewer "
                            "window.\nYou'll have to open the " +
                            player_folder_() + "tessaril.log file yourself.",
                        "Tessaril Log", BoxIcon::Critical, BoxButtons::Ok);
}

void LogViewer::Open()
{
    // Open already: brought to the front, showing the log as it was when it opened.
    if (Shown()) {
        SetShown(true);
        return;
    }
    const WindowGeometry& jobs = windows_.jobs.geometry;
    // The design size has to be in place before top and left are worked out, since both centre the
    // window with it. With a Jobs window 8165 high at top 1000, the centred top is (8165 - 6165) /
    // 2 + 1000 = 2000. The stored width and height are read only afterwards, so they do not shift
    // this centre.
    geometry = WindowGeometry{0, 0, kDesignWidth, kDesignHeight, false, false};
    geometry.top = ReadStoredTwips(store_, keys::window_position::kTopLog,
                                   (jobs.height - geometry.height) / 2 + jobs.top);
    geometry.left = ReadStoredTwips(store_, keys::window_position::kLeftLog,
                                    (jobs.width - geometry.width) / 2 + jobs.left);
    geometry.width = ReadStoredTwips(store_, keys::window_position::kWLog, geometry.width);
    geometry.height = ReadStoredTwips(store_, keys::window_position::kHLog, geometry.height);
    geometry.maximized = ReadStoredMaximized(store_, keys::window_position::kMLog);
    if (geometry.width < kMinWidth)
        geometry.width = kMinWidth;
    Resize();

    // Emptied first, so that a file that exists but cannot be read leaves an empty box and not the
    // text of an earlier opening.
    Text1.SetText("");
    const std::string path = log_path_();
    if (!FileExists(path)) {
        Text1.SetText(kNothingSaved);
    } else if (auto text = ReadFileText(path)) {
        Text1.SetText(ShownText(std::move(*text)));
    }
    SetShown(true);
}

void LogViewer::Resize()
{
    // The smallest size is applied before anything is derived from geometry. At the design size
    // the text box becomes 9645 - 225 = 9420 wide and 6165 - 930 = 5235 high; at the smallest size
    // it is still 8775 by 570.
    KeepSmallestSize(kMinWidth, kMinHeight);
    text_geometry = WindowGeometry{};
    text_geometry.left = kTextLeft;
    text_geometry.width = geometry.width - kTextWidthLess;
    text_geometry.height = geometry.height - kTextHeightLess;
    RightAlignButtons(button_geometry, text_geometry.width,
                      text_geometry.top + text_geometry.height + kButtonGap, kButtonWidth,
                      kButtonHeight);
}

bool LogViewer::Click(Control& control)
{
    if (&control == &Command2)
        Erase();
    else if (&control == &Command1)
        Close();
    else
        return false;
    return true;
}

void LogViewer::Erase()
{
    if (dialogs_.MessageBox("Are you sure you want to delete the log file ?", "Delete Log File",
                            BoxIcon::Question, BoxButtons::YesNo) != BoxAnswer::Yes)
        return;
    // With an error code the removal does not throw, and a log that is already gone counts as no
    // error.
    std::error_code ignored;
    std::filesystem::remove(log_path_(), ignored);
    Text1.SetText(kNothingSaved);
}

bool LogViewer::Close()
{
    // These are the five values Open reads, so a key changed here has to change there too.
    StorePlacement(store_,
                   {keys::window_position::kTopLog, keys::window_position::kLeftLog,
                    keys::window_position::kWLog, keys::window_position::kHLog,
                    keys::window_position::kMLog},
                   geometry, windows_.jobs.geometry, {"9765", "6600"}, false);
    SetShown(false);
    return true;
}

} // namespace tessaril
