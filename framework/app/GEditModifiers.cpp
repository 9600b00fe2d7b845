/*
 * Keeps the modifier bits of gestures in one sorted attribute list per category, and the
 * categories in an owning array per pool. A lookup goes from the pool to the category by name and
 * on to the gesture, and a miss at either step yields 0. Storing and restoring both walk the
 * registered entries, so stored data can change bits but adds no category or gesture. Adding the
 * first category to the process-wide pool can also create the preference page.
 */
#include "framework/app/GEditModifiers.h"

#include "framework/app/GEditModifierPreference.h"
#include "framework/app/GPreferenceManager.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/FAttributeList.h"
#include "framework/core/FAttributeValue.h"
#include "framework/core/FAttributes.h"
#include "framework/gui/window/UController.h"

CM_REGISTER_CLASS(GEditModifiers);
CM_REGISTER_CLASS(GEditModifierPool);

GEditModifierPool gEditModifierPool;

namespace {

// Tested just when a category enters the empty process-wide pool, so it has to be set, and the
// preference manager has to exist, before that first add.
bool preferenceEnabled = false;

} // namespace

// ---- GEditModifiers ----

GEditModifiers::GEditModifiers(const GEditModifiers& other) : CmObject(other), name(other.name)
{
    if (other.gestures) {
        gestures = new FAttributeList(FAttributeList::kSorted);
        gestures->copyEntriesFrom(*other.gestures);
    }
}

GEditModifiers::~GEditModifiers()
{
    delete gestures;
}

void GEditModifiers::addModifier(const char* gesture, int32_t modifiers)
{
    if (!gesture)
        return;
    if (!gestures)
        gestures = new FAttributeList(FAttributeList::kSorted);
    gestures->setInt(gesture, modifiers, 0);
}

int32_t GEditModifiers::getModifiers(const char* gesture) const
{
    if (!gestures || !gesture)
        return 0;
    const FStringIDAttribute* entry = gestures->findAttributeValue(gesture);
    return entry ? int32_t(entry->getInt()) : 0;
}

int32_t GEditModifiers::countGestures() const
{
    return gestures ? gestures->count() : 0;
}

const char* GEditModifiers::getGestureAt(int32_t index) const
{
    const FStringIDAttribute* entry = gestures ? gestures->at(index) : nullptr;
    return entry ? entry->getName().text() : nullptr;
}

int32_t GEditModifiers::getModifiersAt(int32_t index) const
{
    const FStringIDAttribute* entry = gestures ? gestures->at(index) : nullptr;
    return entry ? int32_t(entry->getInt()) : 0;
}

void GEditModifiers::setModifiersAt(int32_t index, int32_t modifiers)
{
    if (const char* gesture = getGestureAt(index)) {
        // The text belongs to the entry that setInt is about to write, so the call works on its
        // own copy of the name.
        const FString kept(gesture);
        gestures->setInt(kept.text(), modifiers, 0);
    }
}

bool GEditModifiers::storeAttributes(FAttributes& attributes)
{
    for (int32_t i = 0, n = countGestures(); i < n; ++i) {
        const int32_t bits = getModifiersAt(i);
        // Zero bits are written as a word, so a cleared gesture still has an attribute; restoring
        // leaves a gesture without one at its current bits. Bits 5 (1 Shift + 4 Ctrl) go out as
        // text, not as the number.
        attributes.setString(getGestureAt(i), bits ? UController::getModifierText(bits) : "none");
    }
    return true;
}

bool GEditModifiers::restoreAttributes(FAttributes& attributes)
{
    for (int32_t i = 0, n = countGestures(); i < n; ++i) {
        FString text;
        if (attributes.getFString(getGestureAt(i), text))
            setModifiersAt(i, UController::parseModifiers(text.text()));
    }
    return true;
}

// ---- GEditModifierPool ----

GEditModifierPool::GEditModifierPool()
{
    categories.setOwnership(CmContainer::kOwned);
}

GEditModifierPool::GEditModifierPool(const GEditModifierPool& other) : CmObject(other), categories(other.categories) {}

GEditModifierPool::~GEditModifierPool() = default;

GEditModifiers* GEditModifierPool::at(int32_t index) const
{
    return index >= 0 && index < categories.count() ? static_cast<GEditModifiers*>(categories.at(index)) : nullptr;
}

GEditModifiers* GEditModifierPool::find(const char* categoryName) const
{
    if (!categoryName)
        return nullptr;
    // The first match wins, since add accepts a second category of the same name.
    for (int32_t i = 0; i < categories.count(); ++i)
        if (GEditModifiers* category = at(i); category->getName().compare(categoryName) == 0)
            return category;
    return nullptr;
}

int32_t GEditModifierPool::getModifiers(const char* categoryName, const char* gesture) const
{
    const GEditModifiers* category = find(categoryName);
    return category ? category->getModifiers(gesture) : 0;
}

void GEditModifierPool::add(GEditModifiers* category)
{
    if (!category)
        return;
    // Copies of the pool, such as an edited one, fail the address test and so never add a second
    // page.
    if (this == &gEditModifierPool && categories.isEmpty() && preferenceEnabled)
        if (GPreferenceManager* manager = GPreferenceManager::getApplicationManager()) {
            const char* editing[] = {"Editing", nullptr};
            manager->addPreference(new GEditModifierPreference, editing);
        }
    // The caller has given up its reference either way, so a category the array refuses is
    // released here.
    if (!categories.add(category))
        category->release();
}

bool GEditModifierPool::remove(const char* categoryName)
{
    GEditModifiers* category = find(categoryName);
    return category && categories.remove(category);
}

void GEditModifierPool::enablePreference()
{
    preferenceEnabled = true;
}

bool GEditModifierPool::storeAttributes(FAttributes& attributes)
{
    for (int32_t i = 0; i < categories.count(); ++i)
        attributes.storeMember(at(i)->getName().text(), at(i));
    return true;
}

bool GEditModifierPool::restoreAttributes(FAttributes& attributes)
{
    // Driven by the pool's categories, not by the stored names: a category has to be added before
    // the restore to receive its stored bits.
    for (int32_t i = 0; i < categories.count(); ++i)
        attributes.restoreMember(at(i)->getName().text(), at(i));
    return true;
}
