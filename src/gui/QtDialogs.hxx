// Message boxes and the file chooser of the windowed program: QMessageBox and QFileDialog, run
// modally over the owner window. Their nested loops keep the timers running, so the scheduler
// goes on while the user reads or chooses. GUI thread only.
#pragma once

#include "platform/Dialogs.hxx"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace tessaril
{

class QtDialogs final : public Dialogs
{
public:
    // owner_widget finds a window by its name ("main", "jingles", ...). A file dialog goes
    // over its owner when that is shown; a message box, which names no owner, over the active
    // window. With neither, it is centred on the screen.
    explicit QtDialogs(std::function<QWidget*(std::string_view owner)> owner_widget = {});

    BoxAnswer MessageBox(const std::string& text, const std::string& title, BoxIcon icon,
                         BoxButtons buttons) override;

    // The filter pairs are shown by their descriptions and match their patterns; on systems
    // whose file names tell case apart a pattern also matches its upper-case twin, and "*.*"
    // matches every file, as both do where the patterns were written. The folder the dialog
    // ends in becomes the process's current folder.
    std::string ChooseFile(const std::string& owner, FileMode mode, const std::string& title,
                           const std::string& initial_name, const FileFilter& filter,
                           const std::string& initial_folder,
                           const std::string& default_extension) override;
    // The open dialog with several files to be picked at once (Shift and Ctrl), in the order
    // the dialog gives them.
    std::vector<std::string> ChooseFiles(const std::string& owner, const std::string& title,
                                         const FileFilter& filter,
                                         const std::string& initial_folder,
                                         const std::string& default_extension) override;

    // Longest path a file dialog gives back; a longer choice is refused with a message.
    static constexpr int kMaxPath = 250;

private:
    QWidget* Owner(std::string_view owner) const;
    // Runs the dialog in its mode; the paths chosen, none when cancelled or refused.
    std::vector<std::string>
    RunFileDialog(const std::string& owner, FileMode mode, bool several, const std::string& title,
                  const std::string& initial_name, const FileFilter& filter,
                  const std::string& initial_folder, const std::string& default_extension);

    std::function<QWidget*(std::string_view)> owner_widget_;
};

// The name filter Qt is given for one pair: the description, then the patterns it matches in
// parentheses (hidden from the user).
std::string QtNameFilter(const std::string& description, const std::string& patterns);

} // namespace tessaril
