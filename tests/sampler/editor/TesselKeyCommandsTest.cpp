// The editor's commands in the framework's command manager: the three tables
// with their default keys, and the user's own keys, which outlive the tables
// being filled anew at every start-up and Tessel.so's unload and reload.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/app/GCommandManager.h"
#include "framework/app/GKeyCommand.h"
#include "framework/app/KeyCommandsFile.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "sampler/editor/TesselKeyCommands.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/editor/ChildProcess.h"

namespace tesselkeycommandstest {

constexpr uint8_t shift = 1, alt = 2, ctrl = 4;
const UKeyCode kUserKey(0, UKeyCode::kF1 + 1, ctrl); // Ctrl+F2, bound by no table

int32_t countCommands(const GCommandManager& manager)
{
    int32_t commands = 0;
    for (int32_t i = 0; i < manager.getCategoryCount(); ++i)
        commands += manager.getCategoryAt(i)->getCommandCount();
    return commands;
}

// Whether the user's key fires "Page" / "QuickControls".
bool userKeyBound(const GCommandManager& manager)
{
    GKeyCommand* bound = manager.findKeyCommandByKey(kUserKey);
    return bound && bound->getCategory().equals("Page") && bound->getName().equals("QuickControls");
}

TEST(TesselKeyCommands, TheTablesGiveTheirCommandsAndDefaultKeys)
{
    GCommandManager* manager = GCommandManager::getGlobal();
    ASSERT_TRUE(manager);
    manager->addCommand("Earlier", "Command");
    ASSERT_TRUE(initTesselKeyCommands());
    EXPECT_FALSE(manager->findCommand("Earlier", "Command"));
    // 152 rows, "Edit" / "Delete" twice.
    EXPECT_EQ(countCommands(*manager), 151);
    CmLinkedList deleteKeys;
    ASSERT_TRUE(manager->findKeyCommands("Edit", "Delete", deleteKeys));
    ASSERT_EQ(deleteKeys.count(), 2);
    EXPECT_EQ(static_cast<GKeyCommand*>(deleteKeys.at(0))->getKey().code, UKeyCode::kDelete);
    EXPECT_EQ(static_cast<GKeyCommand*>(deleteKeys.at(1))->getKey().code, UKeyCode::kBackspace);

    struct Row
    {
        const char* category;
        const char* name;
        UKeyCode key;
    };
    const Row rows[] = {
        {"Page", "Global", {0, 45, 0}},
        {"Page", "Macro", {0, 51, 0}},
        {"Page", "Envelope", {0, 48, shift}},
        {"Page", "FX", {0, 51, shift}},
        {"Page", "QuickControls", {}},
        {"Edit", "Key Activate", {'A', 0, uint8_t(shift | alt)}},
        {"Edit", "Select All", {'A', 0, ctrl}},
        {"Navigate", "Zoom Out Vertical", {'G', 0, shift}},
        {"Navigate", "Select Right", {0, 14, 0}},
        {"Navigate", "Size HiVel Down", {0, 14, alt}},
        {"Navigate", "Size LoKey Left", {0, 11, ctrl}},
        {"Global", "Choose External Audio Editor", {}},
        {"Program", "Create KeySwitches per Folder", {}},
        {"Sample", "Play", {'P', 0, 0}},
        {"Loop", "Locate End Loop", {0, 16, 0}},
        {"Loop", "Select Release Loop", {'2', 0, 0}},
        {"Loop", "Play Loop", {'P', 0, alt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.category) + "/" + row.name);
        ASSERT_TRUE(manager->findCommand(row.category, row.name));
        CmLinkedList keys;
        const bool bound = manager->findKeyCommands(row.category, row.name, keys);
        EXPECT_EQ(bound, row.key.character != 0 || row.key.code != 0);
        if (bound) {
            const UKeyCode& key = static_cast<GKeyCommand*>(keys.at(0))->getKey();
            EXPECT_EQ(std::toupper(key.character), row.key.character);
            EXPECT_EQ(key.code, row.key.code);
            EXPECT_EQ(key.modifiers, row.key.modifiers);
        }
    }
    // "Select All" of "Edit" and of "Loop" share Ctrl+A; the key-command rules decide which fires.
    EXPECT_TRUE(manager->findCommand("Loop", "Select All"));
}

using TesselKeyCommandsChild = childprocess::ChildProcessTest;

// The user's file with Ctrl+F2 on "Page" / "QuickControls", in the folder Tessel keeps its settings in.
void writeUserKeyFile(GCommandManager& manager)
{
    initTesselKeyCommands();
    CHILD_CHECK(manager.addKeyCommand("Page", "QuickControls", kUserKey));
    CHILD_CHECK(manager.saveKeyCommandsNow());
    manager.removeAllCommands();
}

TEST_F(TesselKeyCommandsChild, AUserKeyReadBeforeTheTablesSurvivesThem)
{
    EXPECT_EXIT(
        {
            CHILD_CHECK(registerStandardFolders("Tessel"));
            GCommandManager* manager = GCommandManager::getGlobal();
            writeUserKeyFile(*manager);
            // The settings (and with them the user's keys) are read before the tables are made.
            FDefaultPool::addLoadCallback(&loadKeyCommandsFile);
            CHILD_CHECK(getDefaultPool()->load());
            initTesselKeyCommands();
            CHILD_CHECK(countCommands(*manager) == 151);
            CHILD_CHECK(userKeyBound(*manager));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(TesselKeyCommandsChild, AUserKeySurvivesTesselsUnloadAndReload)
{
    EXPECT_EXIT(
        {
            CHILD_CHECK(registerStandardFolders("Tessel"));
            GCommandManager* manager = GCommandManager::getGlobal();
            writeUserKeyFile(*manager);
            // Tessel.so reads the user's keys and writes them back when its last instance closes.
            for (int round = 0; round < 2; ++round) {
                VstTestHost host;
                CHILD_CHECK(host.load());
                host.start();
                host.unload();
            }
            initTesselKeyCommands();
            loadKeyCommandsFile();
            CHILD_CHECK(userKeyBound(*manager));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace tesselkeycommandstest
