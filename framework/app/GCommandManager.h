#pragma once
// The command manager owns every command of the program in categories,
// the key commands that bind keys to them, the list of command handlers and
// the menus that list macros. Its dispatch hands an "Interpret" or
// "CanInterpret" message along a fixed chain: the modal window alone when
// one is open; else the front panel, the front document window, the
// handlers in order (the global manager itself first) and the application.
// The first non-zero answer ends the chain.
//
// One global manager exists for the whole program, made before any other
// start-up code; it is not reference counted. Other managers are plain,
// counted containers (copies, the class factory's).
//
// GUI thread only; outside components reach it through ICommandManager.

#include <cstdint>
#include <vector>

#include "framework/app/GCommand.h"
#include "framework/app/GKeyCommand.h"
#include "framework/app/ICommandManager.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/CmOrderedArray.h"
#include "framework/core/CmObject.h"
#include "framework/gui/window/UKeyCode.h"

class CmContainer;
class FAttributes;
class GAction;
class GMacroCommand;
class UMenu;
class UWindow;

// The user's key commands and macros: an XML object archive in the per-user
// folder; the older binary file is read from the program's folder.
inline constexpr const char* kKeyCommandsFileName = "Key Commands";
inline constexpr const char* kKeyCommandsRootName = "KeyCommands";
inline constexpr const char* kKeyCommandsBinaryFileName = "Key Commands.bin";

class GCommandManager : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(GCommandManager, CmObject)

public:
    static constexpr int32_t kPersistent = 0x1;
    static constexpr int32_t kClosed = 0x2;
    static constexpr int32_t kMacros = 0x4;
    // The command id of the macro menus.
    static constexpr int32_t kMacroMenuTag = 1024;

    // A row of a static command table.
    struct TableEntry
    {
        const char* category;
        const char* name;
        UKeyCode key;
    };

    // The first manager made becomes the global one and its own first handler.
    GCommandManager();
    // All lists, the key commands and the flags; never global.
    GCommandManager(const GCommandManager& other);
    GCommandManager& operator=(const GCommandManager&) = delete;
    ~GCommandManager() override;

    // The program's manager; made on first use if static start-up has not made it yet.
    static GCommandManager* getGlobal();
    bool isGlobal() const;

    // The global manager is not counted (both answer 1); copies and the class
    // factory's managers are, so that whoever made one can let it go.
    uint32_t addRef() override;
    uint32_t release() override;
    // ICommandManager's id answers the outside face.
    tresult queryInterface(const FUID& iid, void** object) override;
    ICommandManager* getFace() { return &face; }

    // ---- flags ----
    int32_t getFlags() const { return flags; }
    bool isPersistent() const { return (flags & kPersistent) != 0; }
    void setPersistent(bool state);
    // While closed nothing can be added; finding, firing, removing and dispatching go on.
    bool isClosed() const { return (flags & kClosed) != 0; }
    void setClosed(bool state);
    bool areMacrosEnabled() const { return (flags & kMacros) != 0; }
    void setMacrosEnabled(bool state);

    // ---- handlers (not counted) ----
    // True when the object is (now) in the list.
    bool addHandler(CmObject* handler);
    bool removeHandler(CmObject* handler);
    // Also in handlers that are command managers themselves, depth first.
    bool removeHandlerDeep(CmObject* handler);
    bool hasHandlerDeep(CmObject* handler) const;
    int32_t getHandlerCount() const { return handlers.count(); }
    CmObject* getHandlerAt(int32_t index) const { return handlers.at(index); }

    // ---- categories ----
    GCommandCategory* findCategory(const char* name) const;
    // False when closed; a category of the same name is not looked for.
    bool addCategory(const char* name);
    // Removes and releases the first category of that name; false in every case.
    bool removeCategory(const char* name);
    int32_t getCategoryCount() const { return categories.count(); }
    GCommandCategory* getCategoryAt(int32_t index) const;
    // Over the categories in order; deleted by the caller.
    CmIterator* newCategoryIterator() const { return categories.newIterator(); }
    // -1 when none.
    int32_t indexOfCategory(const char* name) const;

    // ---- commands ----
    // In the first category of that name only.
    GCommand* findCommand(const char* category, const char* name) const;
    // Takes over the caller's reference, unless it answers null (closed).
    GCommand* insertCommand(GCommand* command);
    // The existing command, or a new one; null when it is missing and the manager is closed.
    GCommand* addCommand(const char* category, const char* name, const char* title = nullptr);
    // Always a new command (null when closed).
    GCommand* createCommand(const char* category, const char* name, const UKeyCode* defaultKey,
                            const char* title = nullptr);
    GCommand* registerCommandWithKey(const char* category, const char* name, const UKeyCode& key);
    // Registers a static table; a table never takes a key from an earlier binding.
    void addCommands(const TableEntry* table, int32_t count);
    // Finds or registers the command in the global manager and appends it (not counted) to the list.
    GCommand* addCommandToList(CmContainer& list, const char* category, const char* name, const char* title = nullptr);
    void removeCommand(const char* category, const char* name);
    void renameCommand(const char* category, const char* oldName, const char* newName);
    void removeAllCommands();
    // The command "Macro" of that name, with the key (when not empty) added to
    // its default keys and bound, or a new macro with that default key; null
    // when closed or without the macros flag.
    GCommand* addMacroWithKey(const char* name, const UKeyCode& key);
    // The macro of that name, or a new one (the macro menus are refilled);
    // null when closed, without the macros flag, or when a "Macro" command of
    // that name is no macro.
    GMacroCommand* addMacro(const char* name, const char* title = nullptr);

    // ---- dispatch ----
    // The action argument is not used: the message carries it.
    int32_t dispatch(GAction* action, FMessage& message);
    // -1 while the messenger is blocked.
    int32_t sendInterpret(GAction* action);
    bool sendCanInterpret(GAction* action);
    int32_t notify(FMessage& message) override;
    // Offers the message's action to the handlers as "EditorCanInterpret";
    // the first that claims it gets the message itself.
    bool askEditorHandlers(FMessage& message);

    // Switches to the next alternate key-command set; true when one was
    // loaded. The key-command editors install it; without it the switch fails.
    using AlternateKeyCommandsToggle = bool (*)();
    static void setAlternateKeyCommandsToggle(AlternateKeyCommandsToggle toggle);
    static AlternateKeyCommandsToggle getAlternateKeyCommandsToggle();

    // ---- key commands ----
    bool addKeyCommand(const char* category, const char* name, const UKeyCode& key);
    // Appends (not counted) the command's key commands in array order; true when one was found.
    bool findKeyCommands(const char* category, const char* name, CmContainer& out) const;
    GKeyCommand* findKeyCommandByKey(const UKeyCode& key) const;
    bool removeKeyCommandByKey(const UKeyCode& key);
    bool removeKeyCommands(const char* category, const char* name);
    bool removeAllKeyCommands();
    bool resetKeyCommands();
    // True when the key was taken (performed, refused, or bound to a missing command).
    bool executeKeyCommand(const UKeyCode& key);
    bool findPendingKeyCommands(const char* category, const char* name, CmContainer& out) const;
    // "(Ctrl+S, F2)"; false with the text untouched when the command has no key.
    bool getKeyListText(const char* category, const char* name, FString& out) const;
    int32_t getKeyCommandCount() const { return keyCommands.count(); }
    GKeyCommand* getKeyCommandAt(int32_t index) const;
    int32_t getPendingKeyCommandCount() const { return pendingKeyCommands.count(); }
    GKeyCommand* getPendingKeyCommandAt(int32_t index) const;

    // ---- files ----
    // "Categories" with each command's keys, and "Macros" with the macros flag.
    bool storeAttributes(FAttributes& attributes) override;
    // Macros, then key commands, then the menus; true.
    bool restoreAttributes(FAttributes& attributes) override;
    bool storeKeyCommands(FAttributes& attributes);
    // False at a category or command without "Name"; what was read before stays.
    bool restoreKeyCommands(FAttributes& attributes);
    // "Macros": each macro's name and the category and name of its commands.
    // Nothing without the macros flag. Restoring replaces the macros of the
    // same names; steps naming commands that do not exist, "Edit" "Undo" and
    // "Edit" "Redo", or a macro that would fire itself are left out.
    bool storeMacros(FAttributes& attributes);
    // Only these macros (commands that are no macro store no steps).
    bool storeMacros(FAttributes& attributes, const std::vector<GCommand*>& macros);
    bool restoreMacros(FAttributes& attributes);
    // "Name" and one "Key" per bound key (untranslated), as the key-command form stores a command.
    void storeCommandKeys(const GCommand& command, FAttributes& commandSet) const;
    // The binary form: a count and one record per key command (commands
    // without keys as records with an all-zero key). Loading refuses a count
    // the stream cannot hold and stops at the first damaged record.
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;
    // Writes "Key Commands" now; false when it could not be written.
    bool saveKeyCommandsNow();
    // The key-command editor of the current skin's template "KeyCommands";
    // false when the skin has none (the built-in editor's place).
    bool openKeyCommandsDialog();

    // ---- menus ----
    // Null without the macros flag.
    UMenu* createMacroMenu();
    void fillMacroMenu(UMenu* menu);
    void refreshMacroMenus();
    bool removeMacroMenu(UMenu* menu);
    // Every command item of the menus shows its command's first key.
    void updateMenuKeys();
    void updateMenuKey(GCommand* command, const UKeyCode& key);
    void invalidateMenu(UWindow* window);

private:
    class Face : public ICommandManager
    {
    public:
        explicit Face(GCommandManager& owner) : owner(owner) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner.queryInterface(iid, object); }
        uint32_t addRef() override { return 1; }
        uint32_t release() override { return 1; }
        tresult registerCommand(const char* category, const char* name) override;
        tresult removeCommand(const char* category, const char* name) override;
        tresult addCommandHandler(ICommandHandler* handler) override;
        tresult removeCommandHandler(ICommandHandler* handler) override;
        tresult executeCommand(const char* category, const char* name) override;
        tresult canExecuteCommand(const char* category, const char* name) override;
        int32_t getCategoryCount() override;
        tresult getCategoryName(int32_t index, const char** name) override;
        int32_t findCategory(const char* name) override;
        tresult getCategoryTitle(int32_t index, const char** title) override;
        int32_t getCommandCount(int32_t categoryIndex) override;
        tresult getCommandName(int32_t categoryIndex, int32_t commandIndex, const char** name) override;
        tresult getCommandTitle(int32_t categoryIndex, int32_t commandIndex, const char** title) override;
        int32_t findCommand(int32_t categoryIndex, const char* name) override;
        tresult getLastCommand(const char** category, const char** name) override;

    private:
        GCommandManager& owner;
    };

    // Whether the caller runs on the GUI thread (without a GUI: the thread
    // that made the manager).
    bool onGuiThread() const;
    // Fires the command of that category and name, or a temporary one when it does not exist.
    int32_t fireByName(const char* category, const char* name);
    // The calls other threads hand to the GUI thread; 0 for other messages.
    int32_t notifyOutside(FMessage& message);

    // Takes the command out of its category and releases it, with its key commands when asked.
    void dropCommand(GCommandCategory* category, GCommand* command, bool withKeyCommands);
    bool hasKeyCode(int32_t code) const;
    // The first key command of the array with that packed code, or -1.
    int32_t indexOfKeyCode(int32_t code) const;
    // Calls the visitor for every command item of every menu bar (submenus included).
    template <class Visitor>
    void forEachMenuItem(Visitor visit);

    CmLinkedList handlers;
    CmLinkedList categories;
    CmLinkedList macroMenus;
    CmOrderedArray keyCommands{0, 10};
    CmLinkedList pendingKeyCommands;
    int32_t flags = kPersistent;
    Face face{*this};
    uint32_t madeOnThread = 0;
};
