/*
 * Checks how the command manager's key bindings and macros get to and from disk, both as XML in
 * the user data folder and as a binary record stream in the program folder. The tests share one
 * fixture, which provides the manager, registers the folders and holds a lock on the program
 * folder's binary file while a test runs. A typical test registers commands, binds keys, saves or
 * feeds in hand-built bytes or attribute trees, and then compares key texts, pending counts and
 * recorded alerts. Expected bytes are spelled out in full, so a change to either stored format
 * shows up here as a failure.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "framework/app/GMacroCommand.h"
#include "framework/app/KeyCommandsFile.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/window/UMenu.h"
#include "framework/persistence/FAlertHook.h"
#include "tests/framework/app/CommandTestSupport.h"
#include "tests/support/RecordedAlerts.h"
#include "tests/support/TempHome.h"

namespace {

// A reference to the shared list, not a copy, so that the tests see entries recorded after this
// line was initialised.
std::vector<std::string>& alerts = testsupport::recordedAlerts();
using testsupport::readFile;
using testsupport::writeFile;

// True for directories as well as files. A stat that fails for another reason, such as a folder
// that may not be searched, also counts as not existing.
bool exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// Takes ints because values such as 0xE8 would be a narrowing error in a list of signed chars.
// Appending one by one keeps embedded zeros, which a C string constructor would take for the end.
std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(char(v));
    return s;
}

// Adds real files to the command fixture: a folder set per process, the paths of both key command
// files and the lock. GoogleTest calls TearDown even when an assertion in SetUp fails, so TearDown
// has to cope with a half-finished SetUp.
class KeyCommandFiles : public commandtest::CommandFixture
{
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        // The process id keeps the folder names of test processes running side by side apart. Both
        // folder lookups below depend on this registration.
        ASSERT_TRUE(registerStandardFolders(("KeyCommandFileTest" + std::to_string(getpid())).c_str()));
        FString folder;
        ASSERT_TRUE(getStandardFolderText(kFolderUserData, folder));
        userFolder = folder.text();
        ASSERT_TRUE(getStandardFolderText(kFolderProgram, folder));
        // Only the binary file is found through the program folder. The XML file belongs to the
        // user data folder, see xmlPath.
        binaryPath = std::string(folder.text()) + "/Key Commands.bin";
        // The binary file lies in the program folder, which every shard of
        // this executable shares: one test at a time uses it.
        programLock = ::open((std::string(folder.text()) + "/KeyCommandFileTest.lock").c_str(), O_CREAT | O_RDWR, 0644);
        ASSERT_GE(programLock, 0);
        // Blocks until another holder lets go. The leftover binary file is deleted only after
        // this, since deleting it earlier could take it away from a test still running in another
        // process.
        ASSERT_EQ(0, ::flock(programLock, LOCK_EX));
        ::unlink(binaryPath.c_str());
        testsupport::recordAlerts();
    }
    void TearDown() override
    {
        // The alert function is a process-wide hook, so it is reset here rather than left for
        // whichever test runs next.
        setQuestionAlertFunction(nullptr);
        ::unlink(binaryPath.c_str());
        // Still -1 if SetUp stopped before opening the lock file. Closing the descriptor gives up
        // the flock, and as the binary file is deleted before that, the next holder starts without
        // one.
        if (programLock >= 0)
            ::close(programLock);
        // Undoes SetUp in reverse: the folders go first, the base fixture last.
        unregisterStandardFolders();
        CommandFixture::TearDown();
    }
    std::string xmlPath() const { return userFolder + "/Key Commands.xml"; }

    // Three commands with none, one and two keys.
    void fill()
    {
        manager.addCommand("File", "Open", nullptr);
        manager.addCommand("Edit", "Copy", nullptr);
        // The three numbers of a key code are a character, a virtual key and the modifiers. Here
        // 'c' with modifier 4 gives the text Ctrl+C.
        manager.addKeyCommand("Edit", "Copy", UKeyCode('c', 0, 4));
        manager.addCommand("Edit", "Paste", nullptr);
        manager.addKeyCommand("Edit", "Paste", UKeyCode('v', 0, 4));
        // A key without a character: virtual key 21 with modifier 1 is written as Shift+Insert. As
        // the second key of Paste it forces the list form in XML.
        manager.addKeyCommand("Edit", "Paste", UKeyCode(0, 21, 1));
    }
    // Gives the key list in parentheses, for example "(Ctrl+V, Shift+Insert)", or "-" when the
    // manager reports no keys. An unknown command and one without keys can therefore look the same
    // here.
    std::string keysOf(const char* category, const char* name)
    {
        FString text;
        return manager.getKeyListText(category, name, text) ? text.text() : "-";
    }

    // As a member it exists before SetUp and until after TearDown, so the folders are both
    // registered and unregistered within its lifetime.
    testsupport::TempHome home;
    std::string userFolder;
    std::string binaryPath;
    int programLock = -1;
};

// Pins the XML layout. A command without keys has no Key entry, one key is a plain string and
// several become a list. Macro keys stand under Categories like other keys, while the steps of a
// macro stand under Macros.
TEST_F(KeyCommandFiles, XmlFileGoldenBytes)
{
    fill();
    // Must come before addMacro, which returns null while macros are disabled.
    manager.setMacrosEnabled(true);
    GMacroCommand* macro = manager.addMacro("Twice", nullptr);
    macro->addCommand(manager.findCommand("Edit", "Copy"));
    macro->addCommand(manager.findCommand("Edit", "Paste"));
    // A macro is a command of the category "Macro", so it is bound through the same call as any
    // other command.
    manager.addKeyCommand("Macro", "Twice", UKeyCode('t', 0, 4));
    saveKeyCommandsFile();
    const std::string expected =
        "<KeyCommands>\r\n"
        "   <list name=\"Categories\" type=\"list\">\r\n"
        "      <item>\r\n"
        "         <string name=\"Name\" value=\"File\"/>\r\n"
        "         <list name=\"Commands\" type=\"list\">\r\n"
        "            <item>\r\n"
        "               <string name=\"Name\" value=\"Open\"/>\r\n"
        "            </item>\r\n"
        "         </list>\r\n"
        "      </item>\r\n"
        "      <item>\r\n"
        "         <string name=\"Name\" value=\"Edit\"/>\r\n"
        "         <list name=\"Commands\" type=\"list\">\r\n"
        "            <item>\r\n"
        "               <string name=\"Name\" value=\"Copy\"/>\r\n"
        "               <string name=\"Key\" value=\"Ctrl+C\"/>\r\n"
        "            </item>\r\n"
        "            <item>\r\n"
        "               <string name=\"Name\" value=\"Paste\"/>\r\n"
        "               <list name=\"Key\" type=\"string\">\r\n"
        "                  <item value=\"Ctrl+V\"/>\r\n"
        "                  <item value=\"Shift+Insert\"/>\r\n"
        "               </list>\r\n"
        "            </item>\r\n"
        "         </list>\r\n"
        "      </item>\r\n"
        "      <item>\r\n"
        "         <string name=\"Name\" value=\"Macro\"/>\r\n"
        "         <list name=\"Commands\" type=\"list\">\r\n"
        "            <item>\r\n"
        "               <string name=\"Name\" value=\"Twice\"/>\r\n"
        "               <string name=\"Key\" value=\"Ctrl+T\"/>\r\n"
        "            </item>\r\n"
        "         </list>\r\n"
        "      </item>\r\n"
        "   </list>\r\n"
        "   <list name=\"Macros\" type=\"list\">\r\n"
        "      <item>\r\n"
        "         <string name=\"Name\" value=\"Twice\"/>\r\n"
        "         <list name=\"Commands\" type=\"list\">\r\n"
        "            <item>\r\n"
        "               <string name=\"Category\" value=\"Edit\"/>\r\n"
        "               <string name=\"Name\" value=\"Copy\"/>\r\n"
        "            </item>\r\n"
        "            <item>\r\n"
        "               <string name=\"Category\" value=\"Edit\"/>\r\n"
        "               <string name=\"Name\" value=\"Paste\"/>\r\n"
        "            </item>\r\n"
        "         </list>\r\n"
        "      </item>\r\n"
        "   </list>\r\n"
        "</KeyCommands>\r\n";
    // Compares the whole file, including indentation, the CRLF line ends and the order in which
    // the categories were added.
    EXPECT_EQ(expected, readFile(xmlPath()));

    // Read back into a manager holding the same commands, with another macro of that name.
    manager.removeAllKeyCommands();
    // The saved macro is replaced by one with a different single step, so that the load has
    // something to overwrite.
    manager.removeCommand("Macro", "Twice");
    manager.addMacro("Twice", nullptr)->addCommand(manager.findCommand("File", "Open"));
    manager.addKeyCommand("File", "Open", UKeyCode('o', 0, 4)); // stored without keys: taken away
    loadKeyCommandsFile();
    auto* restored = cmCast<GMacroCommand>(manager.findCommand("Macro", "Twice"));
    ASSERT_NE(nullptr, restored);
    // Two steps, Copy and Paste. Three would mean that the stored steps were appended to the Open
    // step already there.
    ASSERT_EQ(2, restored->getCommandCount());
    // Compares pointers: a restored step refers to the registered command itself, not to a new one
    // of the same name.
    EXPECT_EQ(manager.findCommand("Edit", "Paste"), restored->getCommandAt(1));
    EXPECT_EQ(1, manager.findCategory("Macro")->getCommandCount());
    EXPECT_EQ("(Ctrl+T)", keysOf("Macro", "Twice"));
    EXPECT_EQ("-", keysOf("File", "Open"));
    EXPECT_EQ("(Ctrl+C)", keysOf("Edit", "Copy"));
    EXPECT_EQ("(Ctrl+V, Shift+Insert)", keysOf("Edit", "Paste"));
    EXPECT_FALSE(isKeyCommandsFileDamaged());
    EXPECT_TRUE(alerts.empty());
}

// Covers the binary form in both directions, first byte by byte for one command without keys and
// then as a save and load of several.
TEST_F(KeyCommandFiles, BinaryGoldenBytesAndRoundTrip)
{
    manager.addCommand("Edit", "Open", nullptr);
    FMemoryStream out;
    {
        // The inner scope destroys the archive before the stream's contents are examined.
        FObjectArchive archive(&out, true);
        EXPECT_TRUE(manager.save(archive));
    }
    // Little-endian layout: a count of 1, then for each string a 4-byte length that includes the
    // closing zero (5 for "Edit") and its characters, then three key bytes. That makes 4 + 9 + 9 +
    // 3 = 25 bytes. A command without keys still gets a record, with three zeros as its key.
    const std::string one = bytes({1, 0, 0, 0, 5, 0, 0, 0, 'E', 'd', 'i', 't', 0, 5, 0, 0, 0, 'O', 'p', 'e', 'n', 0, 0, 0, 0});
    EXPECT_EQ(one, std::string(reinterpret_cast<const char*>(out.getData()), size_t(out.getSize())));

    // Keys first in array order, then the commands without keys; keys of
    // unregistered commands are left out.
    fill();
    // Nothing named Gone/Away is registered, so this binding can only wait. The checks after the
    // load show that it did not come back from the stream.
    manager.addKeyCommand("Gone", "Away", UKeyCode(0, 41, 0));
    FMemoryStream full;
    {
        FObjectArchive archive(&full, true);
        EXPECT_TRUE(manager.save(archive));
    }
    manager.removeAllKeyCommands();
    // Gives Open a key that the stream does not have, to show that a load also takes keys away.
    manager.addKeyCommand("Edit", "Open", UKeyCode('e', 0, 4));
    // Saving left the position at the end of the data, so without this the load would start there.
    full.rewind();
    {
        FObjectArchive archive(&full, false);
        EXPECT_TRUE(manager.load(archive));
    }
    EXPECT_EQ("(Ctrl+C)", keysOf("Edit", "Copy"));
    EXPECT_EQ("(Ctrl+V, Shift+Insert)", keysOf("Edit", "Paste"));
    EXPECT_EQ("-", keysOf("Edit", "Open")); // its zero record took its key away
    EXPECT_EQ("-", keysOf("Gone", "Away"));
    EXPECT_EQ(0, manager.getPendingKeyCommandCount());
    EXPECT_TRUE(alerts.empty());
}

// The stream holds Ctrl+C for Edit/Copy and F2 for View/Late. The first key currently belongs to
// Other, and the second names a command that does not exist yet.
TEST_F(KeyCommandFiles, BinaryRecordsOfMissingCommandsWaitAndTakeKeys)
{
    manager.addCommand("Edit", "Copy", nullptr);
    manager.addCommand("Edit", "Other", nullptr);
    manager.addKeyCommand("Edit", "Other", UKeyCode('c', 0, 4));
    const std::string data = bytes({2, 0, 0, 0, 5, 0, 0, 0, 'E', 'd', 'i', 't', 0, 5, 0, 0, 0, 'C', 'o', 'p', 'y', 0,
                                    'c', 0, 4, 5, 0, 0, 0, 'V', 'i', 'e', 'w', 0, 5, 0, 0, 0, 'L', 'a', 't', 'e', 0, 0,
                                    41, 0});
    FMemoryStream in(const_cast<char*>(data.data()), int32_t(data.size()));
    FObjectArchive archive(&in, false);
    EXPECT_TRUE(manager.load(archive));
    EXPECT_EQ("(Ctrl+C)", keysOf("Edit", "Copy"));
    // A key has one owner: giving Ctrl+C to Copy took it from Other.
    EXPECT_EQ("-", keysOf("Edit", "Other"));
    ASSERT_EQ(1, manager.getPendingKeyCommandCount());
    // Registering the command is enough to claim the waiting key. No second load is needed.
    manager.addCommand("View", "Late", nullptr);
    EXPECT_EQ("(F2)", keysOf("View", "Late"));
}

// Feeds the loader short or inconsistent streams. Each case states the return value and the number
// of bindings left, and a refused stream must raise exactly one alert.
TEST_F(KeyCommandFiles, DamagedBinaryInputIsRefusedWithoutAllocating)
{
    manager.addCommand("Edit", "Copy", nullptr);
    const struct
    {
        const char* what;
        std::string data;
        // Also decides the expected number of alerts: none if true, one if false.
        bool loads;
        // Bindings present afterwards. Loading is not all or nothing: records read before the
        // damage stay, which is why the last case expects 1 although it fails.
        int32_t bindings;
    } cases[] = {
        {"count 1000 over 10 bytes", bytes({0xE8, 3, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), false, 0},
        {"huge count", bytes({0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), false, 0},
        {"no count", bytes({1, 0}), false, 0},
        {"zero count", bytes({0, 0, 0, 0}), true, 0},
        {"negative count", bytes({0xFF, 0xFF, 0xFF, 0xFF}), true, 0},
        {"string longer than the stream",
         bytes({1, 0, 0, 0, 0xFF, 0xFF, 0, 0, 'E', 'd', 'i', 't', 0, 1, 2, 3, 4, 5}), false, 0},
        {"key bytes cut", bytes({1, 0, 0, 0, 5, 0, 0, 0, 'E', 'd', 'i', 't', 0, 5, 0, 0, 0, 'C', 'o', 'p', 'y', 0, 'c'}),
         false, 0},
        {"second record damaged: the first stays",
         bytes({2, 0, 0, 0, 5, 0, 0, 0, 'E', 'd', 'i', 't', 0, 5, 0, 0, 0, 'C', 'o', 'p', 'y', 0, 'c', 0, 4, 9, 0, 0, 0,
                'x', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         false, 1},
    };
    for (const auto& c : cases) {
        // Each case starts without bindings and alerts, so the counts below belong to that case
        // alone.
        manager.removeAllKeyCommands();
        alerts.clear();
        FMemoryStream in(const_cast<char*>(c.data.data()), int32_t(c.data.size()));
        FObjectArchive archive(&in, false);
        EXPECT_EQ(c.loads, manager.load(archive)) << c.what;
        EXPECT_EQ(c.loads ? 0u : 1u, alerts.size()) << c.what;
        EXPECT_EQ(c.bindings, manager.getKeyCommandCount()) << c.what;
    }
    // Looks at the alerts of the last case in the table, as the list is cleared before every case.
    // A case that loads must therefore not be put last.
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ("Could not read keycommands", alerts.back());

    // An over-long name is read past and skipped; the records after it count.
    std::string longName(GKeyCommand::kMaxNameLength + 10, 'n');
    std::string data = bytes({2, 0, 0, 0});
    // Writes the low two bytes of a length and two zeros, so it is right up to 65535. Callers add
    // 1 for the closing zero, which the stored length includes.
    auto lengthOf = [](size_t n) { return bytes({int(n & 0xFF), int((n >> 8) & 0xFF), 0, 0}); };
    // The zero is added as a separate char because a literal "Edit\0" would end at its first zero
    // when appended as a C string.
    data += lengthOf(5) + "Edit" + '\0' + lengthOf(longName.size() + 1) + longName + '\0' + bytes({'x', 0, 4});
    data += lengthOf(5) + "Edit" + '\0' + lengthOf(5) + "Copy" + '\0' + bytes({'c', 0, 4});
    manager.removeAllKeyCommands();
    FMemoryStream in(data.data(), int32_t(data.size()));
    FObjectArchive archive(&in, false);
    EXPECT_TRUE(manager.load(archive));
    EXPECT_EQ("(Ctrl+C)", keysOf("Edit", "Copy"));
    // Only Copy is bound. The Ctrl+X of the over-long name is neither bound nor counted.
    EXPECT_EQ(1, manager.getKeyCommandCount());
}

// Follows a damaged XML file through load, first save and second save. Loading must leave both
// files as they are, and the first save must keep the old contents under another name.
TEST_F(KeyCommandFiles, DamagedFilesStayAndTheXmlIsSetAsideBeforeTheNextSave)
{
    fill();
    // A truncated XML file, and a binary file whose count the bytes cannot hold.
    const std::string truncated = "<KeyCommands>\r\n   <list name=\"Categories\" type=\"list\">\r\n      <item>\r\n";
    ::mkdir(userFolder.c_str(), 0700);
    writeFile(xmlPath(), truncated);
    const std::string binary = bytes({0xE8, 3, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    writeFile(binaryPath, binary);
    manager.removeAllKeyCommands();
    manager.addKeyCommand("Edit", "Copy", UKeyCode('c', 0, 4));

    loadKeyCommandsFile();
    EXPECT_TRUE(isKeyCommandsFileDamaged());
    // One alert only, although neither file can be used.
    EXPECT_EQ(std::vector<std::string>{"Could not read keycommands"}, alerts);
    EXPECT_EQ(truncated, readFile(xmlPath()));
    EXPECT_EQ(binary, readFile(binaryPath));
    EXPECT_EQ("(Ctrl+C)", keysOf("Edit", "Copy")); // the bindings before the read stay

    saveKeyCommandsFile();
    EXPECT_EQ(truncated, readFile(userFolder + "/Key Commands_damaged.xml"));
    EXPECT_NE(std::string::npos, readFile(xmlPath()).find("Ctrl+C"));
    // Saving writes XML only and leaves the binary file alone, even a damaged one.
    EXPECT_EQ(binary, readFile(binaryPath));
    // The save clears the flag. If it stayed set, the next save would set the now good XML aside
    // and overwrite the kept copy.
    EXPECT_FALSE(isKeyCommandsFileDamaged());
    // A good file is simply replaced by the next save.
    saveKeyCommandsFile();
    EXPECT_EQ(truncated, readFile(userFolder + "/Key Commands_damaged.xml"));
}

TEST_F(KeyCommandFiles, MissingXmlFallsBackToTheBinaryFile)
{
    fill();
    // Leaves the commands registered but without keys, so a key found after the load must come
    // from the binary file.
    manager.removeAllKeyCommands();
    writeFile(binaryPath, bytes({1, 0, 0, 0, 5, 0, 0, 0, 'E', 'd', 'i', 't', 0, 5, 0, 0, 0, 'C', 'o', 'p', 'y', 0, 'k',
                                 0, 4}));
    loadKeyCommandsFile();
    EXPECT_EQ("(Ctrl+K)", keysOf("Edit", "Copy"));
    // A missing XML file is not a damaged one, so the next save has nothing to set aside.
    EXPECT_FALSE(isKeyCommandsFileDamaged());
    EXPECT_TRUE(exists(binaryPath));

    // Not persistent: nothing is read or written.
    manager.setPersistent(false);
    manager.removeAllKeyCommands();
    loadKeyCommandsFile();
    // The binary file is still there, as checked above, so zero bindings mean that it was not
    // read.
    EXPECT_EQ(0, manager.getKeyCommandCount());
    saveKeyCommandsFile();
    // Also shows that the earlier load from the binary file did not write an XML file by itself.
    EXPECT_FALSE(exists(xmlPath()));
}

// Builds {"Categories": [{"Name": category, "Commands": [{"Name": name, "Key": keys}]}]}.
FAttributes* keyFile(const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::vector<std::string>>>>>&
                         categories)
{
    // The caller gets the tree with one reference and must release it.
    auto* file = new FAttributes;
    for (const auto& [category, commands] : categories) {
        auto* c = new FAttributes;
        // An empty name leaves the entry out altogether, which is how tests build a category or
        // command without a name.
        if (!category.empty())
            c->setString("Name", category.c_str());
        for (const auto& [name, keys] : commands) {
            auto* k = new FAttributes;
            if (!name.empty())
                k->setString("Name", name.c_str());
            // Mirrors the stored form: one key is a string, several are a list. With no keys the
            // loop does nothing and the set has no Key entry.
            if (keys.size() == 1)
                k->setString("Key", keys[0].c_str());
            else
                for (const std::string& key : keys)
                    k->appendString("Key", key.c_str());
            c->addToSubList("Commands", k);
        }
        file->addToSubList("Categories", c);
    }
    return file;
}

// Covers what a restore does with default keys, keys that change owner, unreadable key texts, and
// names that are missing or too long.
TEST_F(KeyCommandFiles, RestoreRules)
{
    // Ctrl+C is passed to the command itself as its default key, besides the binding added next.
    // The restore below must remove it even so.
    manager.insertCommand(new GCommand("Edit", "Copy", UKeyCode('c', 0, 4)));
    manager.addKeyCommand("Edit", "Copy", UKeyCode('c', 0, 4));
    manager.addCommand("Edit", "Cut", nullptr);
    manager.addKeyCommand("Edit", "Cut", UKeyCode('x', 0, 4));
    manager.addCommand("Edit", "Paste", nullptr);

    FAttributes* file = keyFile({{"Edit",
                                  {{"Copy", {}},
                                   {"Paste", {"Ctrl+X", "Ctrl+V"}},
                                   {"Cut", {"Ctrl+Banana", "Ctrl+W", "", "Fancy+X+Y", "Alt+F4"}}}}});
    // Key texts that cannot be read do not make the restore fail.
    EXPECT_TRUE(manager.restoreAttributes(*file));
    file->release();
    EXPECT_EQ("-", keysOf("Edit", "Copy"));                  // its default key is gone
    EXPECT_EQ("(Ctrl+X, Ctrl+V)", keysOf("Edit", "Paste")); // Ctrl+X moved over from Cut
    EXPECT_EQ("(Ctrl+W, Alt+F4)", keysOf("Edit", "Cut"));   // unknown texts skipped

    // A set without a name ends the restore; what came before stays.
    file = keyFile({{"Edit", {{"Copy", {"Ctrl+C"}}, {"", {"Ctrl+Q"}}, {"Cut", {"Ctrl+T"}}}}});
    EXPECT_FALSE(manager.restoreKeyCommands(*file));
    file->release();
    EXPECT_EQ("(Ctrl+C)", keysOf("Edit", "Copy"));
    // Cut comes after the nameless set, so its Ctrl+T is never reached and it keeps its former
    // keys.
    EXPECT_EQ("(Ctrl+W, Alt+F4)", keysOf("Edit", "Cut"));
    // A category without a name fails in the same way as a command without one.
    file = keyFile({{"", {{"Copy", {"Ctrl+E"}}}}});
    EXPECT_FALSE(manager.restoreKeyCommands(*file));
    file->release();

    // Over-long names skip their entry only.
    const std::string longName(GKeyCommand::kMaxNameLength + 1, 'n');
    // Tries the long name both as a category and as a command, at one character past the limit. Of
    // the three keys only Ctrl+3 has usable names.
    file = keyFile({{longName, {{"Copy", {"Ctrl+1"}}}}, {"Edit", {{longName, {"Ctrl+2"}}, {"Cut", {"Ctrl+3"}}}}});
    EXPECT_TRUE(manager.restoreKeyCommands(*file));
    file->release();
    EXPECT_EQ("(Ctrl+C)", keysOf("Edit", "Copy"));
    EXPECT_EQ("(Ctrl+3)", keysOf("Edit", "Cut"));
    // Skipped entries are dropped, not kept waiting for a command of that name.
    EXPECT_EQ(0, manager.getPendingKeyCommandCount());
}

// Only the first restoreAttributes call may leave keys waiting for commands not yet registered:
// Zoom from the first set waits, Pan from the second is dropped.
TEST_F(KeyCommandFiles, PendingKeysComeFromTheFirstRestoreOnlyAndReturnWithTheirCommand)
{
    FAttributes* first = keyFile({{"View", {{"Zoom", {"Ctrl+Z"}}}}});
    FAttributes* second = keyFile({{"View", {{"Pan", {"Ctrl+P"}}}}});
    manager.restoreAttributes(*first);
    manager.restoreAttributes(*second);
    first->release();
    second->release();
    ASSERT_EQ(1, manager.getPendingKeyCommandCount());
    CmLinkedList pending;
    EXPECT_TRUE(manager.findPendingKeyCommands("View", "Zoom", pending));
    EXPECT_FALSE(manager.findPendingKeyCommands("View", "Pan", pending));

    manager.addCommand("View", "Zoom", nullptr);
    EXPECT_EQ("(Ctrl+Z)", keysOf("View", "Zoom"));
    manager.removeCommand("View", "Zoom");
    // Removing the command takes its binding along, but the key is remembered and comes back when
    // the command is added again.
    EXPECT_EQ(0, manager.getKeyCommandCount());
    manager.addCommand("View", "Zoom", nullptr);
    EXPECT_EQ("(Ctrl+Z)", keysOf("View", "Zoom"));
}

// The category "Macro" is skipped while macros are disabled, even for an ordinary command
// registered under that name.
TEST_F(KeyCommandFiles, MacroCategoryIsIgnoredWithoutTheFlag)
{
    manager.addCommand("Macro", "Mine", nullptr);
    FAttributes* file = keyFile({{"Macro", {{"Mine", {"Ctrl+M"}}}}});
    manager.restoreAttributes(*file);
    EXPECT_EQ("-", keysOf("Macro", "Mine"));
    manager.setMacrosEnabled(true);
    // The same set is read a second time, so its cursors go back to the start first.
    file->resetAllCursors();
    manager.restoreAttributes(*file);
    file->release();
    EXPECT_EQ("(Ctrl+M)", keysOf("Macro", "Mine"));
}

} // namespace

namespace {

// Loads two macros that refer to each other, then repeats the load with macros disabled. The file
// has no Categories section, and the macros are restored all the same.
TEST_F(KeyCommandFiles, MacrosAreReadAndWrittenOnlyWithTheFlag)
{
    manager.addCommand("Edit", "Copy", nullptr);
    manager.addCommand("Edit", "Undo", nullptr);
    manager.setMacrosEnabled(true);
    // Forward references and a step that may not be in a macro.
    const char* xml =
        "<KeyCommands>\r\n"
        "   <list name=\"Macros\" type=\"list\">\r\n"
        "      <item>\r\n"
        "         <string name=\"Name\" value=\"Outer\"/>\r\n"
        "         <list name=\"Commands\" type=\"list\">\r\n"
        "            <item><string name=\"Category\" value=\"Macro\"/><string name=\"Name\" value=\"Inner\"/></item>\r\n"
        "            <item><string name=\"Category\" value=\"Edit\"/><string name=\"Name\" value=\"Undo\"/></item>\r\n"
        "            <item><string name=\"Category\" value=\"Edit\"/><string name=\"Name\" value=\"Gone\"/></item>\r\n"
        "            <item><string name=\"Category\" value=\"Edit\"/><string name=\"Name\" value=\"Copy\"/></item>\r\n"
        "         </list>\r\n"
        "      </item>\r\n"
        "      <item>\r\n"
        "         <string name=\"Name\" value=\"Inner\"/>\r\n"
        "         <list name=\"Commands\" type=\"list\">\r\n"
        "            <item><string name=\"Category\" value=\"Edit\"/><string name=\"Name\" value=\"Copy\"/></item>\r\n"
        "            <item><string name=\"Category\" value=\"Macro\"/><string name=\"Name\" value=\"Outer\"/></item>\r\n"
        "         </list>\r\n"
        "      </item>\r\n"
        "      <item><string name=\"Title\" value=\"No name\"/></item>\r\n"
        "   </list>\r\n"
        "</KeyCommands>\r\n";
    ::mkdir(userFolder.c_str(), 0700);
    writeFile(xmlPath(), xml);
    loadKeyCommandsFile();
    auto* outer = cmCast<GMacroCommand>(manager.findCommand("Macro", "Outer"));
    auto* inner = cmCast<GMacroCommand>(manager.findCommand("Macro", "Inner"));
    ASSERT_NE(nullptr, outer);
    ASSERT_NE(nullptr, inner);
    // Outer lists four steps. Inner is defined later in the file and still resolves, so links
    // cannot depend on the order of the macros.
    ASSERT_EQ(2, outer->getCommandCount()); // Inner and Copy: Undo and the missing one left out
    EXPECT_EQ(inner, outer->getCommandAt(0));
    ASSERT_EQ(1, inner->getCommandCount()); // Outer would make a cycle
    // Outer and Inner only: the item that has a Title but no Name made no macro.
    EXPECT_EQ(2, manager.findCategory("Macro")->getCommandCount());

    // Without the flag no "Macros" section is written, nor read.
    manager.setMacrosEnabled(false);
    FAttributes* stored = new FAttributes;
    manager.storeAttributes(*stored);
    EXPECT_FALSE(stored->contains("Macros"));
    stored->release();
    // Both macros go while the file that defines them stays, so the next load would bring them
    // back if it read that section.
    manager.removeCommand("Macro", "Outer");
    manager.removeCommand("Macro", "Inner");
    loadKeyCommandsFile();
    EXPECT_EQ(nullptr, manager.findCommand("Macro", "Outer"));
    EXPECT_EQ(nullptr, manager.addMacro("Any", nullptr));
}

// A name gives the same macro each time it is asked for. The result is null if an ordinary command
// holds the name or the manager is closed.
TEST_F(KeyCommandFiles, AddMacroFindsOrMakes)
{
    manager.setMacrosEnabled(true);
    auto* menu = manager.createMacroMenu();
    GMacroCommand* macro = manager.addMacro("Mine", "My Macro");
    ASSERT_NE(nullptr, macro);
    EXPECT_EQ(macro, manager.addMacro("Mine", nullptr));
    // The second addMacro call returned the existing macro and added no further menu entry.
    EXPECT_EQ(1, menu->countEntries());
    manager.addCommand("Macro", "Plain", nullptr);
    EXPECT_EQ(nullptr, manager.addMacro("Plain", nullptr));
    manager.setClosed(true);
    EXPECT_EQ(nullptr, manager.addMacro("Other", nullptr));
    manager.setClosed(false);
    // The manager lets go of the menu before the test gives up its own reference.
    manager.removeMacroMenu(menu);
    menu->release();
}

} // namespace
