#pragma once
// Colour themes: named sets of user-editable colours. Items named "scheme."
// and a scheme colour name recolour the application's default scheme; any
// other item tints the skin's theme bitmaps of that name. The one manager of
// the process keeps the themes, knows the current one, stores each theme's
// state in the per-user defaults, offers the themes' presets and tells its
// clients (theme bitmaps, the theme panel) when the theme changes.
//
// Nothing installs a manager by itself; while none is installed every user
// of it goes on without themes.

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FString.h"
#include "framework/gui/controls/UPresetListValue.h"
#include "framework/gui/draw/UColorTheme.h"
#include "framework/gui/window/USchemeSkin.h"

class FPresetList;
class UColor;
class UMenu;

class UColorTheme : public CmObject, public USchemeColorTheme
{
    CM_DECLARE_CLASS(UColorTheme, CmObject)
public:
    // The state's sub-list of items.
    static constexpr const char* kItems = "Items";

    explicit UColorTheme(const char* name = nullptr);
    // The name and clones of the items.
    UColorTheme(const UColorTheme& other);
    UColorTheme& operator=(const UColorTheme&) = delete;
    ~UColorTheme() override = default;

    const FString& getName() const { return name; }
    void setName(const char* text) { name.assign(text ? text : ""); }

    // "Items": one set per item with "id", "red", "green", "blue".
    bool storeAttributes(FAttributes& attributes) override;
    // Named items take the stored channels (missing ones stay), new names are
    // appended, entries without an id are passed over, other items stay.
    bool restoreAttributes(FAttributes& attributes) override;

    // With `create`, a missing name is appended black.
    UColorThemeItem* findItem(const char* itemName, bool create);
    // False when no item has that name.
    bool getColor(UColor& out, const char* itemName);
    // A new colour for the caller: the item's, else the default colour.
    UColor* getColor(const char* itemName);
    // Removes (and so releases) the item; false when it is not one of the theme's.
    bool removeItem(UColorThemeItem* item);
    int32_t countItems() const { return items.count(); }
    UColorThemeItem* getItem(int32_t index) const;

    int32_t countEntries() const override { return countItems(); }
    const UColorThemeItem* getEntry(int32_t index) const override { return getItem(index); }

    // Each channel to 8 bits, shifted into the high byte.
    static void itemToColor(const UColorThemeItem& item, UColor& out);
    // Each channel's high byte / 255.
    static void colorToItem(const UColor& color, UColorThemeItem& item);

private:
    FString name;
    CmLinkedList items; // UColorThemeItem, owned
};

class UColorThemeManager : public CmObject, public IPresetListOwner
{
    CM_DECLARE_CLASS(UColorThemeManager, CmObject)
public:
    static constexpr const char* kDefaultThemeName = "UColorTheme";
    static constexpr const char* kPanelClassName = "UColorThemePanel";
    static constexpr const char* kStateKey = "State";
    static constexpr int32_t kStateVersion = 0;
    // The menu tag of "Edit Theme..."; presets count from 0.
    static constexpr int32_t kEditThemeTag = 10000;

    UColorThemeManager();
    UColorThemeManager(const UColorThemeManager&) = delete;
    UColorThemeManager& operator=(const UColorThemeManager&) = delete;
    // Clears the process-wide pointer when it is this manager.
    ~UColorThemeManager() override;

    // The installed manager, or null.
    static UColorThemeManager* getInstance();
    // Installs (or, with null, removes) the process-wide manager; the caller keeps it.
    static void setInstance(UColorThemeManager* manager);

    // A created theme is appended.
    UColorTheme* findTheme(const char* themeName, bool create);
    // The current theme is left without one when it goes.
    void removeTheme(const char* themeName);
    // Takes "UColorTheme" (made when missing) when there is no current theme.
    UColorTheme* getCurrentTheme();
    // Null: the current theme. The default scheme takes its "scheme." items,
    // then every client is told, in list order.
    void applyTheme(UColorTheme* theme, UColorThemeItem* item);
    // Saves the old theme's state, closes the theme panel and makes the
    // theme of that name (empty: "UColorTheme") current with its stored
    // state. Applying it is left to the skin build and later applyTheme calls.
    void selectTheme(const char* themeName);
    bool saveThemeState(UColorTheme* theme);
    // A missing or foreign stored state leaves the theme as it is.
    bool loadThemeState(UColorTheme* theme);
    // "UColorTheme\<name>": the theme's group in the per-user defaults.
    static FString getStateGroup(const UColorTheme& theme);

    // Clients of equal priority are told newest first.
    void addClient(ColorThemeInterface* client, int16_t priority);
    void removeClient(ColorThemeInterface* client);
    int32_t countClients() const { return clients.count(); }

    // The pool's list "<theme name>ColorTheme", made when missing.
    FPresetList* getPresetList(UColorTheme* theme);
    // "Color Theme": "Edit Theme..." and the current theme's presets; the caller releases it.
    UMenu* buildMenu();
    // "MenuSelect": the panel for kEditThemeTag, else the preset of that tag for the current theme.
    int32_t notify(FMessage& message) override;
    // Brings the open panel to the front, else opens one.
    void openPanel();

    // The preset data of a theme: an attribute set of its state (null for other objects).
    CmObject* createPresetData(CmObject* context) override;
    // Restores a theme from an attribute set; the current theme is applied.
    void applyPresetData(CmObject* context, CmObject* data) override;

    // Before the defaults pool is saved: the installed manager's current theme.
    static void saveCurrentThemeState();

private:
    CmLinkedList themes;  // UColorTheme, owned
    CmLinkedList clients; // ColorThemeClientKey, owned
    UColorTheme* currentTheme = nullptr;
};
