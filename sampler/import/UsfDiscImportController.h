#pragma once
// Looks for sampler discs in the computer's removable and CD drives when the
// user chooses disc browsing on the import page, makes one device node per
// disc found and hands them to the page (its target) as the roots of its tree.
// The search reports to a progress hook, which may cancel it between drives.

#include <cstdint>

#include "framework/core/FString.h"
#include "sampler/browser/DiscImportController.h"

class CmContainer;
class FMessage;
class UProgressHook;

class UsfDiscImportController : public DiscImportController
{
    CM_DECLARE_CLASS(UsfDiscImportController, DiscImportController)

public:
    static constexpr int32_t kBrowseDiscTag = 100;
    static constexpr int32_t kMaxDiscs = 10;

    // The target receives "openDiscNodes"; not owned.
    explicit UsfDiscImportController(CmObject* target = nullptr);
    UsfDiscImportController(const UsfDiscImportController& other);
    UsfDiscImportController& operator=(const UsfDiscImportController&) = delete;
    ~UsfDiscImportController() override;

    int32_t notify(FMessage& message) override { return 0; }
    // A change announced by the target starts a search; the controller's own
    // "browseDisc" value does not.
    void update(CmObject* changed, int32_t code) override;

    // True when at least one disc was found and its nodes sent. Without a
    // hook the search reports to a log hook of its own.
    bool searchDiscs(UProgressHook* progress = nullptr);
    // Sends the nodes with their tree title; false for an empty list.
    bool sendDiscNodes(CmContainer& nodes);
    // The node's name for one disc; with several, "%d Discs: " and the names.
    static void makeTreeTitle(CmContainer& nodes, FString& title);

    CmObject* getTarget() const { return getOwner(); }
};
