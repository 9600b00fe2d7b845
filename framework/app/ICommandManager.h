#pragma once
// The command layer's doors for components outside the framework's object
// model. Outward, the command manager's face ICommandManager registers,
// removes, runs and lists commands by texts and adds outside handlers.
// Inward, each outside handler (ICommandHandler) is wrapped in a
// GPlugCommandHandler, an ordinary entry of the manager's handler list.
//
// The faces have a fixed slot order and no virtual destructor, so their
// tables match across modules. Results are COM result codes: 0 done, 1 no or
// not found, kInvalidArgument, kResultFailed.
//
// Threads: any thread may call ICommandManager. Off the GUI thread
// executeCommand posts the command's category and name (the command is looked
// up when the GUI thread gets to it); every other operation runs on the GUI
// thread through the messenger while the caller waits, and answers
// kResultFailed (-1 for counts and indexes) when the GUI thread does not get
// to it within kOutsideCallTimeout milliseconds.

#include <cstdint>

#include "framework/core/CmObject.h"

class ICommandHandler : public FUnknown
{
public:
    // 0 performed (with checkOnly: possible), kResultFailed refused, anything else not handled.
    virtual tresult handleCommand(const char* category, const char* name, bool checkOnly) = 0;

protected:
    ~ICommandHandler() = default;
};

// A handler that claims actions only an editor may perform also answers this.
class IEditorCommandHandler : public FUnknown
{
public:
    static constexpr FUID kIID{0x6B9BCBD8, 0xB24F4DFA, 0xA50E2FB9, 0xEC5D18F7};

    // 0 when the handler performs the command in its editor.
    virtual tresult canHandleInEditor(const char* category, const char* name) = 0;

protected:
    ~IEditorCommandHandler() = default;
};

// Out-texts point into the manager's own strings and stay valid until those change.
class ICommandManager : public FUnknown
{
public:
    static constexpr FUID kIID{0x762F3F61, 0x11D14115, 0x92F97AC6, 0xF239460F};

    // 0 when the command exists or was made (it loses its static menu state); 1 when closed.
    virtual tresult registerCommand(const char* category, const char* name) = 0;
    virtual tresult removeCommand(const char* category, const char* name) = 0;
    // Every call adds a wrapper of its own.
    virtual tresult addCommandHandler(ICommandHandler* handler) = 0;
    // Removes the first wrapper of exactly that handler; 1 when there is none.
    virtual tresult removeCommandHandler(ICommandHandler* handler) = 0;
    // On the GUI thread: 0 performed, kResultFailed refused, 1 otherwise; elsewhere 0 at once.
    virtual tresult executeCommand(const char* category, const char* name) = 0;
    // 0 when the command can run now.
    virtual tresult canExecuteCommand(const char* category, const char* name) = 0;
    virtual int32_t getCategoryCount() = 0;
    virtual tresult getCategoryName(int32_t index, const char** name) = 0;
    // -1 when none.
    virtual int32_t findCategory(const char* name) = 0;
    virtual tresult getCategoryTitle(int32_t index, const char** title) = 0;
    // -1 without a category at the index.
    virtual int32_t getCommandCount(int32_t categoryIndex) = 0;
    virtual tresult getCommandName(int32_t categoryIndex, int32_t commandIndex, const char** name) = 0;
    virtual tresult getCommandTitle(int32_t categoryIndex, int32_t commandIndex, const char** title) = 0;
    // -1 when none; kInvalidArgument without the category or a name.
    virtual int32_t findCommand(int32_t categoryIndex, const char* name) = 0;
    // 1 when no command was fired yet.
    virtual tresult getLastCommand(const char** category, const char** name) = 0;

protected:
    ~ICommandManager() = default;
};

// Milliseconds another thread waits for the GUI thread to run its call.
inline constexpr uint32_t kOutsideCallTimeout = 2000;

// An outside handler in the manager's handler list: "Interpret",
// "CanInterpret" and "EditorCanInterpret" become calls of the handler.
class GPlugCommandHandler : public CmObject
{
    CM_DECLARE_CLASS(GPlugCommandHandler, CmObject)

public:
    // Takes a reference on the handler (none for null).
    explicit GPlugCommandHandler(ICommandHandler* handler = nullptr);
    GPlugCommandHandler(const GPlugCommandHandler& other);
    GPlugCommandHandler& operator=(const GPlugCommandHandler&) = delete;
    ~GPlugCommandHandler() override;

    ICommandHandler* getHandler() const { return handler; }
    int32_t notify(FMessage& message) override;

private:
    ICommandHandler* handler;
};
