#include <gtest/gtest.h>

#include "framework/app/GKeyCommand.h"
#include "framework/core/CmLinkedList.h"
#include "tests/framework/app/CommandTestSupport.h"

namespace {

using commandtest::RecordingHandler;
using commandtest::trace;

class KeyCommands : public commandtest::CommandFixture
{
};

constexpr int32_t pack(int32_t modifiers, int32_t code, int32_t character)
{
    return int32_t(uint32_t(modifiers) << 24 | uint32_t(code) << 16 | uint32_t(character));
}

TEST(KeyPacking, NormalizedCodes)
{
    const int32_t letterA = 'A' + UKeyCode::kCharacterCodeOffset;
    const struct
    {
        const char* what;
        UKeyCode key;
        int32_t packed;
    } cases[] = {
        {"a", UKeyCode('a', 0, 0), pack(0, letterA, 0)},
        {"A", UKeyCode('A', 0, 0), pack(0, letterA, 0)},
        {"letter key", UKeyCode(0, uint8_t(letterA), 0), pack(0, letterA, 0)},
        {"letter key with its character", UKeyCode('a', uint8_t(letterA), 0), pack(0, letterA, 0)},
        {"Shift +", UKeyCode('+', 0, 1), pack(0, 0, '+')},
        {"+", UKeyCode('+', 0, 0), pack(0, 0, '+')},
        {"Shift a", UKeyCode('a', 0, 1), pack(1, letterA, 0)},
        {"Ctrl 7", UKeyCode('7', 0, 4), pack(4, '7' + 80, 0)},
        {"Ctrl+Alt +", UKeyCode('+', 0, 6), pack(6, 0, '+')},
        {"modifiers only", UKeyCode(0, 0, 4), pack(4, 0, 0)},
        {"Shift key", UKeyCode(0, 0x36, 1), pack(1, 0x36, 0)},
        {"F2", UKeyCode(0, 41, 0), pack(0, 41, 0)},
        {"high byte", UKeyCode(0xE9, 0, 8), pack(8, 0, 0xE9)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.packed, GKeyCommand::keyCodeOf(c.key)) << c.what;

    GKeyCommand stored("File", "Save", UKeyCode('S', 0, 4));
    EXPECT_EQ('s', stored.getKey().character);
    EXPECT_EQ(pack(4, letterA + ('S' - 'A'), 0), stored.getKeyCode());
}

TEST(KeyPacking, EqualityAndOrderIgnoreTheKey)
{
    GKeyCommand a("Edit", "Copy", UKeyCode('c', 0, 4)), b("Edit", "Copy", UKeyCode(0, 41, 0)), c("Edit", "Cut", {});
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_FALSE(a.isEqual(&c));
    EXPECT_EQ(0, a.compare(&b));
    EXPECT_LT(a.compare(&c), 0);
    GKeyCommand d("File", "A", {});
    EXPECT_LT(c.compare(&d), 0);
}

TEST_F(KeyCommands, BindingRules)
{
    EXPECT_TRUE(manager.addKeyCommand("File", "Save", UKeyCode('s', 0, 4)));
    EXPECT_FALSE(manager.addKeyCommand("Edit", "Select All", UKeyCode('S', 0, 4)));
    EXPECT_STREQ("Save", manager.findKeyCommandByKey(UKeyCode('S', 0, 4))->getName().text());
    EXPECT_TRUE(manager.addKeyCommand("Edit", "Nothing", UKeyCode(0, 0, 4)));
    EXPECT_EQ(1, manager.getKeyCommandCount());

    // Three keys of one command are found together whatever the order they came in.
    manager.addKeyCommand("View", "Zoom", UKeyCode('z', 0, 4));
    manager.addKeyCommand("Edit", "Other", UKeyCode('o', 0, 4));
    manager.addKeyCommand("View", "Zoom", UKeyCode(0, 41, 0));
    manager.addKeyCommand("Audio", "Play", UKeyCode(0, 7, 0));
    manager.addKeyCommand("View", "Zoom", UKeyCode('+', 0, 0));
    CmLinkedList found;
    EXPECT_TRUE(manager.findKeyCommands("View", "Zoom", found));
    EXPECT_EQ(3, found.count());
    CmLinkedList none;
    EXPECT_FALSE(manager.findKeyCommands("View", "Pan", none));

    FString text("untouched");
    EXPECT_FALSE(manager.getKeyListText("View", "Pan", text));
    EXPECT_STREQ("untouched", text.text());
    EXPECT_TRUE(manager.getKeyListText("View", "Zoom", text));
    EXPECT_STREQ("(Ctrl+Z, F2, +)", text.text());

    EXPECT_TRUE(manager.removeKeyCommandByKey(UKeyCode(0, 41, 0)));
    EXPECT_FALSE(manager.removeKeyCommandByKey(UKeyCode(0, 41, 0)));
    EXPECT_TRUE(manager.removeKeyCommands("View", "Zoom"));
    EXPECT_FALSE(manager.removeKeyCommands("View", "Zoom"));
    EXPECT_EQ(3, manager.getKeyCommandCount());
    EXPECT_TRUE(manager.removeAllKeyCommands());
    EXPECT_EQ(0, manager.getKeyCommandCount());
}

TEST_F(KeyCommands, ExecuteAnswers)
{
    RecordingHandler handler("h", 0);
    manager.addHandler(&handler);
    manager.addCommand("Edit", "Nobody", nullptr);
    manager.addKeyCommand("Edit", "Nobody", UKeyCode('n', 0, 4));
    manager.addKeyCommand("Edit", "Nobody", UKeyCode('n', 0, 6));
    manager.addCommand("Edit", "Off", nullptr)->setEnabled(false);
    manager.addKeyCommand("Edit", "Off", UKeyCode('o', 0, 4));
    manager.addKeyCommand("Edit", "Gone", UKeyCode('g', 0, 4));
    manager.addCommand("Edit", "Done", nullptr);
    manager.addKeyCommand("Edit", "Done", UKeyCode(0, 41, 0));
    manager.addKeyCommand("Edit", "Modifier", UKeyCode(0, 0x37, 4));

    const struct
    {
        const char* what;
        UKeyCode key;
        int32_t handlerAnswer;
        bool taken;
    } cases[] = {
        {"performed by nobody, no Alt", UKeyCode('N', 0, 4), 0, false},
        {"performed by nobody, with Alt", UKeyCode('n', 0, 6), 0, true},
        {"disabled command", UKeyCode('o', 0, 4), 0, true},
        {"bound to a missing command", UKeyCode('g', 0, 4), 0, true},
        {"performed", UKeyCode(0, 41, 0), 1, true},
        {"refused", UKeyCode(0, 41, 0), -1, true},
        {"unbound", UKeyCode('q', 0, 4), 1, false},
        {"Ctrl key alone", UKeyCode(0, 0x37, 4), 1, false},
        {"Shift key alone", UKeyCode(0, 0x36, 1), 1, false},
        {"Alt key alone", UKeyCode(0, 0x38, 2), 1, false},
    };
    for (const auto& c : cases) {
        handler.answer = c.handlerAnswer;
        EXPECT_EQ(c.taken, manager.executeKeyCommand(c.key)) << c.what;
    }
    // The action carries the key as pressed, not normalized.
    handler.answer = 1;
    manager.executeKeyCommand(UKeyCode('N', 0, 4));
    EXPECT_EQ(UKeyCode('N', 0, 4).toInt(), handler.lastKeyCommand);
}

TEST_F(KeyCommands, ResetGivesAKeyToTheFirstCommandThatClaimsIt)
{
    manager.insertCommand(new GCommand("View", "Later", UKeyCode('d', 0, 4)));
    manager.insertCommand(new GCommand("Edit", "Earlier", UKeyCode('D', 0, 4)));
    GCommand* both = manager.insertCommand(new GCommand("Edit", "Both", UKeyCode(0, 41, 0)));
    both->addDefaultKey(UKeyCode(0, 42, 0));
    manager.addKeyCommand("Other", "Stray", UKeyCode(0, 43, 0));
    EXPECT_TRUE(manager.resetKeyCommands());
    // "View" came first in category order.
    EXPECT_STREQ("Later", manager.findKeyCommandByKey(UKeyCode('d', 0, 4))->getName().text());
    EXPECT_EQ(nullptr, manager.findKeyCommandByKey(UKeyCode(0, 43, 0)));
    CmLinkedList keys;
    manager.findKeyCommands("Edit", "Both", keys);
    EXPECT_EQ(2, keys.count());
    EXPECT_EQ(3, manager.getKeyCommandCount());
}

} // namespace
