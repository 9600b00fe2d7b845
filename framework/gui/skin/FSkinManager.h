#pragma once
// The installed skins of an application whose look the user may change: the
// skin packs (a skin folder with its "skin.xml", a description file, or a
// packed skin) found in the application's "Skins" folder, each described by
// its header's texts and preview bitmap; the current and the default skin;
// and the list offered as a menu, whose choice loads the skin.
//
// No module makes a skin manager yet: both classes are registered by name so
// that a host can make them from the class registry.

#include <cstdint>

#include "framework/core/CmArray.h"
#include "framework/core/CmObject.h"
#include "framework/core/FString.h"
#include "framework/foundation/FNPath.h"

class UBitmap;
class UIDescription;
class UMenu;
class UStringListValue;

class FSkinPack : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FSkinPack, CmObject)

public:
    // A pack of no skin (an empty path).
    FSkinPack();
    explicit FSkinPack(const FNPath& path);
    // Shares the path and the preview bitmap, each with a reference of its own.
    FSkinPack(const FSkinPack& other);
    FSkinPack& operator=(const FSkinPack&) = delete;
    ~FSkinPack() override;

    // Another pack of the same path (folder and name, ignoring case).
    bool isEqual(const CmObject* other) const override;

    const FNPath& getPath() const { return *path; }
    const FString& getSkinName() const { return skinName; }
    const FString& getAuthor() const { return author; }
    const FString& getContact() const { return contact; }
    const FString& getComment() const { return comment; }
    UBitmap* getPreview() const { return preview; }

    // The header's "Skin-Name", "Author", "Contact" and "Comment" (an absent
    // text keeps the pack's), and with withPreview its preview bitmap (held
    // with a reference).
    void takeHeader(UIDescription& description, bool withPreview);

private:
    FNPath* path;
    FString skinName;
    FString author;
    FString contact;
    FString comment;
    UBitmap* preview = nullptr;
};

class FSkinManager : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FSkinManager, CmObject)

public:
    // The application's skin loading, installed where it is built: loads the
    // skin at the path, with alerts when asked; true when it was loaded.
    using SkinLoadFunction = bool (*)(const FNPath& path, bool showErrors);

    FSkinManager();
    // Copies of the packs and the default path; no current pack.
    FSkinManager(const FSkinManager& other);
    FSkinManager& operator=(const FSkinManager&) = delete;
    // Releases the packs; the messages still posted to it are dropped.
    ~FSkinManager() override;

    // The process's skin manager: none until a host installs one. A manager
    // that is destroyed while installed clears it.
    static FSkinManager* getInstance();
    static void setInstance(FSkinManager* manager);
    static void setSkinLoadFunction(SkinLoadFunction function);

    // Lists the skins of the application's "Skins" folder (see
    // findSkinsFolder); the skin whose file or folder is named like the
    // default (without extension) becomes the default skin. Answers the
    // number of packs.
    int32_t scanSkins(const char* defaultSkinName);
    // The same over a given folder.
    int32_t scanSkinFolder(const FNPath& folder, const char* defaultSkinName);
    // "Skins" in the module's folder, else "skins" one, two or three levels
    // above it; false when there is none.
    static bool findSkinsFolder(const FNPath& moduleFolder, FNPath& out);

    int32_t countPacks() const { return packs.count(); }
    FSkinPack* getPack(int32_t index) const;
    FSkinPack* getCurrentSkin() const { return current; }
    const FNPath& getDefaultSkinPath() const { return defaultSkin; }

    // Parses the pack's skin and fills the pack's texts and preview. Valid:
    // it parses, and a header "Application" text names this application (any
    // letter case); without that text a skin is valid for every application.
    // With showErrors a parse error or a skin for another application is
    // shown in an alert.
    bool validateSkin(FSkinPack& pack, bool showErrors);
    // Validates through a pack that is discarded.
    bool checkSkin(const FNPath& path, bool showErrors);
    bool hasSkin(const FNPath& path) const;
    // True when the skin is (now) listed: a valid skin is appended.
    bool addSkin(const FNPath& path);
    // Records the loaded skin: its listed pack becomes current, or a new pack
    // with the description's header texts is appended and becomes current.
    void setCurrentSkin(const FNPath& path, UIDescription& description);

    // New: one "Skin-Name - file name" entry per pack, the current one selected.
    UStringListValue* getSkinList() const;
    // A new menu "Skins" of the list; a choice tells the owner "MenuSelect"
    // with the pack's index as "Tag".
    UMenu* buildSkinMenu(CmObject* owner) const;

    // "MenuSelect": posts "loadSkin" with the chosen pack's path to itself,
    // answers 1. "loadSkin": loads the "path" with alerts through the
    // application's skin loading.
    int32_t notify(FMessage& message) override;

private:
    FSkinPack* findPack(const FNPath& path) const;

    CmArray packs;
    FSkinPack* current = nullptr;
    FNPath defaultSkin;
};
