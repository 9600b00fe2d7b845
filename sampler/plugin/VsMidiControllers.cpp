/*
 * Keeps the table from controller numbers to parameters and moves it to and from text, presets and
 * a sampler. Edits take the recursive lock and end in storeTarget, while lookups read single
 * atomic entries without it. Text lines hold parameter names, so reading and writing them needs a
 * receiver that translates between names and numbers; presets hold the numbers themselves. A
 * controller change is looked up with beginApply, which must be paired with endApply when it
 * returns a target. The queue at the end carries changes from one producer thread to one consumer
 * thread.
 */
#include "sampler/plugin/VsMidiControllers.h"

#include <cstring>
#include <fstream>

#include "platform/Paths.h"
#include "platform/Text.h"
#include "sampler/plugin/VstSampler.h"

// Pairs of parameter and controller: {7, 74} lets controller 74 drive parameter 7. No controller
// occurs twice, so no default overwrites another. mapListIndex exposes the order, so moving a row
// changes what a list index means.
const MidiControllerMap::StandardEntry MidiControllerMap::kStandardList[kStandardCount] = {
    {17, 90}, {18, 5},   {15, 28},  {16, 31},  {7, 74},   {8, 71},   {0, 20},
    {1, 19},  {4, 44},   {12, 21},  {9, 80},   {138, 83}, {139, 89}, {148, 85},
    {140, 82}, {10, 15}, {2, 70},   {154, 73}, {155, 79}, {164, 75}, {156, 72},
};

MidiControllerMap& MidiControllerMap::instance()
{
    static MidiControllerMap map;
    return map;
}

MidiControllerMap::MidiControllerMap()
{
    // Parameter 0 is a real target, so an unassigned entry has to be -1, not zero. Relaxed order
    // is enough while no other thread can see the object.
    for (auto& target : targets)
        target.store(-1, std::memory_order_relaxed);
}

// Does not check the controller; callers must pass 0..127 and hold editLock.
void MidiControllerMap::storeTarget(int32_t controller, int32_t parameter)
{
    targets[controller].store(parameter, std::memory_order_release);
}

// Leaves the dirty flag as it is, and so does setDefaults.
void MidiControllerMap::clear()
{
    std::lock_guard<std::recursive_mutex> guard(editLock);
    for (int32_t c = 0; c < kControllers; ++c)
        storeTarget(c, -1);
}

void MidiControllerMap::setDefaults()
{
    std::lock_guard<std::recursive_mutex> guard(editLock);
    // Takes editLock a second time on the same thread, which works only because the mutex is
    // recursive.
    clear();
    for (const StandardEntry& entry : kStandardList)
        storeTarget(entry.controller, entry.parameter);
}

// Other controllers that drive the same parameter keep it; assign is the call that removes them.
bool MidiControllerMap::set(int32_t controller, int32_t parameter)
{
    if (controller < 0 || controller >= kControllers)
        return false;
    std::lock_guard<std::recursive_mutex> guard(editLock);
    storeTarget(controller, parameter);
    setDirty(true);
    return true;
}

int32_t MidiControllerMap::getTarget(int32_t controller) const
{
    if (controller < 0 || controller >= kControllers)
        return -1;
    return targets[controller].load(std::memory_order_acquire);
}

// Gives the lowest controller when several drive the parameter. Asking for -1 finds the first
// unassigned controller.
int32_t MidiControllerMap::findController(int32_t parameter) const
{
    for (int32_t c = 0; c < kControllers; ++c)
        if (targets[c].load(std::memory_order_acquire) == parameter)
            return c;
    return -1;
}

// Moving parameter 7 from controller 74 to 20 sets entry 74 to -1 and then entry 20 to 7. The
// clearing comes first, since it would otherwise wipe the new assignment too. With controller -1
// the parameter just loses its controllers.
void MidiControllerMap::assign(int32_t parameter, int32_t controller)
{
    std::lock_guard<std::recursive_mutex> guard(editLock);
    for (int32_t c = 0; c < kControllers; ++c) {
        if (targets[c].load(std::memory_order_relaxed) == parameter) {
            storeTarget(c, -1);
            setDirty(true);
        }
    }
    if (controller != -1)
        set(controller, parameter);
}

// Replaces the whole table, so controllers that are unassigned in the preset become unassigned
// here. The parameter numbers are taken over unchecked.
void MidiControllerMap::loadFrom(const VsMidiControllerPreset& preset)
{
    std::lock_guard<std::recursive_mutex> guard(editLock);
    for (int32_t c = 0; c < kControllers; ++c)
        storeTarget(c, preset.targets[c]);
    setDirty(true);
}

void MidiControllerMap::saveTo(VsMidiControllerPreset& preset) const
{
    for (int32_t c = 0; c < kControllers; ++c)
        preset.targets[c] = getTarget(c);
}

int32_t MidiControllerMap::beginApply(int32_t controller)
{
    if (controller < 0 || controller >= kControllers)
        return -1;
    // The exchange tests and claims the flag in one step, so a nested or concurrent call gets -1
    // instead of waiting.
    if (busy.exchange(true, std::memory_order_acquire))
        return -1;
    const int32_t target = targets[controller].load(std::memory_order_acquire);
    // Without a target the caller gets -1 and will not call endApply, so the claim has to be given
    // back here. Otherwise every later change would be refused.
    if (target < 0)
        endApply();
    return target;
}

namespace {

// One line as the file holds it: "%d:%100[^\n\r]". False when it does not parse.
bool parseLine(std::string_view line, int32_t& controller, std::string& name)
{
    int32_t number = 0;
    const platform::ParseResult parsed = platform::parseInt32(line, number);
    // The size test must come before the look at the colon, or a line holding only a number would
    // be read past its end. On failure neither output is changed.
    if (parsed.consumed == 0 || parsed.outOfRange || parsed.consumed >= line.size() || line[parsed.consumed] != ':')
        return false;
    std::string_view rest = line.substr(parsed.consumed + 1);
    const std::size_t end = rest.find_first_of("\r\n");
    rest = rest.substr(0, end);
    if (rest.empty())
        return false;
    rest = rest.substr(0, platform::truncatedUtf8Length(rest, MidiControllerMap::kMaxNameLength));
    controller = number;
    name.assign(rest);
    return true;
}

} // namespace

bool MidiControllerMap::readFile(const std::string& path, IMidiControllerReceiver& receiver)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // At most kMaxFileBytes are read. A shorter file ends the read early, and gcount() then gives
    // the length that is really there.
    std::string text(size_t(kMaxFileBytes), '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(in.gcount()));
    return readText(text, receiver);
}

bool MidiControllerMap::readText(std::string_view text, IMidiControllerReceiver& receiver)
{
    text = text.substr(0, size_t(kMaxFileBytes));
    std::lock_guard<std::recursive_mutex> guard(editLock);
    bool taken = false;
    std::string name;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // The explicit length 3 makes the zero byte one of the separators; a plain literal would
        // end before it. CR LF yields an empty piece between the two characters, which is skipped
        // below.
        std::size_t end = text.find_first_of(std::string_view("\n\r\0", 3), pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        // A line longer than a line may be is damage, and none of it is taken.
        if (line.empty() || line.size() >= size_t(kLineBuffer))
            continue;
        int32_t controller = -1;
        if (!parseLine(line, controller, name))
            continue;
        // Unknown names and controllers outside the table skip just their own line. When a
        // controller occurs twice, the later line wins.
        const int32_t parameter = receiver.findParameter(name.c_str());
        if (parameter < 0 || controller < 0 || controller >= kControllers)
            continue;
        set(controller, parameter);
        taken = true;
    }
    return taken;
}

std::string MidiControllerMap::fileText(IMidiControllerReceiver& receiver) const
{
    std::string text;
    for (int32_t c = 0; c < kControllers; ++c) {
        const int32_t target = getTarget(c);
        if (target < 0)
            continue;
        const char* name = receiver.getParameterName(target);
        text += platform::formatText("%03d:%s\r\n", c, name ? name : "???");
    }
    return text;
}

bool MidiControllerMap::writeFile(const std::string& path, IMidiControllerReceiver& receiver)
{
    // Held from building the text until the flag is cleared, so that no edit can slip in between
    // and lose its dirty mark without being written.
    std::lock_guard<std::recursive_mutex> guard(editLock);
    if (!platform::writeFileIfChanged(path, fileText(receiver)))
        return false;
    setDirty(false);
    return true;
}

// ---- Preset ----------------------------------------------------------------

VsMidiControllerPreset::VsMidiControllerPreset()
{
    for (int32_t& target : targets)
        target = -1;
}

// Writes only the assigned controllers, which is why restore has to reset the rest. Controller 7
// is written with cc "007".
bool VsMidiControllerPreset::store(IPresetStoreCallback& writer)
{
    for (int32_t c = 0; c < MidiControllerMap::kControllers; ++c) {
        if (targets[c] < 0)
            continue;
        const std::string cc = platform::formatText("%03d", c);
        const std::string param = platform::formatInt(targets[c]);
        const char* names[2] = {"cc", "param"};
        const char* values[2] = {cc.c_str(), param.c_str()};
        writer.writeElement("Controller", 2, names, values);
    }
    return true;
}

bool VsMidiControllerPreset::restore(IPresetRestoreCallback& element)
{
    // The first element starts a new snapshot: without this reset, assignments from an earlier
    // restore would survive where the file has none.
    if (element.getIndex() == 0)
        for (int32_t& target : targets)
            target = -1;
    const char* name = element.getName();
    if (!name || std::strcmp(name, "Controller") != 0)
        return true;
    // Clamps instead of rejecting: cc 200 becomes 127 and param 70000 becomes 65535. A missing
    // attribute counts as 0.
    auto number = [&](const char* attribute, int32_t low, int32_t high) {
        int32_t value = 0;
        if (const char* text = element.findValue(attribute))
            platform::parseInt32(text, value);
        return value < low ? low : value > high ? high : value;
    };
    targets[number("cc", 0, MidiControllerMap::kControllers - 1)] = number("param", 0, 65535);
    return true;
}

// ---- Receiver --------------------------------------------------------------

bool VsMidiControllerReceiver::setParameterValue(int32_t channel, int32_t parameter, float value)
{
    // Parameter numbers from kQuickControlBase up are quick controls; lower ones are zone
    // parameters.
    if (parameter < MidiControllerMap::kQuickControlBase)
        sampler.setChannelParameter(channel, parameter, value);
    else
        sampler.setQuickControl(channel, parameter, value, true);
    return true;
}

// The match is exact, including case, and zone parameters are searched before quick controls.
// "Quick Control 3" gives 10002, as the names count from 1 and the numbers from 0.
int32_t VsMidiControllerReceiver::findParameter(const char* name)
{
    if (!name)
        return -1;
    std::string candidate;
    for (int32_t p = 0; p < VstSampler::kZoneParametersPerChannel; ++p)
        if (sampler.getZoneParameterName(p, candidate) && candidate == name)
            return p;
    for (int32_t k = 0; k < MidiControllerMap::kQuickControls; ++k)
        if (platform::formatText("Quick Control %d", k + 1) == name)
            return MidiControllerMap::kQuickControlBase + k;
    return -1;
}

// The result points into buffer and holds only until the next call on this receiver, so a caller
// that needs it longer must copy it.
const char* VsMidiControllerReceiver::getParameterName(int32_t parameter)
{
    if (parameter >= MidiControllerMap::kQuickControlBase) {
        buffer = platform::formatText("Quick Control %d", parameter - (MidiControllerMap::kQuickControlBase - 1));
        return buffer.c_str();
    }
    if (!sampler.getZoneParameterName(parameter, buffer))
        return nullptr;
    return buffer.c_str();
}

// The quick controls follow the standard list: index 0 gives parameter 17, 20 gives 156, 21 gives
// 10000 and 28 gives 10007. Anything else gives -1.
int32_t VsMidiControllerReceiver::mapListIndex(int32_t index)
{
    if (index >= 0 && index < MidiControllerMap::kStandardCount)
        return MidiControllerMap::kStandardList[index].parameter;
    if (index >= MidiControllerMap::kStandardCount && index < MidiControllerMap::kStandardCount + MidiControllerMap::kQuickControls)
        return MidiControllerMap::kQuickControlBase + index - MidiControllerMap::kStandardCount;
    return -1;
}

// ---- Queue -----------------------------------------------------------------

bool ControllerChangeQueue::push(const Change& change)
{
    // Both counters run on freely and only their difference counts. Unsigned arithmetic keeps it
    // right across overflow, and the slots stay in step because kSize, 256, divides the counter's
    // range. Position 300 uses slot 44.
    const uint32_t w = write.load(std::memory_order_relaxed);
    if (w - read.load(std::memory_order_acquire) >= kSize)
        return false;
    ring[w % kSize] = change;
    // Published only after the slot is filled; the release pairs with the acquire in pop, so the
    // consumer sees the complete change.
    write.store(w + 1, std::memory_order_release);
    return true;
}

bool ControllerChangeQueue::pop(Change& change)
{
    const uint32_t r = read.load(std::memory_order_relaxed);
    if (r == write.load(std::memory_order_acquire))
        return false;
    change = ring[r % kSize];
    // Moved on only after the copy, because this hands the slot back to the producer for
    // overwriting.
    read.store(r + 1, std::memory_order_release);
    return true;
}
