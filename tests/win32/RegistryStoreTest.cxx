// RegistryStore on the real registry (Wine's when cross-compiled), each test in a tree of its
// own below HKEY_CURRENT_USER\Software\TessarilTests, so no test touches the station's tree.
#include "store/win32/RegistryStore.hxx"

#include "platform/win32/WideText.hxx"
#include "store/JobTable.hxx"
#include "store/PlayerFolder.hxx"
#include "store/RootKeys.hxx"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace tessaril
{
namespace
{

// Short names for the two roots. In these tests both are mapped below HKEY_CURRENT_USER by the
// fixture's layout.
constexpr auto LM = Root::LocalMachine;
constexpr auto CR = Root::ClassesRoot;
// Store paths are relative to a root. With the fixture's layout this one lands at
// base_\LM\SOFTWARE\Mirelda\Tessaril, which is why the raw helpers are given the same path with
// "LM\\" in front.
constexpr const char* kTop = "SOFTWARE\\Mirelda\\Tessaril";
constexpr const char* kJob1 = "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job1";

// Puts all four places of a RegistryLayout below base_. Each test constructs its own
// RegistryStore, because the copy of an older tree is settled during construction and some tests
// must fill the registry first with the raw helpers.
class RegistryStoreTest : public ::testing::Test
{
protected:
    RegistryStoreTest()
    {
        // The process id keeps runs beside each other apart and the counter keeps the tests of one
        // run apart: process 1234 uses 1234-0, then 1234-1.
        static int counter = 0;
        base_ = "Software\\TessarilTests\\" + std::to_string(::GetCurrentProcessId()) + "-" +
                std::to_string(counter++);
        layout_.local_machine = {RegistryHive::CurrentUser, base_ + "\\LM"};
        layout_.classes_root = {RegistryHive::CurrentUser, base_ + "\\CR"};
        layout_.legacy_machine = RegistryPlace{RegistryHive::CurrentUser, base_ + "\\Legacy"};
        layout_.legacy_virtual_store =
            RegistryPlace{RegistryHive::CurrentUser, base_ + "\\Virtual"};
        // Process ids are reused, so a run that was killed may have left a tree of the same name.
        // Its leftovers would change what counts as an empty user tree.
        RemoveRegistryTree({RegistryHive::CurrentUser, base_});
    }
    // Runs after the test body has ended, so stores local to the body are destroyed before their
    // keys are removed.
    ~RegistryStoreTest() override { RemoveRegistryTree({RegistryHive::CurrentUser, base_}); }

    // Writes a value of any type straight into the registry, below our tree.
    void WriteRaw(const std::string& below, const std::string& name, DWORD type, const void* data,
                  DWORD size)
    {
        HKEY key = nullptr;
        const std::wstring path = WideFromUtf8(base_ + "\\" + below);
        // Creates every missing key on the path, or opens the existing one. On failure the
        // assertion leaves only this helper, before the null key could be used; the calling test
        // goes on.
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                    nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const std::wstring wide_name = WideFromUtf8(name);
        // An expectation rather than an assertion, so the key is closed even when the write fails.
        EXPECT_EQ(
            ::RegSetValueExW(key, wide_name.c_str(), 0, type, static_cast<const BYTE*>(data), size),
            ERROR_SUCCESS);
        ::RegCloseKey(key);
    }
    void WriteText(const std::string& below, const std::string& name, const std::wstring& text,
                   bool with_nul)
    {
        // The registry counts bytes, not characters: "12:00:00" is 8 characters, so 18 bytes with
        // the NUL and 16 without. Using size() also keeps whatever follows an inner NUL.
        WriteRaw(below, name, REG_SZ, text.c_str(),
                 static_cast<DWORD>((text.size() + (with_nul ? 1 : 0)) * sizeof(wchar_t)));
    }
    // Gives the stored type and the data seen as text, bypassing the store. A missing key, a
    // missing value and data too large for the buffer all give nullopt. For a type that is not
    // text only the first half of the pair means anything.
    std::optional<std::pair<DWORD, std::wstring>> ReadRaw(const std::string& below,
                                                          const std::string& name)
    {
        const std::wstring path = WideFromUtf8(base_ + "\\" + below);
        const std::wstring wide_name = WideFromUtf8(name);
        DWORD type = 0;
        // Zeroed so that the conversion to a string finds an end even after short data of a type
        // to which RegGetValueW adds no NUL.
        wchar_t data[256] = {};
        // Goes in as the buffer's capacity in bytes and comes back as the size of the data.
        DWORD size = sizeof(data);
        if (::RegGetValueW(HKEY_CURRENT_USER, path.c_str(), wide_name.c_str(), RRF_RT_ANY, &type,
                           data, &size) != ERROR_SUCCESS)
            return std::nullopt;
        return std::make_pair(type, std::wstring(data));
    }

    std::string base_;
    RegistryLayout layout_;
};

// The fallback stands in for a missing key, a missing value and a value of a type other than
// REG_SZ. An empty text is still a text, so "empty" reads as "" and not as its fallback "yes".
TEST_F(RegistryStoreTest, ReadValueFallsBackOnlyWhenThereIsNoText)
{
    RegistryStore store(layout_);
    store.WriteValue(LM, kTop, "empty", "");
    store.WriteValue(LM, kTop, "text", "value");
    const DWORD number = 5;
    WriteRaw("LM\\SOFTWARE\\Mirelda\\Tessaril", "number", REG_DWORD, &number, sizeof(number));
    WriteRaw("LM\\SOFTWARE\\Mirelda\\Tessaril", "binary", REG_BINARY, "abc", 3);
    // Six characters and the NUL. REG_EXPAND_SZ counts as no text, so the expected result is the
    // fallback, neither "%TEMP%" nor its expansion.
    WriteRaw("LM\\SOFTWARE\\Mirelda\\Tessaril", "expand", REG_EXPAND_SZ, L"%TEMP%",
             7 * sizeof(wchar_t));

    // The "TEXT" row finds the value written as "text", since names ignore case. The "binary" row
    // expects its empty fallback, which shows that the bytes "abc" do not leak through.
    static constexpr struct {
        const char* key;
        const char* name;
        const char* fallback;
        const char* expected;
    } cases[] = {
        {kTop, "missing", "yes", "yes"},
        {kTop, "missing", "", ""},
        {"SOFTWARE\\Nowhere", "text", "fb", "fb"},
        {kTop, "empty", "yes", ""},
        {kTop, "text", "", "value"},
        {kTop, "TEXT", "", "value"},
        {kTop, "number", "fb", "fb"},
        {kTop, "binary", "", ""},
        {kTop, "expand", "fb", "fb"},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, as all rows share one expectation.
        SCOPED_TRACE(std::string(c.key) + " / " + c.name);
        EXPECT_EQ(store.ReadValue(LM, c.key, c.name, c.fallback), c.expected);
    }
}

// Other programs may store REG_SZ data with no NUL, or with more than one, so the reader cannot
// rely on exactly one at the end.
TEST_F(RegistryStoreTest, TextReadsTheSameWithOrWithoutItsNulAndEndsAtAnInnerNul)
{
    RegistryStore store(layout_);
    WriteText("LM\\SOFTWARE\\Mirelda\\Tessaril", "with", L"12:00:00", true);
    WriteText("LM\\SOFTWARE\\Mirelda\\Tessaril", "without", L"12:00:00", false);
    // The length must be given, because a string built from the pointer alone would stop at the
    // inner NUL: 6 characters, the NUL and 5 more make 12.
    WriteText("LM\\SOFTWARE\\Mirelda\\Tessaril", "inner", std::wstring(L"before\0after", 12), true);
    WriteText("LM\\SOFTWARE\\Mirelda\\Tessaril", "bare", L"", false); // no bytes at all
    EXPECT_EQ(store.ReadValue(LM, kTop, "with", ""), "12:00:00");
    EXPECT_EQ(store.ReadValue(LM, kTop, "without", ""), "12:00:00");
    EXPECT_EQ(store.ReadValue(LM, kTop, "inner", ""), "before");
    // The value exists with zero bytes of data, which is an empty text and not a missing one, so
    // "fb" must not come back.
    EXPECT_EQ(store.ReadValue(LM, kTop, "bare", "fb"), "");
}

// Text is UTF-8 on the store's side and UTF-16 in the registry: the two bytes C3 A9 become the
// single character 00E9, and reading turns it back.
TEST_F(RegistryStoreTest, WritesTextAsRegSzThatOtherReadersRead)
{
    RegistryStore store(layout_);
    store.WriteValue(LM, kJob1, "jobname", "Morning show \xC3\xA9t\xC3\xA9");
    // An empty name addresses the key's default value.
    store.WriteValue(LM, kJob1, "", "default");
    const auto raw = ReadRaw("LM\\SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job1", "jobname");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->first, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(raw->second, L"Morning show \u00e9t\u00e9");
    EXPECT_EQ(store.ReadValue(LM, kJob1, "jobname", ""), "Morning show \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(store.ReadValue(LM, kJob1, "", ""), "default");
    // The stored bytes end with the NUL, so a reader that takes the bytes as they are (not
    // RegGetValue, which adds one) also finds the end of the text.
    {
        HKEY key = nullptr;
        const std::wstring path = WideFromUtf8(base_ + "\\LM\\" + kJob1);
        ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &key),
                  ERROR_SUCCESS);
        // Left unset on purpose: RegQueryValueExW adds no NUL, so the one checked below has to
        // come from the stored bytes.
        wchar_t data[64];
        DWORD size = sizeof(data);
        EXPECT_EQ(::RegQueryValueExW(key, L"jobname", nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(data), &size),
                  ERROR_SUCCESS);
        ::RegCloseKey(key);
        // 16 characters and the NUL make 34 bytes. It is an assertion because the next line uses
        // size to index the buffer.
        ASSERT_EQ(size, (std::wstring(L"Morning show \u00e9t\u00e9").size() + 1) * sizeof(wchar_t));
        EXPECT_EQ(data[size / sizeof(wchar_t) - 1], L'\0');
    }
    // Both keys of the path were created.
    EXPECT_TRUE(store.KeyExists(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs"));
    // Subkeys come back as bare names, not as full paths.
    EXPECT_EQ(store.SubkeyNames(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs"),
              std::vector<std::string>{"Job1"});
}

// The two roots must not see each other's keys, even under the same path.
TEST_F(RegistryStoreTest, KeyPathsIgnoreCaseAndEmptyPartsAndRootsAreSeparate)
{
    RegistryStore store(layout_);
    // The leading, doubled and trailing backslashes drop out and case is ignored, so this is the
    // same key as kTop.
    store.WriteValue(LM, "\\Software\\\\MIRELDA\\Tessaril\\", "Logevents", "no");
    EXPECT_EQ(store.ReadValue(LM, kTop, "logevents", "yes"), "no");
    // Lookups ignore case, but the name is listed in the spelling it was written with.
    EXPECT_EQ(store.ValueNames(LM, kTop), std::vector<std::string>{"Logevents"});
    EXPECT_EQ(store.ReadValue(CR, kTop, "logevents", "yes"), "yes");
    // This key lies below Winamp.SkinZip\shell in the classes tree, which the next two checks look
    // for under each root.
    store.WriteValue(CR, keys::kPlayerRegistration, "", "\"C:\\Winamp\\winamp.exe\" \"%1\"");
    EXPECT_FALSE(store.KeyExists(LM, "Winamp.SkinZip"));
    EXPECT_TRUE(store.KeyExists(CR, "winamp.skinzip\\SHELL"));
}

TEST_F(RegistryStoreTest, DeleteValueKeepsTheKeyAndDeleteKeyOnlyGoesWithoutSubkeys)
{
    RegistryStore store(layout_);
    store.WriteValue(LM, kJob1, "a", "1");
    store.WriteValue(LM, kJob1, "b", "2");
    // Removes "a", as deletion ignores case too.
    store.DeleteValue(LM, kJob1, "A");
    store.DeleteValue(LM, "SOFTWARE\\Nowhere", "a"); // not created by a deletion
    EXPECT_EQ(store.ReadValue(LM, kJob1, "a", "gone"), "gone");
    EXPECT_EQ(store.ReadValue(LM, kJob1, "b", ""), "2");
    EXPECT_FALSE(store.KeyExists(LM, "SOFTWARE\\Nowhere"));

    // A key with subkeys is left as it is, without an error, so a caller has to delete from the
    // deepest key upwards.
    store.DeleteKey(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs"); // has Job1 below it
    EXPECT_TRUE(store.KeyExists(LM, kJob1));
    // Still holds the value "b". Values do not stop a deletion, only subkeys do.
    store.DeleteKey(LM, kJob1);
    EXPECT_FALSE(store.KeyExists(LM, kJob1));
    EXPECT_TRUE(store.KeyExists(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs"));
    store.DeleteKey(LM, kJob1); // already gone: nothing happens
}

// A Transaction that ends without Commit undoes the changes made since it began. A nested commit
// only hands its changes to the enclosing scope, which can still undo them.
TEST_F(RegistryStoreTest, ARolledBackScopeTakesBackItsOwnChangesOnly)
{
    RegistryStore store(layout_);
    store.WriteValue(LM, kTop, "outer", "before");
    store.WriteValue(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job2", "jobname", "two");
    {
        Transaction outer(store);
        store.WriteValue(LM, kTop, "outer", "1");
        {
            Transaction kept(store);
            store.WriteValue(LM, kTop, "kept", "1");
            kept.Commit();
        }
        {
            // Covers the four kinds of undo: an overwritten value, a newly created key, a deleted
            // key with its values, and a deleted value.
            Transaction dropped(store);
            store.WriteValue(LM, kTop, "outer", "changed");
            store.WriteValue(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job3", "jobname", "new");
            store.DeleteKey(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job2");
            store.DeleteValue(LM, kTop, "kept");
        }
        // Back to the state at the start of the dropped scope, which is "1", and not to "before",
        // which the still open outer scope replaced.
        EXPECT_EQ(store.ReadValue(LM, kTop, "outer", ""), "1");
        EXPECT_EQ(store.ReadValue(LM, kTop, "kept", ""), "1");
        EXPECT_FALSE(store.KeyExists(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job3"));
        EXPECT_EQ(store.ReadValue(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job2", "jobname", ""),
                  "two");
        outer.Commit();
    }
    EXPECT_EQ(store.ReadValue(LM, kTop, "outer", ""), "1");

    {
        Transaction outer(store);
        store.WriteValue(LM, kTop, "later", "1");
        // Creates three keys at once. Rolling back must remove all of them, not just the deepest,
        // as the check on "SOFTWARE\\Other" below shows.
        store.WriteValue(LM, "SOFTWARE\\Other\\Deep\\Key", "v", "x");
        // Declared after outer and therefore destroyed before it, which keeps the scopes properly
        // nested.
        Transaction inner(store);
        store.DeleteValue(LM, kTop, "outer");
        inner.Commit();
    } // the outer scope rolls back, and the inner commit with it
    EXPECT_EQ(store.ReadValue(LM, kTop, "later", "no"), "no");
    EXPECT_EQ(store.ReadValue(LM, kTop, "outer", ""), "1");
    EXPECT_FALSE(store.KeyExists(LM, "SOFTWARE\\Other"));
}

// Jobs are numbered without gaps, so deleting one moves the later ones down: of jobs 1, 2 and 3,
// the old 2 and 3 become 1 and 2, the count drops to 2 and the key Job3 disappears.
TEST_F(RegistryStoreTest, DeleteJobsRenumbersOnTheRegistry)
{
    RegistryStore store(layout_);
    const std::string jobs = "SOFTWARE\\Mirelda\\Tessaril\\Jobs";
    store.WriteValue(LM, jobs, "jobno", "3");
    for (int n = 1; n <= 3; ++n)
        store.WriteValue(LM, jobs + "\\Job" + std::to_string(n), "jobname",
                         "job " + std::to_string(n));
    // The index counts from 0 while the key names count from 1.
    DeleteJobs(store, 0, DateTime{}); // job 1
    EXPECT_EQ(store.ReadValue(LM, jobs, "jobno", ""), "2");
    EXPECT_EQ(store.ReadValue(LM, jobs + "\\Job1", "jobname", ""), "job 2");
    EXPECT_EQ(store.ReadValue(LM, jobs + "\\Job2", "jobname", ""), "job 3");
    EXPECT_FALSE(store.KeyExists(LM, jobs + "\\Job3"));
}

TEST_F(RegistryStoreTest, AnEmptyUserTreeGetsTheOlderMachineTreeOnce)
{
    // Written before any store exists, because the constructor decides whether to copy.
    WriteText("Legacy\\SOFTWARE\\Mirelda\\Tessaril", "logevents", L"no", false);
    WriteText("Legacy\\SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job1", "jobname", L"News", true);
    const DWORD number = 7;
    // ReadValue treats a number as no text, so this value is checked through ReadRaw: the copy
    // must keep the types it finds.
    WriteRaw("Legacy\\SOFTWARE\\Mirelda\\Tessaril\\Jobs", "odd", REG_DWORD, &number, 4);
    {
        RegistryStore store(layout_);
        EXPECT_TRUE(store.CopiedLegacyTree());
        EXPECT_EQ(store.ReadValue(LM, kTop, "logevents", "yes"), "no");
        EXPECT_EQ(store.ReadValue(LM, kJob1, "jobname", ""), "News");
        const auto raw = ReadRaw("LM\\SOFTWARE\\Mirelda\\Tessaril\\Jobs", "odd");
        ASSERT_TRUE(raw);
        EXPECT_EQ(raw->first, static_cast<DWORD>(REG_DWORD));
        // Makes a second copy visible, since copying again would bring back "no".
        store.WriteValue(LM, kTop, "logevents", "yes");
    }
    // The user tree is the program's from now on: the machine tree is not copied over it again.
    RegistryStore again(layout_);
    EXPECT_FALSE(again.CopiedLegacyTree());
    EXPECT_EQ(again.ReadValue(LM, kTop, "logevents", ""), "yes");
    // Copying leaves the source as it was, and later writes by the store do not reach it.
    EXPECT_EQ(ReadRaw("Legacy\\SOFTWARE\\Mirelda\\Tessaril", "logevents")->second, L"no");
}

TEST_F(RegistryStoreTest, WhatWindowsRedirectedOfTheOlderTreeIsLaidOverIt)
{
    // Machine tree and redirected writes, as an unelevated 32-bit program left them on 64-bit
    // Windows: the redirected values are the ones it last saw.
    WriteText("Legacy\\SOFTWARE\\Mirelda\\Tessaril", "logevents", L"no", true);
    WriteText("Legacy\\SOFTWARE\\Mirelda\\Tessaril", "lowcpu", L"yes", true);
    WriteText("Legacy\\SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job1", "jobname", L"News", true);
    // "logevents" is in both trees, so it shows which one wins. "lowcpu" and Job1 exist only in
    // the machine tree and Job2 only here, so they show that the trees are merged and not
    // exchanged.
    WriteText("Virtual\\SOFTWARE\\WOW6432Node\\Mirelda\\Tessaril", "logevents", L"yes", true);
    WriteText("Virtual\\SOFTWARE\\WOW6432Node\\Mirelda\\Tessaril\\Jobs\\Job2", "jobname", L"Sports",
              true);
    {
        RegistryStore store(layout_);
        EXPECT_TRUE(store.CopiedLegacyTree());
        EXPECT_EQ(store.ReadValue(LM, kTop, "logevents", ""), "yes");
        EXPECT_EQ(store.ReadValue(LM, kTop, "lowcpu", ""), "yes");
        EXPECT_EQ(store.ReadValue(LM, kJob1, "jobname", ""), "News");
        EXPECT_EQ(store.ReadValue(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job2", "jobname", ""),
                  "Sports");
    }

    // Only redirected writes (32-bit Windows keeps them without WOW6432Node): they alone are
    // the older tree.
    RemoveRegistryTree({RegistryHive::CurrentUser, base_});
    // The whole test tree was just removed, so the user tree is empty again and a new store may
    // copy.
    WriteText("Virtual\\SOFTWARE\\Mirelda\\Tessaril", "trimlog", L"64", true);
    RegistryStore store(layout_);
    EXPECT_TRUE(store.CopiedLegacyTree());
    EXPECT_EQ(store.ReadValue(LM, kTop, "trimlog", ""), "64");
}

// One value of its own is enough to stop the copy, and nothing is merged in: "logevents" stays
// missing although the older tree has it.
TEST_F(RegistryStoreTest, AUserTreeWithSettingsIsNeverOverwritten)
{
    WriteText("Legacy\\SOFTWARE\\Mirelda\\Tessaril", "logevents", L"no", true);
    WriteText("LM\\SOFTWARE\\Mirelda\\Tessaril", "lowcpu", L"yes", true);
    RegistryStore store(layout_);
    EXPECT_FALSE(store.CopiedLegacyTree());
    EXPECT_EQ(store.ReadValue(LM, kTop, "logevents", "fb"), "fb");
    EXPECT_EQ(store.ReadValue(LM, kTop, "lowcpu", ""), "yes");

    // The older machine tree is optional in a layout, and a store without one reports no copy.
    layout_.legacy_machine.reset();
    RegistryStore without_legacy(layout_);
    EXPECT_FALSE(without_legacy.CopiedLegacyTree());
}

TEST_F(RegistryStoreTest, PlayerFolderComesFromTheRegistration)
{
    RegistryStore store(layout_);
    EXPECT_EQ(PlayerFolder(store), "\\"); // no registration: a folder without a player
    store.WriteValue(CR, keys::kPlayerRegistration, "",
                     "\"C:\\Program Files\\Winamp\\winamp.exe\" \"%1\"");
    // The program is the quoted first part of the command. Its file name is cut off, the closing
    // backslash stays, and the "%1" argument is dropped.
    EXPECT_EQ(PlayerFolder(store), "C:\\Program Files\\Winamp\\");
}

// Looks only at a default layout and opens no store, so the user's real settings stay untouched.
TEST(RegistryStoreDefaults, TheProgramsTreeLivesUnderTheCurrentUser)
{
    const RegistryLayout layout;
    EXPECT_EQ(layout.local_machine.hive, RegistryHive::CurrentUser);
    EXPECT_EQ(layout.local_machine.path, "");
    EXPECT_EQ(layout.classes_root.hive, RegistryHive::ClassesRoot);
    // Guards the dereference in the next line.
    ASSERT_TRUE(layout.legacy_machine);
    EXPECT_EQ(layout.legacy_machine->hive, RegistryHive::LocalMachine);
    ASSERT_TRUE(layout.legacy_virtual_store);
    EXPECT_EQ(layout.legacy_virtual_store->hive, RegistryHive::CurrentUser);
    EXPECT_EQ(layout.legacy_virtual_store->path, "Software\\Classes\\VirtualStore\\MACHINE");
}

} // namespace
} // namespace tessaril
