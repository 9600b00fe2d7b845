#pragma once
// A macro: a command of the category "Macro" that fires an ordered list of
// other commands. While it replays, the action processors record every
// performed action into one group named after the macro, which enters the
// undo history as a single step.
//
// The list holds the manager's commands without references: a command that
// leaves the manager is first taken out of every macro that lists it
// (removeFromAllMacros), also of macros that are not, or no longer, in a
// manager. A macro never holds itself, directly or through other macros.

#include <cstdint>

#include "framework/app/GCommand.h"
#include "framework/core/CmLinkedList.h"

class GMacroCommand : public GCommand
{
    CM_DECLARE_REGISTERED_CLASS(GMacroCommand, GCommand)

public:
    // Replays nested deeper than this are refused.
    static constexpr int32_t kMaxNesting = 16;

    // Empty texts, no commands (the class factory's macro).
    GMacroCommand();
    // A null title takes the translated name.
    GMacroCommand(const char* name, const char* title);
    // The title is the translated name; a key with a non-zero byte becomes a default key.
    GMacroCommand(const char* name, const UKeyCode& defaultKey);
    // The same command pointers in the same order.
    GMacroCommand(const GMacroCommand& other);
    GMacroCommand& operator=(const GMacroCommand&) = delete;
    ~GMacroCommand() override;

    // 1 when the replay recorded something, else the last command's answer;
    // 0 while a modal window is open or for an empty macro.
    int32_t fire(int32_t keyCode) override;
    // Offered exactly when the first command is.
    bool canExecute(FMessage* message) override;

    // Editing the list. A command already held may be added again; a command
    // that would make the macro hold itself is refused.
    bool addCommand(GCommand* command);
    // 0 the front, the count the end.
    bool insertCommandAt(int32_t index, GCommand* command);
    // The first entry that is this very command.
    bool removeCommand(GCommand* command);
    bool removeCommandAt(int32_t index);
    int32_t getCommandCount() const { return commands.count(); }
    GCommand* getCommandAt(int32_t index) const { return static_cast<GCommand*>(commands.at(index)); }

    // Whether adding the command would make this macro fire itself.
    bool wouldCycle(const GCommand* command) const;
    // Takes every entry of the command out of every macro that exists; the
    // manager calls it before it lets a command go.
    static void removeFromAllMacros(const GCommand* command);

private:
    // Whether this macro fires the target, directly or through its macros.
    bool reaches(const GCommand* target, CmLinkedList& visited) const;

    CmLinkedList commands;
};
