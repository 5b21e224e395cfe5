// The job editor ("jobedit"): the job's number, name and schedule at the top, its tasks in
// four groups (the player's, Tessaril's, the miscellaneous ones with the two intervals, the
// file loading tasks with their paths), Cancel and Save, Save being the default button (Enter
// saves). Modal over the Jobs window while its model is open.
#pragma once

#include "gui/DialogView.hxx"
#include "windows/JobEditor.hxx"

#include <array>
#include <string>

class QLineEdit;

namespace tessaril::gui
{

class JobEditorView final : public DialogView
{
public:
    JobEditorView(JobEditor& editor, EventSink& sink, QWidget* owner);

    void Refresh() override;

private:
    // A field whose whole text is selected when the program puts a new text into it.
    struct SelectedOnChange {
        const EntryBox* control;
        QLineEdit* widget;
        std::string shown;
        bool typed = false;
    };

    void Watch(const EntryBox& control, QLineEdit* widget);

    std::array<SelectedOnChange, 2> selected_on_change_{};
    std::size_t watched_ = 0;
};

} // namespace tessaril::gui
