/*
 * Checks the player controller against a scripted window and launcher, so no real player is
 * needed. A test scripts replies, calls the player, and then compares the returned value and, for
 * most calls, the exact ordered list of requests, which also proves that nothing extra was sent.
 * The fixture is built anew for each test, while table rows that share a transport clear its log
 * first. Later tests cover a window that is absent or silent, where calls must still return fixed
 * results.
 */
#include "RecordingWindowMessages.hxx"

#include "player/WinampPlayer.hxx"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tessaril
{
namespace
{

using test::CopyDataOf;
using test::MenuStateOf;
using test::PostOf;
using test::RecordingWindowMessages;
using test::Request;
using test::SendOf;

// The same number serves twice: it names the menu item whose state is read, and it is the first
// parameter of the kWmCommand message that toggles it.
constexpr unsigned kShuffle = 40023;
constexpr unsigned kRepeat = 40022;

// Starts no process: it keeps the arguments of the latest call, counts the calls and returns
// result_, which a test can set to false to play a failed launch.
class RecordingLauncher final : public Launcher
{
public:
    bool Launch(const std::string& program, const std::vector<std::string>& args,
                bool minimized) override
    {
        program_ = program;
        args_ = args;
        minimized_ = minimized;
        ++launches_;
        return result_;
    }

    std::string program_;
    std::vector<std::string> args_;
    bool minimized_ = false;
    int launches_ = 0;
    bool result_ = true;
};

class WinampPlayerTest : public ::testing::Test
{
protected:
    RecordingWindowMessages messages_;
    RecordingLauncher launcher_;
    std::string folder_ = "C:\\Program Files\\Winamp\\";
    // Declared last because members are built in order and this one is given those above. The
    // folder comes through a callback that reads folder_ when called, so a test can change it
    // after the player exists.
    WinampPlayer player_{messages_, launcher_, [this] { return folder_; }};

    // The request whose reply SetVersion scripts.
    Request VersionQuery() const { return SendOf(kWmUser, 0, 0); }
};

TEST_F(WinampPlayerTest, VersionIsAskedAndFormatted)
{
    messages_.SetVersion(0x2095);
    EXPECT_EQ(player_.PlayerVersionNumber(), 0x2095);
    EXPECT_EQ(player_.PlayerVersion(), "2.05");
    messages_.SetVersion(5812);
    EXPECT_EQ(player_.PlayerVersion(), "1.666");
    // Three calls give three queries: the version is not cached, so the reply changed halfway is
    // seen.
    EXPECT_EQ(messages_.Messages(),
              (std::vector<Request>{VersionQuery(), VersionQuery(), VersionQuery()}));
}

TEST_F(WinampPlayerTest, AddFileBelowOneSevenPostsEachCharacterThenZero)
{
    // The boundary is 0x1700, or 5888; 0x16FF is one below it and still gets single characters.
    // Each post carries one character code with 100 as the last parameter, and the closing 0 is
    // posted even for an empty path.
    const struct {
        long version;
        const char* path;
        std::vector<unsigned> codes; // posted first parameters, final 0 included
    } cases[] = {
        {5813, "a.mp3", {'a', '.', 'm', 'p', '3', 0}}, // "1.69"
        {5812, "C:\\x", {'C', ':', '\\', 'x', 0}},     // "1.666"
        {0x16FF, "b", {'b', 0}},                       // "1.6F" reads 1.6
        // A window that answers version 0 still gets the name, as an old player would.
        {0, "b", {'b', 0}},
        // The player reads 8-bit codes: a UTF-8 "é" is one character, 0xE9.
        {5813, "\xC3\xA9.mp3", {0xE9, '.', 'm', 'p', '3', 0}},
        {5813, "", {0}},
    };
    for (const auto& c : cases) {
        messages_.Clear();
        messages_.SetVersion(c.version);
        player_.AddFile(c.path);
        // The version is asked once per file, ahead of the first character.
        std::vector<Request> expected{VersionQuery()};
        for (const unsigned code : c.codes)
            expected.push_back(PostOf(kWmUser, code, 100));
        EXPECT_EQ(messages_.Messages(), expected) << "version " << c.version << " " << c.path;
    }
}

TEST_F(WinampPlayerTest, AddFileFromOneSevenSendsOneCopyDataRecordWithItsTerminator)
{
    // The lengths are written out because a string_view made from the literal alone would stop
    // before the zero: "a.mp3" has five characters and is sent as 6 bytes.
    static constexpr struct {
        long version;
        const char* path;
        std::string_view bytes;
    } cases[] = {
        {0x1700, "a.mp3", {"a.mp3\0", 6}}, // "1.70": the gate itself
        {0x2095, "C:\\Music\\song.mp3", {"C:\\Music\\song.mp3\0", 18}},
        {0x2095, "http://radio.example:8000/live", {"http://radio.example:8000/live\0", 31}},
        // Counted in 8-bit characters, not UTF-8 bytes; a character the set lacks is '?'.
        {0x2095, "C:\\\xC3\xA9t\xC3\xA9.mp3", {"C:\\\xE9t\xE9.mp3\0", 11}},
        {0x2095, "\xE2\x82\xAC.mp3", {"?.mp3\0", 6}},
    };
    for (const auto& c : cases) {
        messages_.Clear();
        messages_.SetVersion(c.version);
        player_.AddFile(c.path);
        // One record takes the place of the whole run of posts, with 100 now as the kind of data.
        EXPECT_EQ(messages_.Messages(),
                  (std::vector<Request>{VersionQuery(), CopyDataOf(100, std::string(c.bytes))}))
            << c.path;
    }
}

TEST_F(WinampPlayerTest, AddFileStopsPostingWhenThePlayerTakesNoMore)
{
    messages_.SetVersion(5813);
    // The third post is logged and then refused, so 'c' is expected but 'd' and the closing 0 are
    // not.
    messages_.SetPostsAccepted(2);
    player_.AddFile("abcdef");
    EXPECT_EQ(messages_.Messages(),
              (std::vector<Request>{VersionQuery(), PostOf(kWmUser, 'a', 100),
                                    PostOf(kWmUser, 'b', 100), PostOf(kWmUser, 'c', 100)}));
}

TEST_F(WinampPlayerTest, WritePlaylistAndPlaylistLengthAskOnlyFromTheirVersion)
{
    struct Case {
        long version;
        std::intptr_t reply;
        std::function<long(WinampPlayer&)> call;
        std::intptr_t request; // 0: must not be asked
        long result;
    };
    const auto write = [](WinampPlayer& p) -> long { return p.WritePlaylist(); };
    const auto length = [](WinampPlayer& p) { return p.PlaylistLength(); };
    // WritePlaylist asks from 5812 on and gives 0 below that; PlaylistLength asks from 8192
    // (0x2000) on and gives -1 below that. For the 16-bit rows, the low half of 0x10005 is 5, and
    // 0xFFFF read as a signed number is -1.
    const Case cases[] = {
        {5811, 7, write, 0, 0},
        {5812, 7, write, 120, 7},
        {0x2095, 7, write, 120, 7},
        // The reply counts as a 16-bit integer.
        {0x2095, 0x10005, write, 120, 5},
        {0x2095, 0xFFFF, write, 120, -1},
        {8191, 12, length, 0, -1},
        {5812, 12, length, 0, -1},
        {8192, 12, length, 124, 12},
        {0x2095, 0, length, 124, 0},
    };
    for (const auto& c : cases) {
        messages_.Clear();
        messages_.SetVersion(c.version);
        // Both replies are scripted even where the version is too low, so a call that asked anyway
        // would return 7 or 12 and not the fixed result.
        messages_.SetReply(kWmUser, 0, 120, c.reply);
        messages_.SetReply(kWmUser, 0, 124, c.reply);
        EXPECT_EQ(c.call(player_), c.result) << "version " << c.version;
        std::vector<Request> expected{VersionQuery()};
        if (c.request != 0)
            expected.push_back(SendOf(kWmUser, 0, c.request));
        EXPECT_EQ(messages_.Messages(), expected) << "version " << c.version;
    }
}

TEST_F(WinampPlayerTest, PlayStateMapsRepliesOutsideZeroToThreeToTwo)
{
    // 0x10001 would read as 1 if cut to 16 bits; the expected 2 shows that the reply is not
    // narrowed as in WritePlaylist. The log also shows that no version is asked first.
    static constexpr struct {
        std::intptr_t reply;
        int state;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 2}, {4, 2}, {-1, 2}, {0x10001, 2}};
    for (const auto& c : cases) {
        messages_.Clear();
        messages_.SetReply(kWmUser, 0, 104, c.reply);
        EXPECT_EQ(player_.PlayState(), c.state) << "reply " << c.reply;
        EXPECT_EQ(messages_.Messages(), (std::vector<Request>{SendOf(kWmUser, 0, 104)}));
    }
}

TEST_F(WinampPlayerTest, CommandsAndQueriesSendTheirMessageToTheWindowFoundFirst)
{
    // These two queries differ only in the first parameter, 0 for the position and 1 for the
    // length, so distinct replies reveal a mix-up.
    messages_.SetReply(kWmUser, 0, 105, 61234);
    messages_.SetReply(kWmUser, 1, 105, 215);
    struct Case {
        const char* name;
        std::function<long(WinampPlayer&)> call;
        Request request;
        long result;
    };
    // Calls whose result is not checked are followed by a comma and 0L, which gives them the same
    // signature as the queries.
    const Case cases[] = {
        {"ClearPlaylist", [](WinampPlayer& p) { return p.ClearPlaylist(), 0L; },
         SendOf(kWmUser, 0, 101), 0},
        {"StartPlay", [](WinampPlayer& p) { return p.StartPlay(), 0L; }, SendOf(kWmUser, 0, 102),
         0},
        {"StopPlay", [](WinampPlayer& p) { return p.StopPlay(), 0L; }, SendOf(kWmCommand, 40047, 0),
         0},
        {"ClosePlayer", [](WinampPlayer& p) { return p.ClosePlayer(), 0L; }, SendOf(kWmClose, 0, 0),
         0},
        {"PositionMs", [](WinampPlayer& p) { return p.PositionMs(); }, SendOf(kWmUser, 0, 105),
         61234},
        {"LengthSeconds", [](WinampPlayer& p) { return p.LengthSeconds(); },
         SendOf(kWmUser, 1, 105), 215},
    };
    for (const auto& c : cases) {
        messages_.Clear();
        EXPECT_EQ(c.call(player_), c.result) << c.name;
        // The full log is needed here, as Messages() would drop the look-up whose place and class
        // name are checked.
        const auto& requests = messages_.Requests();
        // A wrong count ends the test, since the lines below index both entries.
        ASSERT_EQ(requests.size(), 2u) << c.name;
        EXPECT_EQ(requests[0].kind, Request::Kind::find) << c.name;
        EXPECT_EQ(requests[0].class_name, "Winamp v1.x") << c.name;
        EXPECT_EQ(requests[1], c.request) << c.name;
    }
}

TEST_F(WinampPlayerTest, MenuStateIsOneOnlyForTheCheckMarkAlone)
{
    // The flags are compared as a whole with 8, so 8 | 1 = 9 gives 0. Only a failed query gives
    // -1, which keeps it apart from a plain off.
    static constexpr struct {
        std::optional<unsigned> flags; // nullopt: the query failed
        bool scripted;
        int state;
    } cases[] = {
        {0x8u, true, 1},          // checked
        {0x0u, true, 0},          // not checked
        {0x8u | 0x1u, true, 0},   // checked but greyed: not exactly the check mark
        {0xFFFFFFFFu, true, 0},   // item missing
        {std::nullopt, false, 0}, // not in the menu at all
        {std::nullopt, true, -1}, // run-time failure
    };
    for (const auto& c : cases) {
        for (const unsigned command : {kShuffle, kRepeat}) {
            // Each command gets a fresh transport, because a scripted item cannot be taken out
            // again and would carry over into the unscripted row.
            RecordingWindowMessages messages;
            WinampPlayer player{messages, launcher_, [] { return std::string(); }};
            // Left unscripted, the item is reported as 0xFFFFFFFF, not as a failed query.
            if (c.scripted)
                messages.SetMenuState(command, c.flags);
            const int state = command == kShuffle ? player.ShuffleState() : player.RepeatState();
            EXPECT_EQ(state, c.state) << "command " << command;
            EXPECT_EQ(messages.Messages(), (std::vector<Request>{MenuStateOf(command)}));
        }
    }
}

TEST_F(WinampPlayerTest, TogglesAreSentOnlyFromTheOtherState)
{
    struct Case {
        const char* name;
        void (WinampPlayer::*call)();
        unsigned command;
        std::optional<unsigned> flags;
        bool toggles;
    };
    // The command flips the setting, so sending it from the wanted state would undo that state. On
    // therefore sends only when the state reads 0, and Off only when it reads 1; a failure reads
    // as -1 and matches neither.
    const Case cases[] = {
        {"ShuffleOn from off", &WinampPlayer::ShuffleOn, kShuffle, 0u, true},
        {"ShuffleOn from on", &WinampPlayer::ShuffleOn, kShuffle, 8u, false},
        {"ShuffleOn on failure", &WinampPlayer::ShuffleOn, kShuffle, std::nullopt, false},
        {"ShuffleOff from on", &WinampPlayer::ShuffleOff, kShuffle, 8u, true},
        {"ShuffleOff from off", &WinampPlayer::ShuffleOff, kShuffle, 0u, false},
        {"ShuffleOff on failure", &WinampPlayer::ShuffleOff, kShuffle, std::nullopt, false},
        {"RepeatOn from off", &WinampPlayer::RepeatOn, kRepeat, 0u, true},
        {"RepeatOn from on", &WinampPlayer::RepeatOn, kRepeat, 8u, false},
        {"RepeatOn on failure", &WinampPlayer::RepeatOn, kRepeat, std::nullopt, false},
        {"RepeatOff from on", &WinampPlayer::RepeatOff, kRepeat, 8u, true},
        {"RepeatOff from off", &WinampPlayer::RepeatOff, kRepeat, 0u, false},
        {"RepeatOff on failure", &WinampPlayer::RepeatOff, kRepeat, std::nullopt, false},
        // A missing item reads as off, so On toggles it.
        {"ShuffleOn item missing", &WinampPlayer::ShuffleOn, kShuffle, 0xFFFFFFFFu, true},
    };
    for (const auto& c : cases) {
        messages_.Clear();
        messages_.SetMenuState(c.command, c.flags);
        (player_.*c.call)();
        // The state is read once before the decision and not again after the toggle.
        std::vector<Request> expected{MenuStateOf(c.command)};
        if (c.toggles)
            expected.push_back(SendOf(kWmCommand, c.command, 0));
        EXPECT_EQ(messages_.Messages(), expected) << c.name;
    }
}

// Every operation with the result a missing window gives, for the two cases that count as
// missing: no window at all, and a window that does not answer.
struct Outcome {
    const char* name;
    std::function<long(WinampPlayer&)> call;
    long result;
};

// Shared by the tests for an absent and for a silent window. Menu, title and look-up calls are
// left out because the silent window still serves those, so their results differ between the two
// cases. PlayerVersion is turned into 1 when its text is "0.", the text for number 0.
std::vector<Outcome> MissingWindowOutcomes()
{
    return {
        {"PlayerVersionNumber", [](WinampPlayer& p) { return p.PlayerVersionNumber(); }, 0},
        {"PlayerVersion", [](WinampPlayer& p) { return p.PlayerVersion() == "0." ? 1L : 0L; }, 1},
        {"AddFile", [](WinampPlayer& p) { return p.AddFile("C:\\a.mp3"), 0L; }, 0},
        {"ClearPlaylist", [](WinampPlayer& p) { return p.ClearPlaylist(), 0L; }, 0},
        {"StartPlay", [](WinampPlayer& p) { return p.StartPlay(), 0L; }, 0},
        {"StopPlay", [](WinampPlayer& p) { return p.StopPlay(), 0L; }, 0},
        {"PlayState", [](WinampPlayer& p) -> long { return p.PlayState(); }, 0},
        {"PositionMs", [](WinampPlayer& p) { return p.PositionMs(); }, 0},
        {"LengthSeconds", [](WinampPlayer& p) { return p.LengthSeconds(); }, 0},
        {"WritePlaylist", [](WinampPlayer& p) -> long { return p.WritePlaylist(); }, 0},
        {"PlaylistLength", [](WinampPlayer& p) { return p.PlaylistLength(); }, -1},
        {"ClosePlayer", [](WinampPlayer& p) { return p.ClosePlayer(), 0L; }, 0},
    };
}

TEST_F(WinampPlayerTest, NoWindowGivesTheMissingResultsAndSendsNothing)
{
    messages_.SetWindowPresent(false);
    // The script is filled in so that a call going on without a window would show: shuffle flags
    // of 8 would read as 1, and ShuffleOff and RepeatOn would each send a toggle.
    messages_.SetVersion(0x2095);
    messages_.SetMenuState(kShuffle, 8u);
    messages_.SetMenuState(kRepeat, 0u);
    auto outcomes = MissingWindowOutcomes();
    outcomes.push_back(
        {"ShuffleState", [](WinampPlayer& p) -> long { return p.ShuffleState(); }, 0});
    outcomes.push_back({"RepeatState", [](WinampPlayer& p) -> long { return p.RepeatState(); }, 0});
    // The member pointer is captured by value because the stored function outlives the loop
    // variable.
    for (const auto call : {&WinampPlayer::ShuffleOn, &WinampPlayer::ShuffleOff,
                            &WinampPlayer::RepeatOn, &WinampPlayer::RepeatOff})
        outcomes.push_back({"toggle", [call](WinampPlayer& p) { return (p.*call)(), 0L; }, 0});
    outcomes.push_back(
        {"PlayerRunning", [](WinampPlayer& p) -> long { return p.PlayerRunning(); }, 0});
    outcomes.push_back({"PlayerWindowTitle",
                        [](WinampPlayer& p) -> long { return p.PlayerWindowTitle().has_value(); },
                        0});

    for (const auto& o : outcomes) {
        messages_.Clear();
        EXPECT_EQ(o.call(player_), o.result) << o.name;
        // Messages() leaves out look-ups, so it must be empty while Requests() still shows the
        // search for the window.
        EXPECT_TRUE(messages_.Messages().empty()) << o.name;
        ASSERT_FALSE(messages_.Requests().empty()) << o.name;
        EXPECT_EQ(messages_.Requests()[0].kind, Request::Kind::find) << o.name;
    }
}

TEST_F(WinampPlayerTest, AWindowThatDoesNotAnswerCountsAsMissingForThatCall)
{
    messages_.SetVersion(0x2095);
    // A reply of 1 differs from the 0 expected of a silent window, which tells the two phases of
    // this test apart.
    messages_.SetReply(kWmUser, 0, 104, 1);
    messages_.SetAnswering(false);
    // PlaylistLength, for instance, may ask for the version but must then stop and give -1,
    // although the scripted 0x2095 would pass its limit.
    for (const auto& o : MissingWindowOutcomes()) {
        messages_.Clear();
        EXPECT_EQ(o.call(player_), o.result) << o.name;
        // At most the one unanswered message: nothing is sent after it, and no name is posted
        // to a player whose version is unknown.
        EXPECT_LE(messages_.Messages().size(), 1u) << o.name;
    }
    // Finding the window is enough here; no message has to be answered.
    EXPECT_TRUE(player_.PlayerRunning());

    // Answering again, it is found and used by the next call.
    messages_.SetAnswering(true);
    EXPECT_EQ(player_.PlayState(), 1);
}

TEST_F(WinampPlayerTest, TitleFolderAndLaunch)
{
    messages_.SetTitle("3. Artist - Title - Winamp");
    EXPECT_EQ(player_.PlayerWindowTitle(), "3. Artist - Title - Winamp");
    EXPECT_TRUE(player_.PlayerRunning());

    // The file name is joined directly to the folder, which brings its own trailing backslash.
    EXPECT_EQ(player_.ProgramFile(), "C:\\Program Files\\Winamp\\winamp.exe");
    // Changed after the player was built, to show that both paths are worked out anew on each
    // call.
    folder_ = "D:\\Winamp\\";
    EXPECT_EQ(player_.PlayerFolder(), "D:\\Winamp\\");
    EXPECT_EQ(player_.ProgramFile(), "D:\\Winamp\\winamp.exe");

    // The window is present at this point and the launch is still made, so starting does not
    // depend on PlayerRunning.
    EXPECT_TRUE(player_.LaunchPlayer());
    EXPECT_EQ(launcher_.program_, "D:\\Winamp\\winamp.exe");
    EXPECT_TRUE(launcher_.args_.empty());
    EXPECT_TRUE(launcher_.minimized_);
    // The launcher's result is handed back to the caller, and the count of 2 shows that the failed
    // launch was tried once and not repeated.
    launcher_.result_ = false;
    EXPECT_FALSE(player_.LaunchPlayer());
    EXPECT_EQ(launcher_.launches_, 2);
}

} // namespace
} // namespace tessaril
