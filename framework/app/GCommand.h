#pragma once
// A command: a named operation that menus, keys, values, macros and outside
// components start. It runs no code of its own: firing it sends an action of
// its category and name along the command manager's dispatch chain, where
// windows, handlers or the application perform it. The same chain says
// whether it can run now, which enables its menu items.

#include <cstdint>
#include <vector>

#include "framework/core/CmContainer.h"
#include "framework/core/CmObject.h"
#include "framework/core/FString.h"
#include "framework/gui/window/UKeyCode.h"

class GCommand : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(GCommand, CmObject)

public:
    static constexpr int32_t kEnabled = 0x1;
    static constexpr int32_t kStaticMenuState = 0x2;

    // Empty texts (the class factory's command).
    GCommand();
    // A null title takes the translated name.
    GCommand(const char* category, const char* name, const char* title);
    // The title is the translated name; a key with a non-zero byte becomes a default key.
    GCommand(const char* category, const char* name, const UKeyCode& defaultKey);
    GCommand(const GCommand& other);
    GCommand& operator=(const GCommand&) = delete;
    ~GCommand() override;

    // Texts, default keys (a command assigned to itself keeps its keys) and flags.
    GCommand& assign(const GCommand& other);

    const FString& getCategory() const { return category; }
    const FString& getName() const { return name; }
    const FString& getTitle() const { return title; }
    void setName(const char* text) { name.assign(text ? text : ""); }
    void setTitle(const char* text) { title.assign(text ? text : ""); }
    bool isEnabled() const { return (flags & kEnabled) != 0; }
    void setEnabled(bool state) { flags = state ? (flags | kEnabled) : (flags & ~kEnabled); }
    bool hasStaticMenuState() const { return (flags & kStaticMenuState) != 0; }
    void setStaticMenuState(bool state) { flags = state ? (flags | kStaticMenuState) : (flags & ~kStaticMenuState); }
    int32_t getFlags() const { return flags; }
    void setFlags(int32_t value) { flags = value; }

    int32_t getDefaultKeyCount() const { return int32_t(defaultKeys.size()); }
    // The all-zero key outside 0 .. count - 1.
    UKeyCode getDefaultKeyAt(int32_t index) const;
    // Appends only a key with a non-zero byte; whether it appended.
    bool addDefaultKey(const UKeyCode& key);

    // 1 or more when performed, 0 when nobody performed it, -1 when the
    // command is disabled or the dispatch is locked. keyCode: the packed key
    // that fired it, 0 when no key did.
    virtual int32_t fire(int32_t keyCode);
    // Whether the chain answers "CanInterpret" positively; a menu item of
    // the message reaches the handlers as "CommandMenuItem".
    virtual bool canExecute(FMessage* message);
    // False without the static menu state and for the standard File and Edit commands.
    virtual bool getAvailability();

    // "MenuSelect" fires, "MenuCanSelect" asks: a command can be a menu item's target.
    int32_t notify(FMessage& message) override;
    // A value that reports a non-zero value fires the command.
    void update(CmObject* sender, int32_t code) override;

    // Sets the enabled bit when unavailable or forced, else clears it; the availability.
    bool updateEnabled(bool force);

    // The copy of the last command fired (File commands and "Key Commands" excepted).
    static GCommand& getLastCommand();
    // False for "Edit" "Undo" and "Edit" "Redo" (exact comparison).
    static bool isAllowedInMacro(const char* category, const char* name);

private:
    FString category;
    FString name;
    FString title;
    std::vector<UKeyCode> defaultKeys;
    int32_t flags = kEnabled | kStaticMenuState;
};

// The commands of a category in insertion order (owned).
class GCommandCategory : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(GCommandCategory, CmObject)

public:
    // The title is the translated name.
    explicit GCommandCategory(const char* name = nullptr);
    // Name, title and clones of the commands.
    GCommandCategory(const GCommandCategory& other);
    GCommandCategory& operator=(const GCommandCategory&) = delete;
    ~GCommandCategory() override;

    const FString& getName() const { return name; }
    const FString& getCategory() const { return name; }
    const FString& getTitle() const { return title; }
    int32_t getCommandCount() const { return int32_t(commands.size()); }
    GCommand* getCommandAt(int32_t index) const;
    // The first command of that name, or null.
    GCommand* findCommand(const char* commandName) const;
    // -1 when none.
    int32_t indexOf(const GCommand* command) const;
    // Takes over the caller's reference.
    bool addCommand(GCommand* command);
    // Takes the command out and hands its reference to the caller; false when absent.
    bool detachCommand(GCommand* command);
    const std::vector<GCommand*>& getCommands() const { return commands; }
    // Over the commands in order; deleted by the caller, valid while the category is unchanged.
    CmIterator* newCommandIterator() const;

private:
    FString name;
    FString title;
    std::vector<GCommand*> commands;
};
