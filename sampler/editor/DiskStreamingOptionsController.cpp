/*
 * Offers the memory and preload settings of a sample pool as editable values and shows live
 * figures beside them. An edit sets a flag and enables the buttons but does not touch the pool.
 * Apply only marks the work as pending; the Idle message drives refresh, which gives memory
 * warnings, copies current settings into the values not flagged as edited, carries out the pending
 * apply and then updates the figures. Streaming settings live partly in the pool and partly in the
 * one shared Manager.
 */
#include "sampler/editor/DiskStreamingOptionsController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/core/CmString.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/value/UFloatValue.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UController.h"
#include "framework/persistence/FAlertHook.h"
#include "platform/IdlePath.h"
#include "platform/gui/Window.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/SampleAudioFileNewDsManager.h"
#include "sampler/files/VstPlatformHelpers.h"

namespace diskstreamingoptions {

using Manager = SampleAudioFileNewDs::Manager;

constexpr const char* kProduct = "Tessel 1";
constexpr const char* kMemoryLost =
    "Memory limit reached.\nAny attempt to save now may corrupt the project.\nPlease restart the application.";
constexpr const char* kMemoryReached =
    "Memory limit reached.\n\nIn order to avoid this message try reducing the \"Preload Time into RAM\"\n"
    "setting on the Options page.\n\nPlease try to save the project and restart the application.\n";
constexpr const char* kLimitRaised =
    "The maximum allowed memory usage has been reached.\n\nIn order to complete the task %s has raised this limit "
    "for you.\nSee \"Memory Max.\" on the Options page.\n\nThe increased \"Memory Max.\" setting will be saved as a "
    "new default when %s quits.";

// Set while one controller handles a warning: others leave the reports alone.
bool warningInHand = false;

uint32_t tickNow() { return platform::tickCount(); }

bool modalRunning()
{
    UController* c = UController::getInstance();
    return c && c->isModal();
}

// Each "%s" of the translated text becomes the product's name.
std::string withProduct(const char* text)
{
    std::string out;
    for (const char* p = translatedText(text); *p; ++p) {
        // The text is translated before the replacement, so a translation must keep its "%s"
        // marks. Reading p[1] stays in bounds, since at worst it is the terminating zero.
        if (p[0] == '%' && p[1] == 's') {
            out += kProduct;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

} // namespace diskstreamingoptions

using diskstreamingoptions::Manager;

// Without a pool the values keep the defaults that makeValues gives them.
DiskStreamingOptionsController::DiskStreamingOptionsController(VstSamplesPool* pool) : pool(pool)
{
    makeValues();
    refreshSettings();
}

// The copy builds its own values and then takes over the contents. A pending apply and the idle
// registration are not carried over, so a copy that needs idle messages has to call
// installIdleTimer itself.
DiskStreamingOptionsController::DiskStreamingOptionsController(const DiskStreamingOptionsController& other)
    : CmObject(other), UValueContainer(), IIdleTimerInstaller(), pool(other.pool), nextRefresh(other.nextRefresh),
      pageSizeEdited(other.pageSizeEdited), cacheSizeEdited(other.cacheSizeEdited),
      memoryLimitEdited(other.memoryLimitEdited), preloadEdited(other.preloadEdited), warningGate(other.warningGate)
{
    makeValues();
    for (int32_t i = 0; i < countValues(); ++i) {
        // Pairing by position works because makeValues creates the values in the same order in
        // both objects.
        auto* mine = dynamic_cast<UValue*>(getValueAt(i));
        auto* theirs = dynamic_cast<UValue*>(other.getValueAt(i));
        if (mine && theirs)
            mine->assign(theirs);
    }
}

DiskStreamingOptionsController::~DiskStreamingOptionsController()
{
    // The idle list must not keep a pointer to a destroyed receiver.
    if (idleInstalled)
        removeIdleTimer();
}

void DiskStreamingOptionsController::makeValues()
{
    Manager& manager = Manager::instance();
    auto* preload = new UFloatDefValue(0.1f, 60.0f, 0.7f);
    preload->setPrecision(1);
    preload->setFloat(0.7f);
    addExistingValue(this, kPreloadTag, "ramPreload", preload);
    addIntDefValue(this, kTotalMemoryTag, "totalMemory", Manager::getMinTotalMemoryMb(),
                   Manager::getMaxTotalMemoryMb(), Manager::getMaxTotalMemoryMb())
        ->setValue(Manager::getMaxTotalMemoryMb());
    // std::max keeps the range from turning upside down on a machine whose physical memory is
    // below the minimum cache size.
    addIntDefValue(this, kCacheSizeTag, "cacheSize", Manager::getMinCacheMb(),
                   std::max(Manager::getMinCacheMb(), manager.getPhysicalMemoryMb()), 100)
        ->setValue(100);
    addValue(this, kApplyTag, "apply")->setEnabled(false);
    addValue(this, kCancelTag, "cancel")->setEnabled(false);
    addIntValue(this, 0, "audioFileCount", 0, 100000);
    addIntValue(this, 0, "preloadPoolSize", 0, 100000000);
    addIntValue(this, 0, "preloadMeter", 0, 100);
    addValue(this, kAdvancedTag, "openAdvancedPage");
    auto* pages = static_cast<UStringListValue*>(addStringListValue(this, kPageSizeTag, "pageSize"));
    // Only entries with a size: an empty one would give pages of 0 bytes.
    for (int32_t i = 0; i < manager.getPageSizeCount(); ++i)
        if (Manager::getPageSizeSlot(i).size)
            pages->append(Manager::getPageSizeSlot(i).name);
    addIntValue(this, 0, "jobsCount", 0, 500);
}

// The menu leaves out slots of size 0, so menu entries and slot indices can differ. With sizes
// 64K, 0 and 128K, entry 1 is slot 2: slot 1 fails the size test first, and shown is not counted
// up for it. An entry that does not exist gives -1.
int32_t DiskStreamingOptionsController::pageIndexOfEntry(int32_t entry) const
{
    for (int32_t i = 0, shown = 0; i < Manager::kPageSizeSlots; ++i)
        if (Manager::getPageSizeSlot(i).size && shown++ == entry)
            return i;
    return -1;
}

// The reverse of pageIndexOfEntry: it counts the slots with a size before the given one. In the
// same example slot 2 gives entry 1, and the empty slot 1 gives -1.
int32_t DiskStreamingOptionsController::entryOfPageIndex(int32_t pageIndex) const
{
    if (pageIndex < 0 || pageIndex >= Manager::kPageSizeSlots || !Manager::getPageSizeSlot(pageIndex).size)
        return -1;
    int32_t entry = 0;
    for (int32_t i = 0; i < pageIndex; ++i)
        entry += Manager::getPageSizeSlot(i).size ? 1 : 0;
    return entry;
}

// 0 means that the entry has no page size; callers must test for it before dividing.
uint32_t DiskStreamingOptionsController::pageBytesAt(int32_t entry) const
{
    const int32_t index = pageIndexOfEntry(entry);
    return index < 0 ? 0 : Manager::getPageSizeSlot(index).size;
}

void DiskStreamingOptionsController::setEnabledButtons(bool state)
{
    setValueEnabled(kApplyTag, state);
    setValueEnabled(kCancelTag, state);
}

// Writes the pool's settings over the values whether or not they were edited, which is what Cancel
// and the end of apply need. refresh is the variant that spares edited values.
void DiskStreamingOptionsController::refreshSettings()
{
    if (!pool)
        return;
    if (auto* preload = dynamic_cast<UFloatValue*>(getValue("ramPreload")))
        preload->setFloat(float(pool->preloadSeconds));
    const int32_t total = int32_t(pool->getTotalMemoryMb());
    if (getValueNumber("totalMemory") != total)
        getValue("totalMemory")->setValue(total);
    const int32_t cache = int32_t(pool->getCacheSizeMb());
    if (getValueNumber("cacheSize") != cache)
        getValue("cacheSize")->setValue(cache);
}

void DiskStreamingOptionsController::update(CmObject* sender, int32_t code)
{
    auto* value = dynamic_cast<UValue*>(sender);
    // Messages from senders other than this container's own values go to the base class.
    if (!value || indexOfValue(value) < 0) {
        CmObject::update(sender, code);
        return;
    }
    switch (value->getTag()) {
    case kPreloadTag:
    case kTotalMemoryTag:
    case kCacheSizeTag:
    case kPageSizeTag:
        if (value->getTag() == kPreloadTag)
            preloadEdited = true;
        else if (value->getTag() == kTotalMemoryTag)
            memoryLimitEdited = true;
        else if (value->getTag() == kCacheSizeTag)
            cacheSizeEdited = true;
        else
            pageSizeEdited = true;
        setEnabledButtons(true);
        break;
    case kApplyTag:
        if (!value->getValue())
            break;
        // The work is left to the next refresh. Both buttons go off at once, so the same edit
        // cannot be applied twice in the meantime.
        applyPending = true;
        setEnabledButtons(false);
        // Ctrl held with Apply also writes the preload time to the settings, in whole
        // milliseconds: 0.7 seconds give 700.5, cut to 700.
        if (UController* c = UController::getInstance(); c && (c->getModifiers() & kModifierCtrl)) {
            const double ms = double(getValueFloat("ramPreload")) * 1000 + 0.5;
            VstSettingsGroup(kSettingsGroup).setInt(Manager::kPreloadKey, int32_t(ms));
        }
        break;
    case kCancelTag:
        if (!value->getValue())
            break;
        setEnabledButtons(false);
        pageSizeEdited = cacheSizeEdited = memoryLimitEdited = false;
        refreshSettings();
        break;
    default:
        break;
    }
}

// Idle messages come far more often than the figures need, so refresh runs at most once in
// kRefreshMs; a negative nextRefresh lets the first one through. Tooltip requests are answered for
// the preload control alone.
TESSEL_IDLE_PATH int32_t DiskStreamingOptionsController::notify(FMessage& message)
{
    if (message.isNamed("Idle")) {
        const int64_t now = diskstreamingoptions::tickNow();
        if (nextRefresh < 0 || now >= nextRefresh) {
            nextRefresh = now + kRefreshMs;
            refresh();
        }
        return 0;
    }
    if (message.isNamed("GetToolTip")) {
        auto* control = dynamic_cast<UControl*>(message.getObjectAttribute("control"));
        if (!control || control->getValue() != getValue("ramPreload"))
            return 0;
        if (auto* result = dynamic_cast<CmString*>(message.getObjectAttribute("result"))) {
            const uint32_t pageBytes = pageBytesAt(getValueNumber("pageSize"));
            int32_t kilobytes = 0;
            if (pageBytes) {
                const double seconds = getValueFloat("ramPreload");
                // Preloading takes whole pages, so the need is rounded up. At 176400 bytes a
                // second, 0.7 seconds are 123480 bytes; with pages of 65536 bytes that is 1.88,
                // plus 0.9999 and cut gives 2 pages, or 128 kilobytes.
                const int64_t pages = int64_t(seconds * 44100 * 2 * 2 / pageBytes + 0.9999);
                kilobytes = int32_t((int64_t(pageBytes) * pages) >> 10);
            }
            FString text;
            control->UView::getTooltip(text, UPoint());
            const FString shown = formatTooltip(text.text(), kilobytes);
            result->assign(shown.text() ? shown.text() : "");
        }
        return 1;
    }
    return CmObject::notify(message);
}

// Fills in the first %d or %i by hand instead of using the text as a printf format, so further
// percent signs pass through unchanged: "%d KB, %d" with 128 gives "128 KB, %d". A null text gives
// an empty string.
FString DiskStreamingOptionsController::formatTooltip(const char* text, int32_t number)
{
    std::string out;
    bool filled = false;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (!filled && p[0] == '%' && (p[1] == 'd' || p[1] == 'i')) {
            out += std::to_string(number);
            filled = true;
            ++p;
        } else {
            out += *p;
        }
    }
    return FString(out.c_str());
}

// Shows at most one alert for the overloads reported since the last call. The memory bit selects a
// warning that the limit was reached; otherwise the user learns that the limit was raised, unless
// he has switched that notice off.
void DiskStreamingOptionsController::warnOfMemory()
{
    Manager& manager = Manager::instance();
    if (manager.getOverloadCount() == 0 || diskstreamingoptions::warningInHand)
        return;
    // An alert can stay open for long. Until the flag is cleared, a further call, from this
    // controller or another, returns at once instead of opening a second alert.
    diskstreamingoptions::warningInHand = true;
    const int64_t now = diskstreamingoptions::tickNow();
    if (now > warningGate) {
        const int32_t bits = getResourceOverloadBits();
        if (bits & synthcommon::kOverloadMemory) {
            if (!diskstreamingoptions::modalRunning()) {
                const bool lost = (bits & 4) != 0;
                showAlert(translatedText(lost ? diskstreamingoptions::kMemoryLost : diskstreamingoptions::kMemoryReached),
                          translatedText("OK"));
            }
        } else {
            VstSettingsGroup settings(kSettingsGroup);
            int32_t dontWarn = 0;
            settings.findInt("DontWarnForMemoryOverload", dontWarn);
            if (dontWarn != 1 && !diskstreamingoptions::modalRunning()) {
                bool dontAskAgain = false;
                const std::string text = diskstreamingoptions::withProduct(diskstreamingoptions::kLimitRaised);
                showAlert(text.c_str(), translatedText("OK"), nullptr, nullptr, &dontAskAgain);
                // Written after each showing, so leaving the box unticked stores 0 and the notice
                // can come again.
                settings.setInt("DontWarnForMemoryOverload", dontAskAgain ? 1 : 0);
            }
        }
        // Moves on even when a running modal window kept the alert back. The gap counts from the
        // moment before the alert opened, so the time it stood open is part of it.
        warningGate = now + kWarningGapMs;
    }
    // The count is cleared on each path through here, so overloads that fall into the gap are not
    // announced later.
    manager.clearOverloadCount();
    diskstreamingoptions::warningInHand = false;
}

void DiskStreamingOptionsController::refresh()
{
    if (!pool)
        return;
    Manager& manager = Manager::instance();
    // Comes before the visibility test, because memory warnings are due while the page is hidden
    // too.
    warnOfMemory();
    // A pending apply goes through even if the page was closed right after the click.
    if (!shownNow && !applyPending)
        return;
    // The tolerance absorbs the rounding of the float value; an exact comparison could find a
    // difference on every pass.
    if (!preloadEdited && std::abs(pool->preloadSeconds - double(getValueFloat("ramPreload"))) >= 0.001)
        if (auto* preload = dynamic_cast<UFloatValue*>(getValue("ramPreload")))
            preload->setFloat(float(pool->preloadSeconds));
    const int32_t cache = int32_t(pool->getCacheSizeMb());
    if (!cacheSizeEdited && getValueNumber("cacheSize") != cache)
        getValue("cacheSize")->setValue(cache);
    const int32_t total = int32_t(pool->getTotalMemoryMb());
    if (!memoryLimitEdited && getValueNumber("totalMemory") != total)
        getValue("totalMemory")->setValue(total);
    const int32_t entry = entryOfPageIndex(manager.getPageSizeIndex());
    if (!pageSizeEdited && entry >= 0 && getValueNumber("pageSize") != entry)
        getValue("pageSize")->setValue(entry);
    // Comes after the copying above, because apply reads all the fields: those the user left alone
    // then hold the current settings and change nothing.
    if (applyPending) {
        apply();
        applyPending = false;
    }
    if (!manager.isReady())
        return;
    getValue("audioFileCount")->setValue(manager.getOpenFileCount());
    if (synthcommon::Cache::ICache* pages = manager.getCache())
        getValue("preloadPoolSize")
            ->setValue(int32_t(float(manager.getPageSize()) * float(pages->getPinnedCount()) / 1048576.0f + 0.5f));
    // The meter shows pinned memory as a percentage of what the cache leaves over: a total of
    // 1000, a cache of 200 and 200 pinned give 200 * 100 / 800 = 25. A budget of 0 or less shows 0
    // and avoids the division.
    const int32_t budget = manager.getTotalMemoryMb() - cache;
    getValue("preloadMeter")->setValue(budget > 0 ? int32_t(manager.getPinnedMemoryMb() * 100 / budget) : 0);
    int32_t scale = 0;
    const int32_t jobs = manager.getQueueLoad(&scale, nullptr, 0);
    auto* jobValue = getValue("jobsCount");
    // The range follows the scale of the queue before the count is set, so the count is read
    // against the current maximum.
    if (scale > 0 && jobValue->getMax() != scale)
        jobValue->setMax(scale);
    jobValue->setValue(jobs);
}

// Needs a pool, which refresh has checked before the call. Limits and page size are passed on only
// when they differ from those in force; the preload time is handed over each time.
void DiskStreamingOptionsController::apply()
{
    Manager& manager = Manager::instance();
    UController* c = UController::getInstance();
    if (c)
        c->setWaitCursor(true);
    const int32_t cache = getValueNumber("cacheSize");
    const int32_t total = getValueNumber("totalMemory");
    // Both limits go in one call, even when only one of them changed.
    if (uint32_t(cache) != pool->getCacheSizeMb() || uint32_t(total) != pool->getTotalMemoryMb()) {
        pool->setMemoryLimits(uint32_t(total), uint32_t(cache));
        cacheSizeEdited = memoryLimitEdited = false;
    }
    const int32_t chosen = pageIndexOfEntry(getValueNumber("pageSize"));
    if (chosen >= 0 && chosen != manager.getPageSizeIndex()) {
        pageSizeEdited = false;
        manager.setPageSizeIndex(chosen);
    }
    pool->setPreloadTime(double(getValueFloat("ramPreload")), false);
    // Shows what the pool holds now, which need not be what was asked for.
    refreshSettings();
    if (c)
        c->setWaitCursor(false);
}

void DiskStreamingOptionsController::installIdleTimer()
{
    if (UController* c = UController::getInstance()) {
        // The flag is set only after a real registration, so the destructor does not remove a
        // receiver that was never added.
        c->addIdleReceiver(this);
        idleInstalled = true;
    }
}

void DiskStreamingOptionsController::removeIdleTimer()
{
    if (UController* c = UController::getInstance())
        c->removeIdleReceiver(this);
    idleInstalled = false;
}
