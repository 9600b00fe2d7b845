#pragma once
// The key-command editor of skins that hold the template "KeyCommands": the
// controller binds keys to the command manager's commands, removes and
// resets them, searches commands, shows or hides the macro controls and
// keeps sets of key commands (presets of the preset pool and the files of
// "Alt_Keycommands"). Every change acts on the manager at once; "ok" also
// writes the key-command file.

#include <cstdint>

#include "framework/app/GCommand.h"
#include "framework/gui/controls/UDialogController.h"
#include "framework/gui/controls/UPresetListValue.h"
#include "framework/gui/value/UValueContainer.h"

class FAttributes;
class GCommandInformer;
class GTreeInformer;
class GCommandManager;
class GTreeEntry;
class GTreeView;
class GTreeViewer;
class UKeyCodeEdit;
class UPresetController;
class UStringList;

class GCommandEditController : public UDialogController, public IPresetListOwner
{
    CM_DECLARE_CLASS(GCommandEditController, UDialogController)

public:
    // Value tags.
    static constexpr int32_t kOk = 1;
    static constexpr int32_t kResetAll = 10000;
    static constexpr int32_t kResetCurrent = 10008;
    static constexpr int32_t kShowMacros = 10001;
    static constexpr int32_t kNewMacro = 5000;
    static constexpr int32_t kDeleteMacro = 5001;
    static constexpr int32_t kAddToMacro = 5002;
    static constexpr int32_t kExpandAll = 10002;
    static constexpr int32_t kCollapseAll = 10003;
    static constexpr int32_t kRemoveKeyCommand = 10006;
    static constexpr int32_t kAssignKeyCommand = 10007;
    static constexpr int32_t kFindCommandFromKey = 10005;
    static constexpr int32_t kSearch = 10010;
    static constexpr int32_t kStorageFilter = 10011;
    static constexpr int32_t kImportKeyFile = 10012;
    static constexpr int32_t kStoreAlternateSet = 10013;
    static constexpr int32_t kDeleteAlternateSet = 10014;
    static constexpr int32_t kLoadAlternateSet = 10015;
    static constexpr int32_t kSearchText = 10009;
    static constexpr int32_t kAssignedCommand = 10004;
    // The key list's own value.
    static constexpr int32_t kKeyListTag = 1002;

    // The template's name and the window of the editor.
    static constexpr const char* kTemplateName = "KeyCommands";
    static constexpr int32_t kDialogStyle = 12289;

    GCommandEditController(GCommandManager* manager = nullptr, const char* dialogName = kTemplateName);
    // The manager and the state of the filter; no views, no preset controller.
    GCommandEditController(const GCommandEditController& other);
    GCommandEditController& operator=(const GCommandEditController&) = delete;
    // With changes made, the menus show the keys again and the macro menus are rebuilt.
    ~GCommandEditController() override;

    // ---- IController ----
    int32_t notify(FMessage& message) override;
    UValue* getParameter(const char* name) override;
    bool checkCondition(const char* name) override;
    IController* getController(const char* name) override;
    UView* createView(UIViewElement* element, UIDescription* description) override;
    UView* verifyView(UView* view, UIViewElement* element) override;
    void viewsCreated(UView* root, UIViewElement* element) override;

    void update(CmObject* sender, int32_t code) override;

    // ---- Presets of key commands ----
    // A new set (filtered or not) for the caller, or null when the filtered set holds nothing.
    FAttributes* makeAttributes();
    // An attribute list becomes the manager's key commands; always false.
    bool applyAttributes(CmObject* object);
    CmObject* createPresetData(CmObject* context) override;
    void applyPresetData(CmObject* context, CmObject* data) override;

    // The set as sets store it: the manager's own form, or with the filter
    // on only the marked commands (false when none is marked).
    bool storeSet(FAttributes& attributes);

    // ---- State seen by tests and the built-in editor ----
    GCommandManager* getManager() const { return manager; }
    GCommandInformer* getCommandInformer() const { return commandInformer; }
    GTreeInformer* getMacroInformer() const { return macroInformer; }
    GTreeView* getCommandTreeView() const { return commandTreeView; }
    GTreeViewer* getCommandTreeViewer() const;
    UStringList* getKeyList() const { return keyList; }
    UStringList* getAltKeySetList() const { return altKeySetList; }
    UKeyCodeEdit* getKeyInput() const { return keyInput; }
    UView* getMacroControls() const { return macroControls; }
    UView* getShowMacrosButton() const { return showMacrosButton; }
    bool isModified() const { return modified; }
    // The command of the tree's current entry, or null.
    GCommand* getSelectedCommand() const;
    UValueContainer& getValues() { return values; }

    // The command selected when an editor last closed; both editors open on it.
    static GCommand& lastCommandRecord();

    // The "Key Commands" command: the skin's editor when the current skin has
    // its template; false when none ran.
    static bool openSkinEditor(GCommandManager* manager);

private:
    void assignKeyCommand();
    void removeKeyCommand();
    void resetCurrent();
    void resetAll();
    void toggleMacroControls();
    void expandAll(bool expand);
    void findCommandFromKey();
    void search();
    void setStorageFilter(bool on);
    void storeAlternateSet();
    void deleteAlternateSet();
    void loadAlternateSet();
    // After changes of many keys: the trees rebuilt, the keys listed again.
    void refresh();

    void fillKeyList();
    void updateAssignedCommand();
    void fillAltKeySetList();
    // The file index of the selected set, or -1.
    int32_t selectedSetIndex() const;
    void selectEntryOf(CmObject* object);
    void redrawTree();
    // The key input's key (from its text); false when it is empty.
    bool keyInputKey(UKeyCode& key, FString& text) const;
    void clearKeyInput();
    bool macroControlsShown() const;
    void releaseMacroControls();

    UValueContainer values;
    UPresetController* presetController = nullptr;
    UView* showMacrosButton = nullptr;    // the view tree's
    UView* macroControls = nullptr;       // the view tree's while shown, ours while hidden
    UView* macroControlsParent = nullptr; // the view tree's
    UStringList* keyList = nullptr;       // the view tree's
    UStringList* altKeySetList = nullptr; // the view tree's
    UKeyCodeEdit* keyInput = nullptr;     // the view tree's
    GTreeInformer* macroInformer = nullptr; // the macro tree's, while one is shown
    GCommandManager* manager = nullptr;   // not owned
    GCommandInformer* commandInformer = nullptr; // the tree view's
    GTreeView* commandTreeView = nullptr;        // the view tree's
    bool modified = false;
};
