// One program per store on Windows: the session's named mutex, held by one at a time and free
// again once its holder has let go.
#include "platform/win32/Win32InstanceLock.hxx"

#include <gtest/gtest.h>

#include <string>

#include <windows.h>

namespace tessaril
{
namespace
{

// A name of this run only, so that runs beside each other do not meet.
std::string Unique(const char* what)
{
    return std::string(what) + " " + std::to_string(::GetCurrentProcessId());
}

TEST(Win32InstanceLock, OneHolderAtATimeAndFreeOnceLetGo)
{
    const std::string store = Unique("store HKCU\\SOFTWARE\\Mirelda\\Tessaril");
    Win32InstanceLock::Result first = Win32InstanceLock::Acquire(store);
    ASSERT_TRUE(first.lock) << first.error;

    const Win32InstanceLock::Result second = Win32InstanceLock::Acquire(store);
    EXPECT_FALSE(second.lock);
    EXPECT_TRUE(second.taken_elsewhere);
    EXPECT_EQ(second.error, "");
    // Another store is another lock.
    EXPECT_TRUE(Win32InstanceLock::Acquire(Unique("store elsewhere")).lock);

    first.lock.reset();
    EXPECT_TRUE(Win32InstanceLock::Acquire(store).lock);
}

TEST(Win32InstanceLock, TheMeetingPointIsAPipeNameOfItsOwnPerStore)
{
    const std::string a = Win32InstanceLock::MeetingPoint("store a");
    EXPECT_EQ(a, Win32InstanceLock::MeetingPoint("store a"));
    EXPECT_NE(a, Win32InstanceLock::MeetingPoint("store b"));
    EXPECT_EQ(a.rfind("tessaril-", 0), 0u);
    EXPECT_EQ(a.find_first_of("\\/:"), std::string::npos);
}

} // namespace
} // namespace tessaril
