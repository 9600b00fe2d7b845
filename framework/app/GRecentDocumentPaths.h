#pragma once
// The documents opened and saved most recently, most recent first, kept from
// one run to the next with the settings pool. The items of the recent menus
// have it as their target: choosing one opens that entry through the
// application.

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class FNPath;
class GApplication;

class GRecentDocumentPaths : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(GRecentDocumentPaths, CmObject)
public:
    static constexpr int32_t kDefaultMaximum = 10;

    explicit GRecentDocumentPaths(int32_t maximum = kDefaultMaximum);
    // The paths are cloned; the application is shared.
    GRecentDocumentPaths(const GRecentDocumentPaths& other);
    GRecentDocumentPaths& operator=(const GRecentDocumentPaths&) = delete;
    ~GRecentDocumentPaths() override;

    int32_t getMaximum() const { return maximum; }
    // Entries go from the end while the list holds that many or more.
    void setMaximum(int32_t value);
    void setApplication(GApplication* value) { application = value; }
    GApplication* getApplication() const { return application; }
    const CmLinkedList& getPaths() const { return paths; }
    CmObject* getAt(int32_t index) const;
    // The path first (a copy, or the listed equal one moved there); room is
    // made first, so an add leaves fewer than the maximum. True when the list changed.
    bool addPath(const FNPath* path);

    // The recent items: "MenuCanSelect" 1, "MenuSelect" opens the entry at the "Tag".
    int32_t notify(FMessage& message) override;
    // Entries whose files are gone are dropped when the list is read.
    bool save(FArchive& archive) override;
    bool load(FArchive& archive) override;
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    // The text an item shows for an entry: the full path, shortened in the
    // middle from 96 characters on; another object's string text.
    static void getEntryText(const CmObject* entry, FString& out);

private:
    void dropMissingFiles();

    CmLinkedList paths; // owned
    int32_t maximum = kDefaultMaximum;
    GApplication* application = nullptr; // not counted
};
