#pragma once
// The one authority over solo and mute of the host's sound sources. A
// participant asks to be soloed or muted; the manager decides what else
// follows: the other members of its group, the sources and destinations
// linked to it, and the mutes a solo implies. Two summary values (some
// participant muted, some soloed) let a control show the state and switch
// everything off. GUI thread only.

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"

class UValue;

class PSoloItem
{
public:
    enum Flags : uint32_t
    {
        kSoloed = 0x1,
        kMuted = 0x2,
        kSavedMute = 0x4, // the mute state when the solo began
        kSoloSafe = 0x8,  // exempt from the mutes a solo implies
    };

    virtual ~PSoloItem() = default;
    // Switch and answer the state now in effect.
    virtual bool applyMute(bool on) = 0;
    virtual bool applySolo(bool on) = 0;

    bool isSoloed() const { return (flags & kSoloed) != 0; }
    bool isMuted() const { return (flags & kMuted) != 0; }
    bool isSoloSafe() const { return (flags & kSoloSafe) != 0; }
    void setFlag(uint32_t flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }

    using List = std::vector<PSoloItem*>;
    List* sources = nullptr;
    List* group = nullptr; // the participant itself included
    List* destinations = nullptr;
    List* muteFollowers = nullptr;
    uint32_t flags = 0;
};

class ISoloManager : public FUnknown
{
public:
    static constexpr FUID kIID{0x5D0C1E7A, 0x93A24F61, 0xB0C4D2E8, 0x17F3A965};

    virtual void setMode(int32_t mode) = 0;
    virtual int32_t getMode() = 0;

protected:
    ~ISoloManager() = default;
};

class PSoloManager : public CmObject, public ISoloManager
{
    CM_DECLARE_CLASS(PSoloManager, CmObject)

public:
    enum Mode : int32_t
    {
        kAdditive = 1,
        kExclusive = 2, // soloing one unsolos all others
        kSoloSafeSwitch = 3,
    };
    static constexpr int32_t kMutedTag = 100;
    static constexpr int32_t kSoloedTag = 101;

    static PSoloManager& instance();
    // The program's start-up and shut-down hooks "PSoloManager": the Edit
    // commands are registered and the manager answers them as a command handler.
    static bool startUp();
    static bool shutDown();
    // The preference "Mute Group Sources": muting a participant mutes its followers too.
    static bool& muteGroupSources();

    PSoloManager();
    PSoloManager(const PSoloManager& other);
    PSoloManager& operator=(const PSoloManager&) = delete;
    ~PSoloManager() override;

    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // Participants are not owned.
    void addParticipant(PSoloItem* item) { participants.push_back(item); }
    void addMuteOnly(PSoloItem* item) { muteOnly.push_back(item); }
    void removeParticipant(PSoloItem* item);

    // Mode 0: the manager's mode.
    bool setSolo(PSoloItem* item, bool on, int32_t mode = 0);
    bool setMute(PSoloItem* item, bool on);
    void deactivateAllSolo();
    void unmuteAll();
    // The commands "Deactivate All Solo" and "Unmute All" of the category
    // "Edit": 1 when it is one of them (performed when asked), else 0.
    int32_t interpretCommand(const char* category, const char* name, bool perform);

    // A control that changes a summary value switches everything off.
    void update(CmObject* changedObject, int32_t code) override;
    int32_t notify(FMessage& message) override;

    void setMode(int32_t value) override { mode = value; }
    int32_t getMode() override { return mode; }

    int32_t getSoloCount() const { return soloCount; }
    UValue* getAnyMuted() const { return anyMuted; }
    UValue* getAnySoloed() const { return anySoloed; }

private:
    static constexpr uint32_t kPropagating = 0x2;

    bool contains(const PSoloItem::List& list, PSoloItem* item) const;
    void switchSoloSafe(PSoloItem* item, bool on);
    void propagate(PSoloItem* item, bool on);
    void runPropagation(PSoloItem* item, bool on);
    void applySolo(PSoloItem* item, bool on);
    void spread(PSoloItem* item, bool on, bool alongSources);
    void refreshMutes();
    void refreshSummary();

    uint32_t flags = 0;
    int32_t mode = kAdditive;
    PSoloItem::List participants;
    PSoloItem::List muteOnly;
    PSoloItem::List queue;
    PSoloItem* current = nullptr;
    PSoloItem::List soloStack;
    int32_t soloCount = 0;
    UValue* anyMuted = nullptr;
    UValue* anySoloed = nullptr;
};
