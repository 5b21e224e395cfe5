/*
 * Carries out the user's commands on the jingle and heavy rotation lists, with one code path for
 * both kinds. A command takes its wording, limits and store keys from TextsOf(kind), and its
 * selection or typed text from the window of that kind. Input is checked before anything is
 * written, so a refused or cancelled command leaves the store as it was. After a write, Refresh
 * redraws the list where its items changed and ApplyInterval follows where the countdown must
 * restart; Add needs both, deleting only the first, saving an interval only the second.
 */
#include "windows/RotationCommands.hxx"

#include "base/Text.hxx"
#include "platform/FileSystem.hxx"
#include "rotation/RotationDisplay.hxx"
#include "store/RotationKeys.hxx"
#include "store/RotationList.hxx"
#include "windows/SelectionText.hxx"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tessaril
{

namespace
{

constexpr Root kLm = Root::LocalMachine;

// Filled by position in TextsOf, so a field added or moved here must be added or moved in both
// tables there. The limits are in minutes, while the stored interval is in seconds.
struct CommandTexts {
    const RotationList& list;
    const RotationList& other_list;
    const char* nothing_selected;
    const char* delete_title;
    const char* one_item;
    const char* several_items;
    const char* edit_title;
    const char* add_title;
    double lowest_minutes;
    double highest_minutes;
    const char* out_of_range;
    const char* same_as_other;
};

// The two tables name each other's list as other_list, which is how SaveInterval finds the
// interval it must differ from. Any kind other than Jingles gets the song table.
const CommandTexts& TextsOf(RotationKind kind)
{
    static const CommandTexts jingles{
        kJingleList,
        kSongList,
        "You must select a jingle first.",
        "Delete Jingle(s)",
        "jingle ",
        "jingles ",
        "Edit Jingle",
        "Choose a file for jingle ",
        3,
        420,
        "The jingle playing interval must be a number between 3 and 420 minutes.",
        "The jingle playing interval cannot be the same as the HVR song playing interval.",
    };
    static const CommandTexts songs{
        kSongList,
        kJingleList,
        "You must select a song first.",
        "Delete Song(s)",
        "song ",
        "songs ",
        "Edit Song",
        "Choose a file for heavy rotation song ",
        10,
        520,
        "The HVR song playing interval must be a number between 10 and 520 minutes.",
        "The HVR song playing interval cannot be the same as the jingle playing interval.",
    };
    return kind == RotationKind::Jingles ? jingles : songs;
}

void Inform(Dialogs& dialogs, const std::string& text, const std::string& title)
{
    dialogs.MessageBox(text, title, BoxIcon::Information, BoxButtons::Ok);
}

} // namespace

// The references are kept, so all five objects must outlive this one. The built-in media dialogs
// are constructed from dialogs_, which therefore has to stay declared before them.
RotationCommands::RotationCommands(Store& store, Dialogs& dialogs, MainWindows& windows,
                                   NextItem& next_item, EditFileWindow& edit_file)
    : store_(store), dialogs_(dialogs), windows_(windows), next_item_(next_item),
      edit_file_(edit_file)
{
}

void RotationCommands::Refresh(RotationKind kind)
{
    if (kind == RotationKind::Jingles)
        RefreshJingleList(store_, windows_);
    else
        RefreshSongList(store_, windows_);
}

void RotationCommands::ApplyInterval(RotationKind kind)
{
    if (kind == RotationKind::Jingles)
        next_item_.ApplyJingleInterval();
    else
        next_item_.ApplySongInterval();
}

void RotationCommands::Add(RotationKind kind)
{
    const CommandTexts& texts = TextsOf(kind);
    // The number the first new item will get, used only in the dialog's title: with 4 jingles
    // stored it reads "Choose a file for jingle 5".
    const long long n = ItemCount(store_, texts.list) + 1;
    const std::vector<std::string> chosen =
        media_->ChooseSongs(windows_.Rotation(kind).Name(), texts.add_title + std::to_string(n));
    // Blank entries are dropped, but a path that is kept is stored untrimmed. If none remains, the
    // command ends without touching the list or its countdown.
    std::vector<std::string> paths;
    for (const std::string& path : chosen)
        if (!Trim(path).empty())
            paths.push_back(path);
    if (paths.empty())
        return;

    // All files or none: the list never holds half of what was chosen.
    Transaction transaction(store_);
    for (const std::string& path : paths)
        AppendItem(store_, texts.list, path);
    transaction.Commit();
    Refresh(kind);
    ApplyInterval(kind);
}

void RotationCommands::Edit(RotationKind kind)
{
    const CommandTexts& texts = TextsOf(kind);
    RotationWindowState& window = windows_.Rotation(kind);
    const int current = window.List1.Current();
    if (current < 0) {
        Inform(dialogs_, texts.nothing_selected, texts.edit_title);
        return;
    }
    // List lines count from 0 and the edit window is given a number from 1, so the third line
    // (current 2) opens as 3.
    edit_file_.Open(window, static_cast<long long>(current) + 1);
}

void RotationCommands::DeleteSelected(RotationKind kind)
{
    const CommandTexts& texts = TextsOf(kind);
    RotationWindowState& window = windows_.Rotation(kind);
    const SelectedLines selected = DescribeSelection(window.List1);
    if (selected.positions.empty()) {
        Inform(dialogs_, texts.nothing_selected, texts.delete_title);
        return;
    }
    // The numbers text may be cut short for display, as in "jingles 1, 2, 3, 4... ?", so the
    // deletion below goes by positions instead.
    const std::string word = selected.positions.size() == 1 ? texts.one_item : texts.several_items;
    if (dialogs_.MessageBox("Are you sure you want to delete " + word + selected.numbers + " ?",
                            texts.delete_title, BoxIcon::Question,
                            BoxButtons::YesNo) != BoxAnswer::Yes)
        return;

    window.lblwait.SetVisible(true);
    for (auto it = selected.positions.rbegin(); it != selected.positions.rend(); ++it) {
        // The list shows at most as many lines as a 16-bit position can name.
        if (*it > std::numeric_limits<std::int16_t>::max())
            continue;
        // Takes the position counted from 0, unlike the number Edit passes on. The check above
        // keeps the narrowing cast from changing the value.
        DeleteItem(store_, texts.list, static_cast<std::int16_t>(*it));
    }
    window.lblwait.SetVisible(false);
    Refresh(kind);
}

void RotationCommands::SaveInterval(RotationKind kind)
{
    const CommandTexts& texts = TextsOf(kind);
    RotationWindowState& window = windows_.Rotation(kind);
    const double minutes = LeadingNumber(window.Text1.Text());
    // Both limits are accepted: for jingles, 3 and 420 pass. A refused entry stays in the box for
    // the user to correct.
    if (minutes < texts.lowest_minutes || minutes > texts.highest_minutes) {
        Inform(dialogs_, texts.out_of_range, "Input Error");
        return;
    }
    const double other = LeadingNumber(store_.ReadValue(
        kLm, texts.other_list.key, keys::rotation::kInterval, texts.other_list.interval_fallback));
    // The other list's interval is stored in seconds, so 15 minutes typed here is refused when the
    // other holds 900.
    if (minutes * 60 == other) {
        Inform(dialogs_, texts.same_as_other, "Input Error");
        return;
    }
    // Written before ApplyInterval, which is told only the kind and not the new value.
    store_.WriteValue(kLm, texts.list.key, keys::rotation::kInterval, NumberText(minutes * 60));
    window.Text1.SetText("");
    ApplyInterval(kind);
}

} // namespace tessaril
