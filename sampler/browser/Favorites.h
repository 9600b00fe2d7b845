#pragma once
// The user's favourite folders and files, arranged in folders of their own.
// One tree per process, shared by every page: it is read from the file
// "favorites" when the first FavoritesController is built, written back when
// the settings are saved, and released once the last controller is gone.
// The import page shows it as the menu value "favoritesMenu" and edits it in
// the dialog "favoritesDialog". GUI thread only.

#include <cstdint>

#include "framework/app/GTreeInformer.h"
#include "framework/core/CmObject.h"
#include "framework/core/FString.h"
#include "framework/gui/value/UValueContainer.h"

class FPath;
class GEditController;
class GEditUnitController;
class GTree;
class GTreeEntry;
class GTreeView;
class UMenu;

class Favorite : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(Favorite, CmObject)

public:
    Favorite() = default;
    // Holds a reference on the path; without a name the path names it.
    Favorite(FPath* path, const char* name);
    // Shares the path, copies the name.
    Favorite(const Favorite& other);
    Favorite& operator=(const Favorite&) = delete;
    ~Favorite() override;

    FPath* getPath() const { return path; }
    const FString& getName() const { return name; }
    void setName(const char* text) { name.assign(text ? text : ""); }

    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

private:
    FPath* path = nullptr;
    FString name;
};

class FavoritesInformer : public GTreeInformer
{
    CM_DECLARE_CLASS(FavoritesInformer, GTreeInformer)

public:
    FavoritesInformer() = default;
    explicit FavoritesInformer(GTree* tree);
    FavoritesInformer(const FavoritesInformer& other) = default;

    const char* getTitle(CmObject* object) override;
    bool renameEntry(GTreeEntry* entry, const char* text) override;
    int32_t getIcon(CmObject* object, bool open, UBitmap*& bitmap) override;
    int32_t canDrop(CmObject* object, CmObject* target) override;
    bool mayHaveChildren(CmObject* object, GTreeEntry* parent) override;
};

class FavoritesController : public CmObject, public UValueContainer
{
    CM_DECLARE_CLASS(FavoritesController, CmObject)

public:
    enum Tags : int32_t
    {
        kFavoritesMenu = 100,
        kDelete = 101,
        kCreateFolder = 102,
        kClose = 103,
        kAddToFavorites = 0x7fffff9b,
        kOrganizeFavorites = 0x7fffff9c,
    };
    // Menu levels below this show no further submenus, whatever the file holds.
    static constexpr int32_t kMaxMenuDepth = 16;

    // The owner (not referenced) receives "favoriteSelected" and "addToFavorites".
    explicit FavoritesController(CmObject* owner = nullptr);
    FavoritesController(const FavoritesController&) = delete;
    FavoritesController& operator=(const FavoritesController&) = delete;
    ~FavoritesController() override;

    void setOwner(CmObject* value) { owner = value; }
    void addFavorite(FPath* path);
    void rebuildMenu();

    // The process-wide tree, informer and menu; null while no controller lives.
    static GTree* getTree();
    static FavoritesInformer* getInformer();
    static UMenu* getMenu();
    GTreeView* getTreeView() const { return treeView; }

    // CmObject
    void update(CmObject* sender, int32_t code) override;

    // IController
    CmObject* getObject() override { return this; }
    UView* createView(UIViewElement* element, UIDescription* description) override;

private:
    void handle(int32_t tag, int32_t number);
    void deleteSelected();
    void createFolder();
    void appendTreeToMenu(UMenu* menu, GTreeEntry* entry, int32_t depth);
    void releaseEditing();

    CmObject* owner = nullptr;
    GEditController* editController = nullptr;
    GEditUnitController* editUnit = nullptr;
    GTreeView* treeView = nullptr;
    // A dependent of the process-wide tree since its first tree view.
    bool watchingTree = false;
};

// Builds the tree, informer and menu when none exist: from the file, or the
// folders "Samples" and "Instruments" when it cannot be read.
void initFavorites();
// The settings save: writes the tree to the file (whole, to a temporary file
// renamed over the old one); releases the tree only when no controller
// uses it any more. False when the file could not be written.
bool exitFavorites();
// Writes the tree without releasing it; false on failure (the old file stays).
bool saveFavorites();
