/*
 * Decides which sound sources are soloed and muted when one of them asks, and carries the decision
 * along groups and links. setSolo notes the mutes in force before the first solo, propagate
 * spreads the new state through runPropagation, applySolo and spread, and refreshMutes then
 * derives the mutes from the solo flags or gives the noted ones back. While soloCount is above 0,
 * setMute turns a request into a solo change unless the item is solo safe. refreshSummary writes
 * the two summary values, and a control that changes one of them comes back through update.
 */
#include "host/framework/PSoloManager.h"

#include <algorithm>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GPreference.h"
#include "framework/app/GPreferenceManager.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/value/UValue.h"

namespace {

bool muteGroupSourcesFlag = false;
// Set while a setMute runs, so the nested calls for group members and followers leave the summary
// to the outermost call.
bool muteChangeRunning = false;

// Participants whose solo was asked for while a propagation ran.
PSoloItem::List& deferredSolos()
{
    // One list for all managers, made on first use; propagate fills and empties it, and
    // removeParticipant takes an item out of it.
    static PSoloItem::List list;
    return list;
}

FUnknown* createSoloManagerFace()
{
    return static_cast<ISoloManager*>(&PSoloManager::instance());
}

const bool soloManagerRegistered = registerHostClass(ISoloManager::kIID, &createSoloManagerFace);

// The caller holds the reference that comes from new; the manager's destructor gives it back.
UValue* makeSummaryValue(PSoloManager* target, int32_t tag)
{
    auto* value = new UValue;
    value->setKind(UValue::kKindPlain);
    value->setTarget(target, tag, false);
    return value;
}

[[maybe_unused]] FInitializer soloManagerStart(&PSoloManager::startUp, "PSoloManager");
[[maybe_unused]] FTerminator soloManagerEnd(&PSoloManager::shutDown, "PSoloManager");

} // namespace

bool PSoloManager::startUp()
{
    if (GPreferenceManager* preferences = GPreferenceManager::getApplicationManager()) {
        // The label is translated but the storage name is not, so the stored choice is found again
        // whatever the language.
        auto* preference =
            new GPrefBoolValue(translateText("Group Channels: Mute Sources as well"), &muteGroupSourcesFlag);
        preference->setStorage("VST", "Mute Group Sources");
        // The stored choice, when there is one: the preferences were loaded before this joined them.
        preference->loadDefaults();
        const char* const folder[] = {"VST", nullptr};
        preferences->addPreference(preference, folder);
    }
    if (GCommandManager* commands = GCommandManager::getGlobal()) {
        // Both names must match the texts that interpretCommand compares, or the command is not
        // answered.
        commands->addCommand("Edit", "Deactivate All Solo", nullptr);
        commands->addCommand("Edit", "Unmute All", nullptr);
        commands->addHandler(&instance());
    }
    return true;
}

bool PSoloManager::shutDown()
{
    if (GCommandManager* commands = GCommandManager::getGlobal())
        commands->removeHandler(&instance());
    return true;
}

PSoloManager& PSoloManager::instance()
{
    static PSoloManager manager;
    return manager;
}

bool& PSoloManager::muteGroupSources()
{
    return muteGroupSourcesFlag;
}

PSoloManager::PSoloManager()
    : anyMuted(makeSummaryValue(this, kMutedTag)), anySoloed(makeSummaryValue(this, kSoloedTag))
{
}

// The summary values are made anew because each must have the copy as its target; the lists hold
// the same unowned items as the other manager's.
PSoloManager::PSoloManager(const PSoloManager& other)
    : CmObject(other), ISoloManager(), flags(other.flags), mode(other.mode), participants(other.participants),
      muteOnly(other.muteOnly), queue(other.queue), current(other.current), soloStack(other.soloStack),
      soloCount(other.soloCount), anyMuted(makeSummaryValue(this, kMutedTag)),
      anySoloed(makeSummaryValue(this, kSoloedTag))
{
    anyMuted->setValue(other.anyMuted->getValue());
    anySoloed->setValue(other.anySoloed->getValue());
}

PSoloManager::~PSoloManager()
{
    // The program's manager ends with the static objects, perhaps before the shut-down hook ran.
    if (GCommandManager* commands = GCommandManager::getGlobal())
        commands->removeHandler(this);
    // A control may still hold a value after this reference is gone, so the target is cleared
    // first and the value has no way back to a destroyed manager.
    for (UValue* value : {anyMuted, anySoloed}) {
        value->setTarget(nullptr, 0, false);
        value->removeReference();
    }
}

tresult PSoloManager::queryInterface(const FUID& iid, void** object)
{
    // The cast picks the ISoloManager part of the object, whose address may differ from that of
    // the CmObject part.
    if (object && iid == ISoloManager::kIID) {
        addReference();
        *object = static_cast<ISoloManager*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

// To be called before a participant goes away: the lists hold plain pointers, and one left in the
// queue or the stack would be used later. The group and link lists inside other items are not
// touched here.
void PSoloManager::removeParticipant(PSoloItem* item)
{
    for (PSoloItem::List* list : {&participants, &muteOnly, &queue, &soloStack, &deferredSolos()})
        list->erase(std::remove(list->begin(), list->end(), item), list->end());
    if (current == item)
        current = nullptr;
}

bool PSoloManager::contains(const PSoloItem::List& list, PSoloItem* item) const
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Outside a solo the mute is applied at once and passed on to the group and, if the preference is
// on, to the followers. The recursion ends at items already in the requested state, as the first
// test returns for them.
bool PSoloManager::setMute(PSoloItem* item, bool on)
{
    if (!item || item->isMuted() == on)
        return true;
    const bool outermost = !muteChangeRunning;
    muteChangeRunning = true;
    if (soloCount == 0 || item->isSoloSafe()) {
        item->setFlag(PSoloItem::kMuted, item->applyMute(on));
        // Keeps the noted mute in step, so that a later restore does not bring back the state
        // before this change.
        item->setFlag(PSoloItem::kSavedMute, item->isMuted());
        if (item->group)
            for (PSoloItem* member : PSoloItem::List(*item->group))
                if (member != item && member->isMuted() != on)
                    setMute(member, on);
        if (muteGroupSourcesFlag && item->muteFollowers)
            for (PSoloItem* follower : PSoloItem::List(*item->muteFollowers))
                setMute(follower, on);
    } else {
        // Within a solo, muting leaves it and unmuting joins it.
        setSolo(item, !on, kAdditive);
    }
    if (outermost) {
        muteChangeRunning = false;
        refreshSummary();
    }
    return true;
}

bool PSoloManager::setSolo(PSoloItem* item, bool on, int32_t requestedMode)
{
    if (!item)
        return false;
    const int32_t effective = requestedMode != 0 ? requestedMode : mode;
    if (effective == kSoloSafeSwitch) {
        switchSoloSafe(item, on);
        return true;
    }
    if (item->isSoloed() == on)
        return true;
    // Items known only through addMuteOnly cannot be soloed.
    if (!contains(participants, item))
        return false;
    current = item;
    if (on) {
        // The item at the front marks who began this solo; applySolo appends it a second time,
        // followed by what it pulls in.
        soloStack.clear();
        soloStack.push_back(item);
        // Noted only for the first solo: later the mute flags hold what the running solo implied,
        // not the user's own mutes.
        if (soloCount == 0)
            for (PSoloItem* p : participants)
                p->setFlag(PSoloItem::kSavedMute, p->isMuted());
        if (effective == kExclusive) {
            for (PSoloItem* p : PSoloItem::List(participants))
                if (p != item)
                    propagate(p, false);
            // Counting starts afresh, so that the propagation below counts the new solo and what
            // follows from it.
            soloCount = 0;
        }
    } else if (!soloStack.empty() && soloStack.front() == item) {
        // The participant that began the solo ends everything it caused.
        flags |= kPropagating;
        // With A soloed and its source B pulled in, the stack is A, A, B and soloCount is 2. A and
        // B are switched off once each, the second A is skipped by the test, and the count reaches
        // 0, so refreshMutes restores the saved mutes.
        for (PSoloItem* p : PSoloItem::List(soloStack))
            if (p->isSoloed()) {
                p->setFlag(PSoloItem::kSoloed, p->applySolo(false));
                if (soloCount > 0)
                    --soloCount;
            }
        refreshMutes();
        flags &= ~kPropagating;
        soloStack.clear();
        current = nullptr;
        return true;
    } else {
        soloStack.clear();
    }
    propagate(item, on);
    refreshMutes();
    current = nullptr;
    return true;
}

void PSoloManager::switchSoloSafe(PSoloItem* item, bool on)
{
    PSoloItem::List members{item};
    if (item->group)
        for (PSoloItem* member : *item->group)
            if (member != item)
                members.push_back(member);
    if (on) {
        // kAdditive is passed rather than 0, because the manager's own mode may be kSoloSafeSwitch
        // and would lead straight back here.
        if (item->isSoloed())
            setSolo(item, false, kAdditive);
        // Unmuting comes after setSolo, whose refreshMutes may just have muted the item for a solo
        // still running.
        for (PSoloItem* member : members) {
            member->setFlag(PSoloItem::kSoloSafe, true);
            member->setFlag(PSoloItem::kMuted, member->applyMute(false));
        }
    } else {
        // The exemption ends first, since refreshMutes skips solo safe items.
        for (PSoloItem* member : members)
            member->setFlag(PSoloItem::kSoloSafe, false);
        if (soloCount > 0) {
            // Counted as one more solo so that leaving it keeps the running
            // solo alive and that solo mutes the participant.
            item->setFlag(PSoloItem::kSoloed, true);
            ++soloCount;
            setSolo(item, false, kAdditive);
        }
    }
    refreshSummary();
}

void PSoloManager::propagate(PSoloItem* item, bool on)
{
    if (item->isSoloed() == on)
        return;
    // A non-empty queue means this call came from within a running propagation; the item is set
    // aside and handled by that loop, with that loop's on value.
    if (!queue.empty()) {
        if (contains(participants, item))
            deferredSolos().push_back(item);
        return;
    }
    queue.push_back(item);
    while (!queue.empty()) {
        // The entry stays at the front while it runs, so that nested calls see a non-empty queue;
        // it is erased only afterwards.
        PSoloItem* entry = queue.front();
        runPropagation(entry, on);
        flags |= kPropagating;
        PSoloItem::List& deferred = deferredSolos();
        while (!deferred.empty()) {
            PSoloItem* next = deferred.front();
            deferred.erase(deferred.begin());
            runPropagation(next, on);
        }
        flags &= ~kPropagating;
        queue.erase(queue.begin());
    }
}

void PSoloManager::runPropagation(PSoloItem* item, bool on)
{
    if (item->isSoloed() == on)
        return;
    applySolo(item, on);
    spread(item, on, true);
    spread(item, on, false);
}

void PSoloManager::applySolo(PSoloItem* item, bool on)
{
    // A participant muted before the solo stays out of another's solo,
    // unless it belongs to that participant's group.
    if (on && current && current != item && !(current->group && contains(*current->group, item)) &&
        (item->flags & PSoloItem::kSavedMute))
        return;
    // The flag takes the participant's answer, not the request.
    item->setFlag(PSoloItem::kSoloed, item->applySolo(on));
    soloStack.push_back(item);
    if (on)
        ++soloCount;
    else if (soloCount > 0)
        --soloCount;
    // Group members go to the queue rather than being switched here, so that propagate also
    // spreads along their own links.
    if (item->group)
        for (PSoloItem* member : *item->group)
            if (member != item && member->isSoloed() != on)
                queue.push_back(member);
}

// Walks the links breadth first in one direction: the sources when alongSources is true, else the
// destinations. With same false, side gives the opposite list.
void PSoloManager::spread(PSoloItem* item, bool on, bool alongSources)
{
    auto side = [alongSources](PSoloItem* p, bool same) {
        return (alongSources == same) ? p->sources : p->destinations;
    };
    PSoloItem::List work;
    if (PSoloItem::List* list = side(item, true))
        for (PSoloItem* p : *list)
            if (p->isSoloed() != on)
                work.push_back(p);
    while (!work.empty()) {
        PSoloItem* next = work.front();
        work.erase(work.begin());
        if (next->isSoloed() == on)
            continue;
        if (!on && next->isSoloed()) {
            // Still fed by (or feeding) a soloed participant on the other side: it stays.
            bool held = false;
            // Example: A and B both feed D and all three are soloed. Unsoloing A reaches D along
            // the destinations, finds B soloed among D's sources and leaves D on.
            if (PSoloItem::List* other = side(next, false))
                for (PSoloItem* p : *other)
                    held = held || p->isSoloed();
            if (held)
                continue;
        }
        applySolo(next, on);
        if (PSoloItem::List* list = side(next, true))
            for (PSoloItem* p : *list)
                if (p->isSoloed() != on)
                    work.push_back(p);
    }
}

void PSoloManager::refreshMutes()
{
    for (PSoloItem* p : participants) {
        if (p->isSoloSafe())
            continue;
        if (soloCount > 0) {
            // In a solo the mute must be the opposite of the solo flag, so equal flags mean work:
            // soloed and muted gets applyMute(false), neither gets applyMute(true).
            if (p->isMuted() == p->isSoloed())
                p->setFlag(PSoloItem::kMuted, p->applyMute(!p->isSoloed()));
        } else {
            const bool saved = (p->flags & PSoloItem::kSavedMute) != 0;
            if (p->isMuted() != saved)
                p->setFlag(PSoloItem::kMuted, p->applyMute(saved));
        }
    }
    refreshSummary();
}

void PSoloManager::refreshSummary()
{
    anySoloed->setValue(soloCount != 0 ? 1 : 0);
    anySoloed->setTarget(this, kSoloedTag, false);
    bool muted = false;
    for (PSoloItem* p : participants)
        muted = muted || p->isMuted();
    if (!muted)
        for (PSoloItem* p : muteOnly)
            muted = muted || p->isMuted();
    anyMuted->setValue(muted ? 1 : 0);
    anyMuted->setTarget(this, kMutedTag, false);
}

// Starting a propagation at each participant also reaches those that spread would leave on because
// of the other side, since the item a propagation starts with is not tested for that.
void PSoloManager::deactivateAllSolo()
{
    for (PSoloItem* p : PSoloItem::List(participants))
        propagate(p, false);
    refreshMutes();
    soloCount = 0;
    soloStack.clear();
    refreshSummary();
}

void PSoloManager::unmuteAll()
{
    // During a solo the mutes come from the solo, and setMute would turn an unmute into another
    // solo. Only the summary is written then, which puts a value changed by a control back to the
    // real state.
    if (soloCount == 0) {
        for (PSoloItem* p : PSoloItem::List(participants))
            setMute(p, false);
        for (PSoloItem* p : PSoloItem::List(muteOnly))
            setMute(p, false);
    }
    refreshSummary();
}

int32_t PSoloManager::interpretCommand(const char* category, const char* name, bool perform)
{
    if (!category || !name || FString(category).compare("Edit", kCompareDefault) != 0)
        return 0;
    if (FString(name).compare("Deactivate All Solo", kCompareDefault) == 0) {
        if (perform)
            deactivateAllSolo();
        return 1;
    }
    if (FString(name).compare("Unmute All", kCompareDefault) == 0) {
        if (perform)
            unmuteAll();
        return 1;
    }
    return 0;
}

void PSoloManager::update(CmObject* changedObject, int32_t code)
{
    if (changedObject == anyMuted)
        unmuteAll();
    else if (changedObject == anySoloed)
        deactivateAllSolo();
    else
        CmObject::update(changedObject, code);
}

int32_t PSoloManager::notify(FMessage& message)
{
    // CanInterpret takes the same path with perform false, so it answers whether the command is
    // known without running it.
    const bool perform = message.isNamed("Interpret");
    if (!perform && !message.isNamed("CanInterpret"))
        return 0;
    auto* action = cmCast<GAction>(message.getObjectAttribute("Action"));
    if (!action)
        return -1;
    return interpretCommand(action->getCategory().text(), action->getName().text(), perform);
}
