/*
 * Checks that the shuffle and cue boxes of each rotation window store "yes" or "no" under the key
 * of their own list, and that the shuffle box also changes the caption of the button. The tests
 * drive the setters and the change handling directly, then read the store back. A box set to the
 * state it already has must write nothing.
 */
#include "rotation/RotationOptions.hxx"

#include "store/RotationKeys.hxx"
#include "support/TestStore.hxx"
#include "windowstate/MainWindows.hxx"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tessaril
{
namespace
{

constexpr auto LM = Root::LocalMachine;

class RotationOptionsTest : public testing::StoreFixture
{
protected:
    RotationOptionsTest() : StoreFixture("options") {}
    std::string Read(std::string_view key, std::string_view name)
    {
        return store_->ReadValue(LM, key, name, "(missing)");
    }

    MainWindows windows_;
};

TEST_F(RotationOptionsTest, EachBoxStoresItsOptionUnderItsOwnList)
{
    static constexpr struct {
        RotationKind kind;
        std::string_view key;
        const char* order_caption;
    } cases[] = {
        {RotationKind::Jingles, keys::kJingles, "Choose next jingle"},
        {RotationKind::Songs, keys::kHVRSongs, "Choose next song"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order_caption);
        RotationWindowState& window = windows_.Rotation(c.kind);
        // The key of the list not being changed, read at the end of the pass to show that nothing
        // went there.
        const std::string_view other =
            c.kind == RotationKind::Jingles ? keys::kHVRSongs : keys::kJingles;

        SetShuffleBox(*store_, window, true);
        EXPECT_TRUE(window.Check1.Checked());
        EXPECT_EQ(window.butrandomize.Text(), "Randomize");
        EXPECT_EQ(Read(c.key, keys::rotation::kShuffle), "yes");
        SetShuffleBox(*store_, window, false);
        EXPECT_EQ(window.butrandomize.Text(), c.order_caption);
        EXPECT_EQ(Read(c.key, keys::rotation::kShuffle), "no");

        SetCueBox(*store_, window, true);
        EXPECT_TRUE(window.Check2.Checked());
        EXPECT_EQ(Read(c.key, keys::rotation::kCue), "yes");
        // A click has already changed the box when its handling runs.
        window.Check2.SetChecked(false);
        // Setting the box alone does not reach the store; this call reads the box's present state
        // and writes it.
        CueBoxChanged(*store_, window);
        EXPECT_EQ(Read(c.key, keys::rotation::kCue), "no");

        EXPECT_EQ(Read(other, keys::rotation::kShuffle), "(missing)");
        EXPECT_EQ(Read(other, keys::rotation::kCue), "(missing)");
        // In the second pass this list is the "other" one and must read as missing, so its values
        // have to go.
        store_->DeleteKey(LM, c.key);
    }
}

// Both boxes start unchecked, so setting them to false is no change. The store then reads
// "(missing)" and not "no", which shows that the handling was skipped.
TEST_F(RotationOptionsTest, SettingABoxToItsOwnStateRunsNoHandling)
{
    RotationWindowState& window = windows_.jingles;
    window.butrandomize.SetText("Choose next jingle");
    SetShuffleBox(*store_, window, false);
    SetCueBox(*store_, window, false);
    EXPECT_EQ(Read(keys::kJingles, keys::rotation::kShuffle), "(missing)");
    EXPECT_EQ(Read(keys::kJingles, keys::rotation::kCue), "(missing)");
}

} // namespace
} // namespace tessaril
