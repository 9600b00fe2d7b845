#pragma once
// MIDI controller assignment: one process-wide table from the 128 controller
// numbers to the parameters they drive, its text file "controllers.ini", its
// preset form, and the receiver through which a sampler names and sets the
// targets.
//
// Threads: the table is edited on the dispatcher (GUI) threads of the
// instances, serialised by a lock the audio thread never takes; each entry is
// one atomic word, so the audio thread reads a target without waiting. A
// change a controller makes on the audio thread is not applied there: it goes
// into the instance's lock-free queue and the idle work applies it, since the
// program tree it writes belongs to the GUI thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "sampler/files/CPresetObject.h"

class VstSampler;
class VsMidiControllerPreset;

// The receivers of controller changes (the editor's controller matrix and the sampler).
class IMidiControllerReceiver
{
public:
    virtual ~IMidiControllerReceiver() = default;
    // Value 0..1 for parameter (0..236 a zone parameter, 10000..10007 a quick control) of a channel.
    virtual bool setParameterValue(int32_t channel, int32_t parameter, float value) = 0;
    // The parameter number of a name; -1 when none has it.
    virtual int32_t findParameter(const char* name) = 0;
    // The parameter's name; null when none can be had.
    virtual const char* getParameterName(int32_t parameter) = 0;
    virtual int32_t getParameterCount() { return 0; }
    virtual int32_t mapListIndex(int32_t index) { return -1; }
};

class MidiControllerMap
{
public:
    static constexpr int32_t kControllers = 128;
    static constexpr int32_t kQuickControlBase = 10000;
    static constexpr int32_t kQuickControls = 8;
    // The 21 parameters offered first, each with its default controller.
    static constexpr int32_t kStandardCount = 21;
    struct StandardEntry
    {
        int32_t parameter;
        int32_t controller;
    };
    static const StandardEntry kStandardList[kStandardCount];

    // The one table of the process.
    static MidiControllerMap& instance();

    void clear();
    // Empties the table, then gives the 21 default controllers their parameters.
    void setDefaults();
    // Controller 0..127 gets the parameter; false (nothing changes) otherwise.
    bool set(int32_t controller, int32_t parameter);
    // -1 for no target or a controller outside 0..127; safe on the audio thread.
    int32_t getTarget(int32_t controller) const;
    int32_t findController(int32_t parameter) const;
    // A parameter keeps at most one controller: the others assigned to it are cleared.
    void assign(int32_t parameter, int32_t controller);
    void loadFrom(const VsMidiControllerPreset& preset);
    void saveTo(VsMidiControllerPreset& preset) const;

    bool isDirty() const { return dirty.load(std::memory_order_acquire); }
    void setDirty(bool on) { dirty.store(on, std::memory_order_release); }

    // Adds the file's assignments to the table; true when at least one was taken.
    bool readFile(const std::string& path, IMidiControllerReceiver& receiver);
    // The same for the file's text (only its first kMaxFileBytes are read).
    bool readText(std::string_view text, IMidiControllerReceiver& receiver);
    // Replaces the file (write-then-rename); false leaves the old file and the changed flag.
    bool writeFile(const std::string& path, IMidiControllerReceiver& receiver);
    // The table as the file's text, lines "%03d:%s" ending CR LF.
    std::string fileText(IMidiControllerReceiver& receiver) const;

    // Audio thread: the target of a controller change, unless another change
    // is being applied (a change that leads back here skips the table); -1
    // when the change drives nothing.
    int32_t beginApply(int32_t controller);
    void endApply() { busy.store(false, std::memory_order_release); }

    // Files bigger than this are damaged: only their start is read.
    static constexpr int64_t kMaxFileBytes = 1 << 20;
    static constexpr int32_t kLineBuffer = 500;
    static constexpr int32_t kMaxNameLength = 100;

private:
    MidiControllerMap();
    void storeTarget(int32_t controller, int32_t parameter);

    std::atomic<int32_t> targets[kControllers];
    std::atomic<bool> dirty{false};
    std::atomic<bool> busy{false};
    mutable std::recursive_mutex editLock;
};

// A snapshot of the 128 targets, kept in the presets file's "MidiController" section.
class VsMidiControllerPreset : public CPresetObject
{
public:
    VsMidiControllerPreset();
    const char* getClassName() const override { return "VsMidiControllerPreset"; }
    bool restore(IPresetRestoreCallback& element) override;
    bool store(IPresetStoreCallback& writer) override;

    int32_t targets[MidiControllerMap::kControllers];
};

// The sampler as a receiver: names are those of its zone parameters and "Quick Control %d".
class VsMidiControllerReceiver : public IMidiControllerReceiver
{
public:
    explicit VsMidiControllerReceiver(VstSampler& target) : sampler(target) {}
    bool setParameterValue(int32_t channel, int32_t parameter, float value) override;
    int32_t findParameter(const char* name) override;
    const char* getParameterName(int32_t parameter) override;
    int32_t getParameterCount() override { return 29; }
    int32_t mapListIndex(int32_t index) override;

private:
    VstSampler& sampler;
    std::string buffer;
};

// Controller changes handed from the audio thread to the idle work: a
// single-producer, single-consumer ring; a full ring drops the change.
class ControllerChangeQueue
{
public:
    struct Change
    {
        int32_t channel;
        int32_t parameter;
        float value;
    };
    static constexpr uint32_t kSize = 256;

    bool push(const Change& change);
    bool pop(Change& change);
    void clear() { read.store(write.load(std::memory_order_acquire), std::memory_order_release); }

private:
    Change ring[kSize] = {};
    std::atomic<uint32_t> write{0};
    std::atomic<uint32_t> read{0};
};
