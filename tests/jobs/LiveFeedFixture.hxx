// The world a live feed needs, for the tests of what jobs do: a store in a folder of its own,
// virtual time from a given moment, the three main windows, the simulated player and the
// switches, next-item choice and live feed built on them.
#pragma once

#include "jobs/LiveFeed.hxx"
#include "jobs/Switches.hxx"
#include "rotation/NextItem.hxx"
#include "sim/ScriptedDialogs.hxx"
#include "sim/SimulatedPlayer.hxx"
#include "sim/VirtualTime.hxx"
#include "store/RootKeys.hxx"
#include "store/RotationKeys.hxx"
#include "support/TestPlayer.hxx"
#include "support/TestStore.hxx"
#include "windowstate/MainWindows.hxx"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

namespace tessaril::testing
{

class LiveFeedFixture : public StoreFixture
{
protected:
    LiveFeedFixture(std::string_view name, TimeOfDay start)
        : StoreFixture(name), time_{{{2010, 3, 5}, start, 0}}
    {
    }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StoreFixture::SetUp());
        store_->WriteValue(Root::LocalMachine, keys::kJingles, keys::rotation::kInterval, "300");
        store_->WriteValue(Root::LocalMachine, keys::kHVRSongs, keys::rotation::kInterval, "1500");

        player_ = MakeTestPlayer(time_, folder_);
        next_ = std::make_unique<NextItem>(*store_, time_, windows_, random_);
        switches_ = std::make_unique<Switches>(*store_, windows_, *next_, dialogs_);
        live_ = std::make_unique<LiveFeed>(*store_, windows_, *switches_, *player_, time_,
                                           [this] { return folder_; });
    }
    void TearDown() override
    {
        live_.reset();
        switches_.reset();
        next_.reset();
        player_.reset();
        StoreFixture::TearDown();
    }

    VirtualTime time_;
    MainWindows windows_;
    RandomNumbers random_{1};
    ScriptedDialogs dialogs_;
    std::unique_ptr<SimulatedPlayer> player_;
    std::unique_ptr<NextItem> next_;
    std::unique_ptr<Switches> switches_;
    std::unique_ptr<LiveFeed> live_;
};

} // namespace tessaril::testing
