/*
 * Holds a fixed table of eight entries, resolves their folder paths to patches of a bound program,
 * and carries the table through a tagged binary record and through XML elements. Copying, reading
 * and restoring change a path without touching the patch pointer beside it, so bind has to follow
 * before the two agree. Changes of binding are reported to dependents from bindEntry alone, and
 * the list of dependents exists only while it has members.
 */
#include "sampler/plugin/VsUserParamSet.h"

#include <cstring>
#include <new>
#include <vector>

#include "platform/Text.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

// Separates the folder names of a patch path.
constexpr char kUserPathSeparator = '/';

struct DefaultEntry
{
    int32_t target;
    const char* name;
};
// Rows stand in entry order. Only reset applies them, and the type stays at 257, whose low and
// high bytes are both 1, so a default entry is neither a switch nor relative.
constexpr DefaultEntry kDefaults[VsUserParamSet::kCount] = {
    {7, "Cutoff"},     {8, "Resonance"},    {9, "DCF Amount"},    {154, "DCA Attack"},
    {155, "DCA Decay"}, {239, "DCA Sustain"}, {240, "DCA Release"}, {2, "DCA Amount"}};

// Null gives an empty string. The UTF-8 helper picks the cut point, because a plain cut at
// `length` could split a multi-byte character.
std::string cut(const char* text, std::size_t length)
{
    const std::string_view view = text ? text : "";
    return std::string(view.substr(0, platform::truncatedUtf8Length(view, length)));
}

// Puts point 0 at (0, 0) and point 1 at (127, 65535), both for a new curve and for one that an
// entry keeps through its reset.
void resetCurve(VsParamCurve& curve)
{
    curve.setPoint(0, 0, 0, false);
    curve.setPoint(1, 127, 65535, false);
}

std::unique_ptr<VsParamCurve> newCurve()
{
    auto curve = std::make_unique<VsParamCurve>();
    resetCurve(*curve);
    return curve;
}

bool inRange(int32_t index)
{
    return index >= 0 && index < VsUserParamSet::kCount;
}

// A decimal attribute clipped to [low, high]; `absent` when the element lacks it.
int32_t clippedNumber(IPresetRestoreCallback& element, const char* attribute, int32_t low, int32_t high, int32_t absent)
{
    const char* text = element.findValue(attribute);
    if (!text)
        return absent;
    // Starts at 0, so text from which the parser stores nothing counts as 0 before the clipping.
    int64_t value = 0;
    platform::parseInt64(text, value);
    // The comparison is made in 64 bits before narrowing: with a high of 65535, the text
    // 4294967297 gives 65535 instead of wrapping to 1.
    return int32_t(value < low ? low : value > high ? high : value);
}

} // namespace

VsUserParamSet::VsUserParamSet()
{
    reset();
}

// The entries begin with null patches and there is no dependents list; assign then fills in the
// settings.
VsUserParamSet::VsUserParamSet(const VsUserParamSet& other) : CPresetObject()
{
    assign(other);
}

VsUserParamSet& VsUserParamSet::operator=(const VsUserParamSet& other)
{
    if (this != &other)
        assign(other);
    return *this;
}

VsUserParamSet::~VsUserParamSet()
{
    if (!dependents)
        return;
    std::vector<Dependent*> told;
    for (int32_t i = 0; i < dependents->count(); ++i)
        told.push_back(*dependents->at(i));
    // The list goes before anyone is told, so a dependent that calls removeDependent from
    // setDestroyed finds no list and returns at once.
    dependents.reset();
    for (Dependent* dependent : told)
        dependent->setDestroyed(*this);
}

// Leaves each entry's patch pointer as it was, so the copied path takes effect only at the next
// bind. A curve already present is filled in place and keeps its address; one the source lacks is
// freed.
void VsUserParamSet::assign(const VsUserParamSet& other)
{
    for (int32_t i = 0; i < kCount; ++i) {
        Entry& to = entries[i];
        const Entry& from = other.entries[i];
        to.target = from.target;
        to.type = from.type;
        to.name = from.name;
        to.patchPath = from.patchPath;
        if (from.curve)
            getParamCurve(i, true)->assign(*from.curve);
        else
            to.curve.reset();
    }
}

void VsUserParamSet::reset()
{
    for (int32_t i = 0; i < kCount; ++i) {
        // Has to come first, since resetEntry sets the target to -1 and would wipe out the
        // default.
        resetEntry(i);
        entries[i].target = kDefaults[i].target;
        entries[i].name = kDefaults[i].name;
    }
}

void VsUserParamSet::resetEntry(int32_t index)
{
    if (!inRange(index))
        return;
    Entry& entry = entries[index];
    entry.target = -1;
    entry.type = 257;
    // An existing curve is straightened rather than freed, so pointers handed out by getParamCurve
    // stay valid.
    if (entry.curve)
        resetCurve(*entry.curve);
    entry.patchPath.clear();
    entry.patch = nullptr;
}

void VsUserParamSet::setName(int32_t index, const char* text)
{
    if (inRange(index))
        entries[index].name = cut(text, kNameLength);
}

// Changes the text only; the entry keeps its former patch until it is bound again.
void VsUserParamSet::setPatchPath(int32_t index, const char* text)
{
    if (inRange(index))
        entries[index].patchPath = cut(text, kPathLength);
}

// Answers null for an index out of range, and for an entry without a curve unless `create` is set.
// The entry keeps ownership.
VsParamCurve* VsUserParamSet::getParamCurve(int32_t index, bool create)
{
    if (!inRange(index))
        return nullptr;
    Entry& entry = entries[index];
    if (!entry.curve && create)
        entry.curve = newCurve();
    return entry.curve.get();
}

// ---- Binding ------------------------------------------------------------------

void VsUserParamSet::bind(VstSamplerPatch* program)
{
    for (int32_t i = 0; i < kCount; ++i)
        bindEntry(i, program);
}

void VsUserParamSet::bindEntry(int32_t index, VstSamplerPatch* program)
{
    if (!inRange(index))
        return;
    Entry& entry = entries[index];
    // The former patch may be gone already: it is only compared, never used.
    if (program && (entry.patch || !entry.patchPath.empty()))
        entry.patch = program->findPatchByPath(entry.patchPath.c_str());
    else
        entry.patch = nullptr;
    // A path that leads nowhere is forgotten, so a later bind does not try it again: the entry
    // ends with a null patch and an empty path, which stands for the program itself.
    if (!entry.patch)
        entry.patchPath.clear();
    if (!dependents)
        return;
    // A dependent may leave the list while it is told.
    std::vector<Dependent*> told;
    for (int32_t i = 0; i < dependents->count(); ++i)
        told.push_back(*dependents->at(i));
    // The list pointer is tested on each round as well as the membership, because removing the
    // last dependent frees the list itself.
    for (Dependent* dependent : told)
        if (dependents && dependents->contains(dependent))
            dependent->bindingChanged(*this, index);
}

void VsUserParamSet::patchRenamed(VstSamplerPatch* patch)
{
    if (!patch)
        return;
    for (Entry& entry : entries) {
        // The stored pointer is followed only once it equals the renamed patch or was found below
        // it.
        if (!entry.patch || (entry.patch != patch && !patch->containsPatch(entry.patch, true)))
            continue;
        std::vector<std::string> names;
        entry.patch->collectNamePath(names);
        std::string path;
        // The names are joined from last to first: "Kick", "Drums" becomes "Drums/Kick".
        for (auto name = names.rbegin(); name != names.rend(); ++name) {
            if (!path.empty())
                path += kUserPathSeparator;
            path += *name;
        }
        entry.patchPath = cut(path.c_str(), kPathLength);
    }
}

void VsUserParamSet::addDependent(Dependent* dependent)
{
    if (!dependent)
        return;
    if (!dependents)
        dependents = std::make_unique<Dependencies>();
    dependents->add(dependent);
}

void VsUserParamSet::removeDependent(Dependent* dependent)
{
    if (!dependents)
        return;
    dependents->remove(dependent);
    // hasDependents tests only the pointer, so an empty list must not stay behind.
    if (dependents->isEmpty())
        dependents.reset();
}

// ---- The binary record --------------------------------------------------------------

bool VsUserParamSet::writeToStream(VstFileStream& stream) const
{
    VstStreamSizeField size(stream);
    // Every step hangs on `ok`, so nothing more is written after the first failure.
    bool ok = stream.writeUInt32(kTag) && size.beginWrite() && stream.writeInt32(1) && stream.writeInt32(kCount);
    for (const Entry& entry : entries) {
        ok = ok && stream.writeInt32(entry.target) && stream.writeInt16(entry.type);
        // The expected count includes the terminator: "Cutoff" must answer 7.
        ok = ok && stream.writeString(entry.name.c_str(), true) == int64_t(entry.name.size() + 1);
        ok = ok && stream.writeString(entry.patchPath.c_str(), true) == int64_t(entry.patchPath.size() + 1);
        // The flag tells the reader whether a curve record follows this entry.
        ok = ok && stream.writeInt16(entry.curve ? 1 : 0);
        if (ok && entry.curve)
            ok = entry.curve->writeToStream(stream);
    }
    return ok && size.endWrite() >= 0;
}

bool VsUserParamSet::readFromStream(VstFileStream& stream)
{
    uint32_t tag = 0;
    if (!stream.readUInt32(&tag) || tag != kTag)
        return false;
    VstStreamSizeField size(stream);
    size.beginRead();
    int32_t version = 0, count = 0;
    if (!stream.readInt32(&version) || !stream.readInt32(&count) || count < 0)
        return false;
    // Entries past the eighth are read into a scratch entry, which keeps the stream in step. A
    // record with fewer leaves the remaining entries unchanged.
    for (int32_t i = 0; i < count; ++i) {
        Entry scratch;
        Entry& entry = i < kCount ? entries[i] : scratch;
        char name[kNameLength + 1];
        char path[kPathLength + 1];
        int16_t curveFlag = 0;
        // Values go straight into the entry, so a failure part way leaves the entries read so far
        // changed.
        if (!stream.readInt32(&entry.target) || !stream.readInt16(&entry.type))
            return false;
        if (stream.readLine(name, sizeof name) < 0 || stream.readLine(path, sizeof path) < 0)
            return false;
        entry.name = cut(name, kNameLength);
        entry.patchPath = cut(path, kPathLength);
        if (!stream.readInt16(&curveFlag))
            return false;
        if (curveFlag != 0) {
            if (!entry.curve)
                entry.curve = newCurve();
            if (!entry.curve->readFromStream(stream))
                return false;
        }
    }
    // Passes over whatever the record still holds after the fields read here.
    return size.skipToEnd();
}

// ---- Preset XML -----------------------------------------------------------------------

CPresetObject* VsUserParamSet::createPreset(const char*)
{
    // Answers null instead of throwing when there is no memory for the object.
    return new (std::nothrow) VsUserParamSet;
}

bool VsUserParamSet::store(IPresetStoreCallback& writer)
{
    for (int32_t i = 0; i < kCount; ++i) {
        const Entry& entry = entries[i];
        const std::string idx = platform::formatInt(i);
        const std::string target = platform::formatInt(entry.target);
        // Written unsigned, so a type of -1 is stored as 65535, inside the range restore accepts.
        const std::string type = platform::formatInt(uint16_t(entry.type));
        const char* names[5] = {"idx", "target", "name", "type", "patch"};
        const char* values[5] = {idx.c_str(), target.c_str(), entry.name.c_str(), type.c_str(), entry.patchPath.c_str()};
        writer.writeElement("Param", 5, names, values);
        // A curve is stored only for an entry that drives something, under the same index as its
        // "Param" element.
        if (entry.curve && entry.target != -1)
            entry.curve->storeAs(writer, "ParamCurve", i);
    }
    return true;
}

bool VsUserParamSet::restore(IPresetRestoreCallback& element)
{
    const char* name = element.getName();
    if (!name)
        return true;
    if (std::strcmp(name, "Param") == 0) {
        // The index is clipped, not refused: "12" lands in entry 7, and a missing index in entry
        // 0.
        Entry& entry = entries[clippedNumber(element, "idx", 0, kCount - 1, 0)];
        entry.target = clippedNumber(element, "target", -1, 65535, -1);
        // A missing name or patch keeps the present text, whereas a missing target becomes -1 and
        // a missing type 0.
        if (const char* text = element.findValue("name"))
            entry.name = cut(text, kNameLength);
        if (const char* text = element.findValue("patch"))
            entry.patchPath = cut(text, kPathLength);
        entry.type = int16_t(uint16_t(clippedNumber(element, "type", 0, 65535, 0)));
    } else if (std::strcmp(name, "ParamCurve") == 0) {
        // Makes the curve if needed, so this element may come before or after its "Param".
        // Elements of other names are passed over and still answer true.
        getParamCurve(clippedNumber(element, "idx", 0, kCount - 1, 0), true)->restore(element);
    }
    return true;
}
