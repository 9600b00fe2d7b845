// The usage profile: counting with its overflow rule, the file "Usage
// Profile" (its bytes and the reading of stored strings), sending it
// through a fake mail program that records its arguments and can fail, and
// the application's part: fired commands counted while profiling is on, the
// setting and the file read at start-up and written with the settings.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "framework/app/GCommand.h"
#include "framework/app/UsageProfile.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FAttributes.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/window/UApplication.h"
#include "framework/gui/window/UController.h"
#include "framework/persistence/GHTMLBrowser.h"
#include "platform/gui/Window.h"
#include "tests/framework/app/ApplicationTestSupport.h"
#include "tests/support/FakeProgram.h"
#include "tests/support/RecordedAlerts.h"
#include "tests/support/TempHome.h"

namespace usageprofiletest {

using Args = std::vector<std::string>;
using testsupport::readFile;
using testsupport::writeFile;

// A plain copy of one list entry. It owns its strings, so it stays valid when the list is emptied,
// and the defaulted comparison covers key, name and count together.
struct Entry
{
    std::string key, name;
    int32_t count;
    bool operator==(const Entry&) const = default;
};

// Keeps the order of the list, so a comparison with an expected vector also checks the order in
// which entries were added. The cast result is used at once: the list may hold only UsageProfile
// objects.
std::vector<Entry> entriesOf(const CmLinkedList& list)
{
    std::vector<Entry> out;
    for (int32_t i = 0; i < list.count(); ++i) {
        auto* e = cmCast<UsageProfile>(list.at(i));
        out.push_back({e->getKey().text(), e->getName().text(), e->getCount()});
    }
    return out;
}

// GoogleTest finds this operator through the namespace of Entry and prints a differing entry as
// key|name|count instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Entry& e)
{
    return out << e.key << "|" << e.name << "|" << e.count;
}

// Runs against a real application object, a temporary home and a recorder that takes the place of
// xdg-email. What SetUp changes outside the fixture, such as PATH, the defaults and the standard
// folders, must be put back in TearDown, because the tests share one process.
class UsageProfileFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setTestMode(true);
        // The process id keeps parallel runs apart and the counter separates the tests of one run,
        // as in UsageProfileTest4711x2 for the second test of process 4711. The saved file holds
        // the same name as its application name.
        name = "UsageProfileTest" + std::to_string(getpid()) + "x" + std::to_string(++runs);
        application = new UApplication(UController::kWindowMode, name.c_str(), false);
        application->setVersion("2.5.1", "");
        ASSERT_TRUE(registerStandardFolders(name.c_str()));
        FString folder;
        ASSERT_TRUE(getStandardFolderText(kFolderUserData, folder));
        // The folder is only looked up here and created right after. The result of mkdir is
        // ignored, so a folder that already exists does no harm.
        userFolder = folder.text();
        ::mkdir(userFolder.c_str(), 0700);
        // The list owns its entries, so removing them also frees those made with new.
        list.setOwnership(CmContainer::kOwned);

        bin = dir.path() + "/bin";
        ::mkdir(bin.c_str(), 0755);
        record = dir.path() + "/record";
        testsupport::writeRecorder(bin + "/xdg-email", record);
        // Copied before setenv, which may invalidate the pointer that getenv returned. A missing
        // PATH becomes an empty string, since a std::string must not be built from null.
        oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        // The recorder's folder comes first, so a lookup of xdg-email finds the recorder before
        // any installed program.
        setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
        ASSERT_NE(GHTMLBrowser::createInstance(), nullptr);
        testsupport::recordAlerts();
    }
    void TearDown() override
    {
        setQuestionAlertFunction(nullptr);
        setenv("PATH", oldPath.c_str(), 1);
        // Removes the report address that one test stores; otherwise later tests in this process
        // would send to it.
        getDefaultPool()->removeDefaults("GApplication");
        // The entries are freed while the application still exists.
        list.removeAll();
        unregisterStandardFolders();
        delete application;
        platform::resetWindowSystem();
        platform::setTestMode(false);
    }
    std::string profilePath() const { return userFolder + "/Usage Profile.xml"; }
    std::string sentPath() const { return userFolder + "/Sent Usage Profile.xml"; }
    // Calls the counting function directly, without any GCommand. fire(5, 4) makes five entries,
    // Command 0 to Command 4, with a count of 4 each: 20 uses, the smallest total that may be
    // sent.
    void fire(int commands, int times)
    {
        for (int c = 0; c < commands; ++c)
            for (int t = 0; t < times; ++t)
                countUsageProfile(list, "GCommandFire-Edit", ("Command " + std::to_string(c)).c_str(), 1);
    }

    testsupport::TempHome home;
    testsupport::TempDir dir;
    std::string name, userFolder, bin, record, oldPath;
    UApplication* application = nullptr;
    CmLinkedList list;
    // Static, because GoogleTest makes a new fixture object for each test and a plain member would
    // start at 0 again.
    static inline int runs = 0;
};

TEST_F(UsageProfileFixture, CountingFindsTheEntryByKeyAndNameAndNeverWraps)
{
    countUsageProfile(list, "GCommandFire-File", "Open", 1);
    countUsageProfile(list, "GCommandFire-File", "Open", 1);
    // The name is the same but the key differs, so this starts a second entry instead of raising
    // the first.
    countUsageProfile(list, "GCommandFire-Edit", "Open", 3);
    countUsageProfile(list, "GCommandFire-File", "Save", 2);
    // Nothing without a key, a name or a positive count.
    countUsageProfile(list, "", "Open", 1);
    countUsageProfile(list, nullptr, "Open", 1);
    countUsageProfile(list, "GCommandFire-File", "", 1);
    countUsageProfile(list, "GCommandFire-File", "Open", 0);
    countUsageProfile(list, "GCommandFire-File", "Open", -4);
    // The five calls before this leave no trace: they neither add an entry nor change a count. The
    // two single uses of Open under File add up to 2.
    EXPECT_EQ(entriesOf(list), (std::vector<Entry>{{"GCommandFire-File", "Open", 2},
                                                   {"GCommandFire-Edit", "Open", 3},
                                                   {"GCommandFire-File", "Save", 2}}));

    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // Added directly, one below the limit, so the next use reaches the largest count exactly and
    // the ones after it would overflow.
    list.add(new UsageProfile("GCommandFire-View", "Zoom", kMax - 1));
    countUsageProfile(list, "GCommandFire-View", "Zoom", 1);
    EXPECT_EQ(cmCast<UsageProfile>(list.at(3))->getCount(), kMax);
    countUsageProfile(list, "GCommandFire-View", "Zoom", 1);
    // Adding the largest count to itself is far beyond 32 bits, so the sum must not be formed in
    // int32_t before the limit is applied.
    countUsageProfile(list, "GCommandFire-View", "Zoom", kMax);
    EXPECT_EQ(cmCast<UsageProfile>(list.at(3))->getCount(), kMax) << "stays at the largest count";
    EXPECT_EQ(list.count(), 4);
}

// Needs no fixture: parseProfile is called without an object and works on the given string alone.
TEST(UsageProfileStrings, SplitByEitherSeparatorAndDroppedWhenIncomplete)
{
    struct Case
    {
        const char* text;
        bool read;
        const char* key;
        const char* name;
        int32_t count;
    };
    // The hyphen before a number belongs to the separator -//B//-, so the sixth case reads
    // 2147483647 and not a negative count. One more, 2147483648, is dropped, not cut to the limit
    // as counting does. The separators may be mixed within one string. An empty key, name or count
    // drops the string, as does a count that is not a number.
    const Case cases[] = {
        {"GCommandFire-File-//A//-Open-//B//-12", true, "GCommandFire-File", "Open", 12},
        {"GCommandFire-File-//A//-Open///7", true, "GCommandFire-File", "Open", 7},
        {"GCommandFire-File///Open-//B//-5", true, "GCommandFire-File", "Open", 5},
        {"K///N///3", true, "K", "N", 3},
        // The first separator of the new kind wins over an earlier old one.
        {"a///b-//A//-c-//B//-1", true, "a///b", "c", 1},
        {"K-//A//-N-//B//-2147483647", true, "K", "N", 2147483647},
        {"-//A//-Open-//B//-3", false, "", "", 0},
        {"K-//A//--//B//-3", false, "", "", 0},
        {"K-//A//-N", false, "", "", 0},
        {"no separators at all", false, "", "", 0},
        {"K-//A//-N-//B//-", false, "", "", 0},
        {"K-//A//-N-//B//-x", false, "", "", 0},
        {"K-//A//-N-//B//-2147483648", false, "", "", 0},
        {"K-//A//-N-//B//-99999999999999999999", false, "", "", 0},
    };
    for (const Case& c : cases) {
        FString key, name;
        // No case expects -1, so a parse that reports success without setting the count is
        // noticed.
        int32_t count = -1;
        ASSERT_EQ(UsageProfiler::parseProfile(c.text, key, name, count), c.read) << c.text;
        // What a rejected string leaves in the three results is not checked; the empty values in
        // the table only fill the fields.
        if (!c.read)
            continue;
        EXPECT_STREQ(key.text(), c.key) << c.text;
        EXPECT_STREQ(name.text(), c.name) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
    }
}

TEST_F(UsageProfileFixture, GoldenFileAndItsReadingBack)
{
    countUsageProfile(list, "GCommandFire-File", "Open", 3);
    countUsageProfile(list, "GCommandFire-Edit", "Undo", 4);
    ASSERT_TRUE(saveUsageProfileFile(list));
    // Compared byte for byte, so line ends, indentation and the order of the elements are all part
    // of the format. Total Actions is the sum of the counts, 3 + 4 = 7, and not the number of
    // entries.
    EXPECT_EQ(readFile(profilePath()), "<UsageProfile>\r\n"
                                       "   <string name=\"Application Name\" value=\"" +
                                           name +
                                           "\"/>\r\n"
                                           "   <string name=\"Application Version\" value=\"2.5.1\"/>\r\n"
                                           "   <list name=\"Profiles\" type=\"string\">\r\n"
                                           "      <item value=\"GCommandFire-File-//A//-Open-//B//-3\"/>\r\n"
                                           "      <item value=\"GCommandFire-Edit-//A//-Undo-//B//-4\"/>\r\n"
                                           "   </list>\r\n"
                                           "   <int name=\"Total Actions\" value=\"7\"/>\r\n"
                                           "</UsageProfile>\r\n");

    // Reading appends to what the list holds.
    CmLinkedList again;
    again.setOwnership(CmContainer::kOwned);
    again.add(new UsageProfile("GCommandFire-View", "Zoom", 1));
    ASSERT_TRUE(loadUsageProfileFile(again));
    // Zoom, added before the reading, keeps its place and the stored entries follow in file order.
    EXPECT_EQ(entriesOf(again), (std::vector<Entry>{{"GCommandFire-View", "Zoom", 1},
                                                    {"GCommandFire-File", "Open", 3},
                                                    {"GCommandFire-Edit", "Undo", 4}}));

    // Strings of an older file, an empty key and a count beyond 32 bits.
    writeFile(profilePath(), "<UsageProfile>\r\n"
                             "   <list name=\"Profiles\" type=\"string\">\r\n"
                             "      <item value=\"GCommandFire-File///Open///5\"/>\r\n"
                             "      <item value=\"-//A//-Lost-//B//-9\"/>\r\n"
                             "      <item value=\"GCommandFire-File-//A//-Huge-//B//-4294967297\"/>\r\n"
                             "      <item value=\"GCommandFire-Edit-//A//-Redo-//B//-2\"/>\r\n"
                             "   </list>\r\n"
                             "</UsageProfile>\r\n");
    CmLinkedList old;
    old.setOwnership(CmContainer::kOwned);
    ASSERT_TRUE(loadUsageProfileFile(old));
    // 4294967297 is 2^32 + 1 and would become 1 if cut to 32 bits; the item is dropped instead.
    // Redo comes after both bad items, so one of them does not end the reading. The file also
    // loads without the application's name, version and total.
    EXPECT_EQ(entriesOf(old), (std::vector<Entry>{{"GCommandFire-File", "Open", 5}, {"GCommandFire-Edit", "Redo", 2}}));
}

TEST_F(UsageProfileFixture, SendingMailsTheFileAndEmptiesTheProfileOnlyWhenTheMailWentOut)
{
    // Exactly at the lower limit: five commands and 5 * 4 = 20 uses.
    fire(5, 4);
    // Lies in the way of the new sent file; after the failed attempt below it is gone as well.
    writeFile(sentPath(), "an older sent profile");

    // The mail program fails: the counts stay and the file keeps its name.
    testsupport::setRecorderStatus(record, 1);
    EXPECT_FALSE(sendUsageProfileFile(list, true, name.c_str()));
    // The attachment already has the sent name, so the profile is renamed before the mail program
    // runs and has to be renamed back when that fails. The first element is the program's own
    // name.
    const Args expected{"xdg-email", "--subject", name, "--body", "", "--attach", sentPath(),
                        "usage-profile@quillmark.example"};
    EXPECT_EQ(testsupport::readRecord(record), expected);
    EXPECT_EQ(list.count(), 5);
    // Kept for the second attempt: the counts do not change in between, so the sent file must then
    // hold the same bytes.
    const std::string saved = readFile(profilePath());
    EXPECT_NE(saved.find("Command 4-//B//-4"), std::string::npos);
    EXPECT_NE(::access(sentPath().c_str(), F_OK), 0);
    EXPECT_TRUE(testsupport::recordedAlerts().empty());

    // It succeeds: the sent file holds the counts, the profile starts again.
    ::unlink(record.c_str());
    // The old record was deleted just before, so the next comparison cannot pass on the arguments
    // of the failed call.
    testsupport::setRecorderStatus(record, 0);
    EXPECT_TRUE(sendUsageProfileFile(list, true, name.c_str()));
    EXPECT_EQ(testsupport::readRecord(record), expected);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(readFile(sentPath()), saved);
    EXPECT_NE(::access(profilePath().c_str(), F_OK), 0);

    // The address is a setting.
    getDefaults("GApplication")->setString("Usage Report Address", "profiles@example.org");
    // The successful sending emptied the list, so it is filled up to the limit again.
    fire(5, 4);
    EXPECT_TRUE(sendUsageProfileFile(list, true, "Subject"));
    // The address is the last argument, after the attachment.
    EXPECT_EQ(testsupport::readRecord(record).back(), "profiles@example.org");
}

TEST_F(UsageProfileFixture, TooFewActionsAreNotSent)
{
    const std::string alert =
        "Too few actions, yet (less than 20). Continue working with the program and try again later.";
    struct Case
    {
        int commands, times;
    };
    // Four commands however often, or five with fewer than 20 uses in all.
    for (const Case c : {Case{4, 10}, Case{5, 3}, Case{0, 0}}) {
        // Each case starts with an empty list and no recorded alerts, so exactly one alert must
        // come from its own call.
        list.removeAll();
        testsupport::recordedAlerts().clear();
        // Case 4, 10 has 40 uses but only four commands; case 5, 3 has five commands but only 15
        // uses. Either shortfall is enough to refuse.
        fire(c.commands, c.times);
        EXPECT_FALSE(sendUsageProfileFile(list, true, name.c_str())) << c.commands;
        EXPECT_EQ(testsupport::recordedAlerts(), (std::vector<std::string>{alert})) << c.commands;
        // A refusal leaves the counts in place, so the user can go on collecting.
        EXPECT_EQ(list.count(), c.commands);
    }
    // Checked once after the loop, so it covers all three cases.
    EXPECT_TRUE(testsupport::readRecord(record).empty()) << "no mail";
    EXPECT_NE(::access(profilePath().c_str(), F_OK), 0) << "nothing saved";
}

TEST_F(UsageProfileFixture, WithoutAFileNothingIsMailed)
{
    // Profiling off: nothing is saved, and there is no file to attach.
    fire(5, 4);
    // The list meets both limits, so it is the missing file that stops the sending, and the counts
    // are kept.
    EXPECT_FALSE(sendUsageProfileFile(list, false, name.c_str()));
    EXPECT_TRUE(testsupport::readRecord(record).empty());
    EXPECT_EQ(list.count(), 5);
}

class ApplicationUsage : public applicationtest::ApplicationFixture
{
protected:
    // May be called more than once in a test; the second call stands for a restart of the program
    // with the same folders and defaults.
    void startApplication()
    {
        // The old application is destroyed before start() makes the next one, so two never exist
        // at once.
        application.reset();
        start(UController::kWindowMode).recordOnly = true;
        ASSERT_TRUE(registerStandardFolders("ApplicationTest"));
        FString text;
        ASSERT_TRUE(getStandardFolderText(kFolderUserData, text));
        userFolder = text.text();
        ::mkdir(userFolder.c_str(), 0700);
    }
    void TearDown() override
    {
        unregisterStandardFolders();
        // The last test leaves profiling switched on in this group; without the removal the
        // setting would reach later tests.
        getDefaultPool()->removeDefaults(GApplication::kDefaultsGroup);
        ApplicationFixture::TearDown();
    }
    std::string profilePath() const { return userFolder + "/Usage Profile.xml"; }
    std::string userFolder;
};

TEST_F(ApplicationUsage, FiredCommandsAreCountedOnlyWhileProfilingIsOn)
{
    startApplication();
    GCommand copy("Edit", "Copy", "Copy");
    GCommand open("File", "Open", "Open...");
    copy.fire(0);
    EXPECT_EQ(application->getUsageProfile().count(), 0);
    application->setUsageProfiling(true);
    EXPECT_TRUE(application->isUsageProfiling());
    copy.fire(0);
    copy.fire(0);
    open.fire(0);
    // The first argument of a GCommand ends up in the key after GCommandFire-, the second is the
    // name; the third, Open..., does not appear. The use of Copy before profiling was switched on
    // is missing, so its count is 2 and not 3.
    EXPECT_EQ(entriesOf(application->getUsageProfile()),
              (std::vector<Entry>{{"GCommandFire-Edit", "Copy", 2}, {"GCommandFire-File", "Open", 1}}));
    application->setUsageProfiling(false);
    open.fire(0);
    // Switching profiling off keeps the entries already counted.
    EXPECT_EQ(application->getUsageProfile().count(), 2);
}

TEST_F(ApplicationUsage, TheSettingAndTheFileAreReadAtStartAndWrittenWithTheSettings)
{
    FDefaultPool* pool = getDefaultPool();
    // Clears the group first, so that the 0 expected below comes from installDefaults and not from
    // an earlier test.
    pool->removeDefaults(GApplication::kDefaultsGroup);
    startApplication();
    ASSERT_TRUE(GApplication::installDefaults());
    EXPECT_EQ(pool->getDefaults(GApplication::kDefaultsGroup)->getInt("Usage Profile"), 0);
    const std::string stored = "<UsageProfile>\r\n"
                               "   <list name=\"Profiles\" type=\"string\">\r\n"
                               "      <item value=\"GCommandFire-File-//A//-Open-//B//-6\"/>\r\n"
                               "   </list>\r\n"
                               "</UsageProfile>\r\n";
    // Written before waitForSkin(), since both halves of this test look at the setting and the
    // profile only after that call.
    writeFile(profilePath(), stored);

    // Off: the file is neither read nor written.
    application->waitForSkin();
    EXPECT_FALSE(application->isUsageProfiling());
    EXPECT_EQ(application->getUsageProfile().count(), 0);
    GApplication::storeSettings();
    // The stored text lacks the application's name, its version and the total that a save writes,
    // so any write would show here.
    EXPECT_EQ(readFile(profilePath()), stored);
    EXPECT_EQ(pool->getDefaults(GApplication::kDefaultsGroup)->getInt("Usage Profile"), 0);

    // On: read at start, counted on, written with the settings.
    pool->setInt(GApplication::kDefaultsGroup, "Usage Profile", 1);
    startApplication();
    application->waitForSkin();
    EXPECT_TRUE(application->isUsageProfiling());
    EXPECT_EQ(entriesOf(application->getUsageProfile()), (std::vector<Entry>{{"GCommandFire-File", "Open", 6}}));
    GCommand open("File", "Open", "Open...");
    open.fire(0);
    GApplication::storeSettings();
    // The 6 uses read from the file and the one fired here make 7. Only this item is searched for,
    // as the rest of a saved file depends on the application's name and version.
    EXPECT_NE(readFile(profilePath()).find("GCommandFire-File-//A//-Open-//B//-7"), std::string::npos);
    EXPECT_EQ(pool->getDefaults(GApplication::kDefaultsGroup)->getInt("Usage Profile"), 1);
}

} // namespace usageprofiletest
