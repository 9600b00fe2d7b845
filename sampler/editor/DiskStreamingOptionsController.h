#pragma once
// The disk-streaming panel of the editor's options page: the preload time,
// memory limit, cache size and page size with apply and cancel, the gauges
// refreshed every 500 ms while it hears the idle (as a receiver of its own, or
// from the options page) and shows, the memory warnings, and the preload
// control's tooltip.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"
#include "framework/gui/value/UValueContainer.h"

class VstSamplesPool;

// What the editor calls to have a panel refreshed while it is shown.
class IIdleTimerInstaller
{
public:
    virtual void installIdleTimer() = 0;
    virtual void removeIdleTimer() = 0;

protected:
    ~IIdleTimerInstaller() = default;
};

class DiskStreamingOptionsController : public CmObject, public UValueContainer, public IIdleTimerInstaller
{
    CM_DECLARE_CLASS(DiskStreamingOptionsController, CmObject)

public:
    enum Tag : int32_t
    {
        kPreloadTag = 0, // also every gauge
        kTotalMemoryTag = 1,
        kCacheSizeTag = 2,
        kPageSizeTag = 3,
        kAdvancedTag = 4,
        kApplyTag = 5,
        kCancelTag = 6,
    };
    static constexpr int32_t kRefreshMs = 500;
    static constexpr int32_t kWarningGapMs = 19000;
    static constexpr const char* kSettingsGroup = "DiskStreaming";

    // The pool is the owner's (the sampler's); the controller only uses it.
    explicit DiskStreamingOptionsController(VstSamplesPool* pool);
    DiskStreamingOptionsController(const DiskStreamingOptionsController& other);
    DiskStreamingOptionsController& operator=(const DiskStreamingOptionsController&) = delete;
    ~DiskStreamingOptionsController() override;

    void refreshSettings();
    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;

    void installIdleTimer() override;
    void removeIdleTimer() override;
    // Whether the page with the panel shows (it does unless told otherwise):
    // hidden, a refresh only warns of memory and applies what was asked; shown
    // again, the gauges follow at the next idle.
    void setShown(bool shown)
    {
        if (shown && !shownNow)
            nextRefresh = -1;
        shownNow = shown;
    }

    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* getObject() override { return this; }

    // The tooltip's text with its one integer placeholder filled; every other
    // character, a second placeholder too, shown as it stands.
    static FString formatTooltip(const char* text, int32_t number);

private:
    void makeValues();
    void refresh();
    void warnOfMemory();
    void apply();
    // The size of the page-size entry shown at that index of "pageSize".
    uint32_t pageBytesAt(int32_t index) const;
    int32_t pageIndexOfEntry(int32_t entry) const;
    int32_t entryOfPageIndex(int32_t pageIndex) const;
    void setEnabledButtons(bool state);

    VstSamplesPool* pool;
    int64_t nextRefresh = -1;
    bool pageSizeEdited = false, cacheSizeEdited = false, memoryLimitEdited = false, preloadEdited = false;
    bool applyPending = false;
    bool shownNow = true;
    int64_t warningGate = -1; // open from the start
    bool idleInstalled = false;
};
