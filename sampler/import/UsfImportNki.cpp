/*
 * Handles an instrument or bank in two passes over the same compressed element tree: openFile
 * walks it to list the programs, and loadProgram walks it again to build one of them. Both passes
 * go through walkPrograms, so a list position and the running count in passed mean the same
 * element. While loading, readProgram hands groups to readGroup and zones to readZone, which add
 * nodes below the shared program pointer. Zones find their group by its place among the program's
 * children, so groups must be read first. loadProgram refuses to run while version is 0, so
 * openFile comes before it.
 */
#include "sampler/import/UsfImportNki.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfData.h"
#include "sampler/import/UsfVoice.h"

namespace {

constexpr int32_t kNameSize = 64;

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Serves velocities and fades as well as keys: 130 becomes 127 and -5 becomes 0.
int32_t clampNkiKey(int32_t key)
{
    return std::clamp(key, 0, 127);
}

} // namespace

UsfImportNki::UsfImportNki(UsfData* data) : UsfImportAdv(data)
{
    // The format starts with version number 0; walkPrograms sets 1000 or 2000 once the file has
    // shown which layout it uses.
    setFormatInfo(kUsfFileKontakt, "Kontakt", 0);
    addFileExtension(".nki", kUsfFileKontakt);
    addFileExtension(".nkb", kUsfFileKontakt);
}

UsfImportNki::~UsfImportNki()
{
    programs.clear();
}

// A null name from the list becomes an empty string, so callers need no null check.
const char* UsfImportNki::getProgramName(int32_t position)
{
    const char* name = programs.getName(position);
    return name ? name : "";
}

int32_t UsfImportNki::cents(double ratio) const
{
    // A ratio of nothing has no pitch: it leaves the tuning alone.
    if (!(ratio > 0) || !std::isfinite(ratio))
        return 0;
    return roundToInt(std::clamp(1200.0 * std::log2(ratio), -1e6, 1e6));
}

// Clears the list and the version first, so a file that cannot be opened or recognised leaves
// nothing for loadProgram to use. A readable file without program elements gives kUsfErrNoProgram
// rather than kUsfErrInvalid.
int32_t UsfImportNki::openFile(const char* path)
{
    programs.clear();
    version = 0;
    if (!openDataFile(path, false))
        return kUsfErrCannotOpen;
    buildSampleSearchFolders();
    const char* last = std::strrchr(path, kUsfSeparator);
    // The base folder keeps its trailing separator because decodeSamplePath joins names straight
    // onto it: with '/' as the separator, "/a/b/x.nki" gives "/a/b/". A path without a separator
    // gives an empty base.
    baseFolder = last ? std::string(path, size_t(last - path) + 1) : std::string();
    uint8_t magic[4];
    readItemsAt(0, magic, 1, 4);
    // 'x' is 0x78, the usual first byte of a zlib stream, so each probe asks whether compressed
    // data starts at that offset. Both bytes start at 0, so a probe that stores nothing matches
    // neither.
    uint8_t first = 0, second = 0;
    readItemsAt(kVersion1Offset, &first, 1, 1);
    readItemsAt(kVersion2Offset, &second, 1, 1);
    if (first == 'x')
        version = 1;
    else if (second == 'x')
        version = 2;
    else
        return kUsfErrInvalid;
    // A failure partway through the listing pass drops the names gathered so far, and resetting
    // version blocks later loads.
    const int32_t result = walkPrograms(false);
    if (result != kUsfOk) {
        programs.clear();
        version = 0;
        return result;
    }
    return programs.getCount() == 0 ? kUsfErrNoProgram : kUsfOk;
}

// With load false, each program element adds one entry to the list; with load true, the element
// whose count equals wanted is built. Finding that element does not end the walk, but an error
// does.
int32_t UsfImportNki::walkPrograms(bool load)
{
    // The seek comes before startInflate so that decompression begins at the zlib header.
    seekTo(version == 1 ? kVersion1Offset : kVersion2Offset);
    if (version == 1)
        setFormatInfo(kUsfFileKontakt, "Kontakt 1", 1000);
    else
        setFormatInfo(kUsfFileKontakt, "Kontakt 2", 2000);
    if (!startInflate())
        return kUsfErrInvalid;
    resetElementReader();
    passed = 0;
    char name[kNameSize];
    // Runs once per program element, while the reader stands on it and its attributes can still be
    // read. The count goes up in both modes and ahead of any return, which keeps positions in step
    // with the list.
    auto visit = [&](int32_t depth) -> int32_t {
        const int32_t at = passed++;
        if (!load) {
            // An entry is added even when both attributes are missing, with an empty name and
            // index 0; skipping it would shift the positions of those after it.
            const int32_t nameIndex = findAttribute("name");
            const int32_t index = findAttribute("index");
            programs.add(nameIndex >= 0 ? getAttributeValue(nameIndex) : "", index >= 0 ? getAttributeInt(index) : 0);
            return kUsfOk;
        }
        if (at != wanted || program)
            return kUsfOk;
        // readProgram and its helpers reach the new node through the program member. On error the
        // half-built node is deleted and the member nulled, so no stale pointer remains.
        program = bank->newProgram(nullptr);
        const int32_t result = readProgram(depth);
        if (result != kUsfOk) {
            delete program;
            program = nullptr;
        }
        return result;
    };
    if (!readElement(0, name, kNameSize))
        return kUsfErrInvalid;
    // In the first layout the root element is itself the program, at depth 0, so such a file lists
    // one program.
    if (version == 1) {
        if (!equalText(name, "NiSS_Program"))
            return kUsfErrInvalid;
        return visit(0);
    }
    // The container lambda shares this variable, and each loop tests it before reading on, so an
    // error deep inside ends all of them.
    int32_t result = kUsfOk;
    // Programs sit two levels below their container: a container at the root has them at depth 2,
    // and one in a bank slot, itself at depth 2, has them at depth 4.
    auto container = [&](int32_t depth) {
        char child[kNameSize];
        while (result == kUsfOk && readElement(depth + 1, child, kNameSize)) {
            if (!equalText(child, "Programs"))
                continue;
            // This loop overwrites child, which the outer loop fills again before its next test.
            while (result == kUsfOk && readElement(depth + 2, child, kNameSize))
                if (equalText(child, "K2_Program"))
                    result = visit(depth + 2);
        }
    };
    if (equalText(name, "K2_Container")) {
        container(0);
    } else if (equalText(name, "K2_Bank")) {
        char child[kNameSize];
        // A bank adds two levels, Slots and the containers in it, and the programs of all
        // containers are counted in one sequence.
        while (result == kUsfOk && readElement(1, child, kNameSize)) {
            if (!equalText(child, "Slots"))
                continue;
            while (result == kUsfOk && readElement(2, child, kNameSize))
                if (equalText(child, "K2_Container"))
                    container(2);
        }
    } else {
        return kUsfErrInvalid;
    }
    return result;
}

// A position that is negative or past the last program matches no element, so the walk succeeds
// with program still null and the result is kUsfErrNotFound.
int32_t UsfImportNki::loadProgram(int32_t position, UsfBank* target)
{
    if (!target)
        return kUsfErrNotFound;
    if (version == 0)
        return kUsfErrInvalid;
    // These members carry results out of the walk and are reset for each load; an encrypted flag
    // left over from one program would otherwise fail the next at its first zone.
    program = nullptr;
    bank = target;
    wanted = position;
    missingSamples = false;
    encrypted = false;
    const int32_t result = walkPrograms(true);
    // The target bank is borrowed for the walk and let go before any result is returned.
    bank = nullptr;
    if (result != kUsfOk)
        return result;
    if (!program)
        return kUsfErrNotFound;
    UsfProg* made = program;
    program = nullptr;
    if (!made->getFirstChild()) {
        delete made;
        return kUsfErrNothingToImport;
    }
    // Groups without zones are dropped here and not while reading, because zones look groups up by
    // position and an early removal would shift the later ones. The next node is fetched first,
    // since the delete frees the current one.
    for (UsfNode* node = made->getFirstChild(); node;) {
        UsfNode* following = node->getNext();
        if (!node->getFirstChild())
            delete node;
        node = following;
    }
    // Missing sample files give a warning, not an error: the program stays in the bank with its
    // zones.
    return missingSamples ? kUsfWarnMissingSamples : kUsfOk;
}

// Handles the child elements in file order. An undecodable sample path ends it with
// kUsfErrEncrypted, upon which walkPrograms deletes the whole program.
int32_t UsfImportNki::readProgram(int32_t depth)
{
    const int32_t nameIndex = findAttribute("name");
    program->setName(nameIndex >= 0 ? getAttributeValue(nameIndex) : nullptr);
    char child[kNameSize], item[kNameSize];
    while (readElement(depth + 1, child, kNameSize)) {
        if (equalText(child, "Parameters")) {
            while (readElement(depth + 2, item, kNameSize)) {
                if (!equalText(item, "V"))
                    continue;
                // Attribute 0 of a V element names the setting and attribute 1 holds its value;
                // the readers below rely on that order too. masterTune is a ratio, so 1.0 becomes
                // 0 cents.
                if (isAttributeValue(0, "masterVolume"))
                    program->setVolume(float(getAttributeFloat(1)));
                else if (isAttributeValue(0, "masterTune"))
                    program->setTune(cents(getAttributeFloat(1)));
            }
        } else if (equalText(child, "Polyphony")) {
            while (readElement(depth + 2, item, kNameSize)) {
                if (!equalText(item, "VoiceGroup"))
                    continue;
                // 16 voices stand when the element has no maxNumVoices. Its settings are read
                // before the limit test, so a group past the limit is consumed but not made.
                int32_t voices = 16;
                char v[kNameSize];
                while (readElement(depth + 3, v, kNameSize))
                    if (equalText(v, "V") && isAttributeValue(0, "maxNumVoices"))
                        voices = getAttributeInt(1);
                if (program->getGroupCount() >= kMaxVoiceGroups)
                    continue;
                UsfGroup* group = program->newGroup();
                // The count is read after newGroup, so ids start at 0 and agree with the indexes
                // that the voiceGroup setting uses.
                group->setId(program->getGroupCount() - 1);
                group->setVoices(voices);
            }
        } else if (equalText(child, "Groups")) {
            while (readElement(depth + 2, item, kNameSize))
                if (equalText(item, "NiSS_Group") || equalText(item, "K2_Group"))
                    readGroup(depth + 2);
        } else if (equalText(child, "Zones")) {
            while (readElement(depth + 2, item, kNameSize)) {
                if (equalText(item, "NiSS_Zone") || equalText(item, "K2_Zone"))
                    readZone(depth + 2);
                // readZone returns nothing and reports an undecodable path through this flag,
                // hence the test after each element.
                if (encrypted)
                    return kUsfErrEncrypted;
            }
        }
    }
    program->fillKeyRange();
    return kUsfOk;
}

// The node is made before anything is read, so every group element takes one place among the
// program's children, even when it turns out empty. That lets readZone use groupIdx as a child
// position.
void UsfImportNki::readGroup(int32_t depth)
{
    UsfProg* node = program->newChild(nullptr);
    const int32_t nameIndex = findAttribute("name");
    if (nameIndex >= 0)
        node->setName(getAttributeValue(nameIndex));
    // The index attribute is passed on as the source group; readZone matches by child position and
    // does not look at it.
    const int32_t index = findAttribute("index");
    if (index >= 0)
        node->setSourceGroup(getAttributeInt(index));
    // Velocity sensitivity starts at 0, and readExtModulator sets another value if it finds a
    // velocity source aimed at volume.
    node->setVelocitySensitivity(0);

    int32_t filterType = 0, slope = 0;
    bool bypass = false;
    float cutoff = 0, resonance = 0;
    char child[kNameSize], item[kNameSize];
    while (readElement(depth + 1, child, kNameSize)) {
        if (equalText(child, "Parameters")) {
            while (readElement(depth + 2, item, kNameSize)) {
                if (!equalText(item, "V"))
                    continue;
                if (isAttributeValue(0, "volume")) {
                    node->setVolume(float(getAttributeFloat(1)));
                } else if (isAttributeValue(0, "tune")) {
                    node->setTune(cents(getAttributeFloat(1)));
                } else if (isAttributeValue(0, "pan")) {
                    // panOf maps a version 1 value v to 2v - 1, so 0.5 becomes 0 and 1 becomes 1;
                    // version 2 values pass through unchanged.
                    node->setPan(panOf(getAttributeFloat(1)));
                } else if (isAttributeValue(0, "keyTracking")) {
                    node->setKeyFollow(isAttributeValue(1, "yes") ? 1.0f : 0.0f);
                } else if (isAttributeValue(0, "releaseTrigger")) {
                    if (isAttributeValue(1, "yes")) {
                        node->setReleaseTrigger(1);
                        node->addReleaseDimension(1);
                    }
                } else if (isAttributeValue(0, "voiceGroup")) {
                    // A voice group far past the program's is not made.
                    const int32_t n = getAttributeInt(1);
                    if (n < 0 || n >= kMaxVoiceGroups)
                        continue;
                    // Voice groups missing up to n are made here with one voice each: with two
                    // present and n = 3, ids 2 and 3 are added. getGroupAt(n) then has a group to
                    // find.
                    while (program->getGroupCount() <= n) {
                        UsfGroup* group = program->newGroup();
                        group->setId(program->getGroupCount() - 1);
                        group->setVoices(1);
                    }
                    node->setGroup(program->getGroupAt(n));
                }
            }
        } else if (equalText(child, "Filter")) {
            while (readElement(depth + 2, item, kNameSize)) {
                if (!equalText(item, "V"))
                    continue;
                if (isAttributeValue(0, "type")) {
                    // The slope is 6 per pole, so lp4pole has 24, and the type is 1 for lp, 2 for
                    // bp and 3 for hp. A name outside the table changes nothing, and a filterType
                    // still 0 at the end means no filter is set.
                    static const struct
                    {
                        const char* name;
                        int32_t type, slope;
                    } types[] = {{"lp1pole", 1, 6},  {"lp2pole", 1, 12}, {"lp4pole", 1, 24},
                                 {"lp6pole", 1, 36}, {"bp2pole", 2, 12}, {"bp4pole", 2, 24},
                                 {"hp1pole", 3, 6},  {"hp2pole", 3, 12}, {"hp4pole", 3, 24}};
                    for (const auto& t : types)
                        if (isAttributeValue(1, t.name))
                            filterType = t.type, slope = t.slope;
                } else if (isAttributeValue(0, "bypass")) {
                    bypass = isAttributeValue(1, "yes");
                } else if (isAttributeValue(0, "cutoff")) {
                    // The curve is exponential: 0 gives 43.6 Hz, 0.5 gives about 1186 Hz, and 1
                    // gives about 23714 Hz, which is cut to 21800. The inner clamp keeps the power
                    // finite for wild input.
                    const double hz = std::pow(10.0, std::clamp(getAttributeFloat(1), -10.0, 10.0) * 2.59) * 61 - 17.4;
                    cutoff = float(clampValue(hz, 43.6, 21800));
                } else if (isAttributeValue(0, "resonance")) {
                    resonance = float(getAttributeFloat(1));
                }
            }
        } else if (equalText(child, "StartCriteria")) {
            // Here the criteria element is a direct child, while under GroupStart it sits one
            // level deeper. readStartCriteria gets the depth of the criteria element itself in
            // both cases.
            readStartCriteria(node, depth + 1);
        } else if (equalText(child, "GroupStart")) {
            while (readElement(depth + 2, item, kNameSize))
                if (equalText(item, "StartCriteria"))
                    readStartCriteria(node, depth + 2);
        } else if (equalText(child, "IntModulators")) {
            while (readElement(depth + 2, item, kNameSize))
                if (equalText(item, "NiSS_IntMod") || equalText(item, "K2_IntMod"))
                    readIntModulator(node, depth + 2);
        } else if (equalText(child, "ExtModulators")) {
            while (readElement(depth + 2, item, kNameSize))
                if (equalText(item, "NiSS_ExtMod"))
                    readExtModulator(node, depth + 2);
        }
    }
    // Set after the loop, because the type, bypass, cutoff and resonance entries may come in any
    // order.
    if (filterType != 0 && !bypass)
        node->setFilter(filterType, slope, cutoff, resonance, true);
}

// Collects the named values first and picks the ones the mode needs at the end. A mode other than
// the three tested leaves the node as it was.
void UsfImportNki::readStartCriteria(UsfProg* node, int32_t depth)
{
    std::string mode;
    std::map<std::string, int32_t> values;
    char item[kNameSize];
    while (readElement(depth + 1, item, kNameSize)) {
        if (!equalText(item, "V"))
            continue;
        // Values that come before the mode are dropped, and emplace keeps the first of two entries
        // with the same name.
        if (isAttributeValue(0, "mode"))
            mode = getAttributeValue(1);
        else if (!mode.empty())
            values.emplace(getAttributeValue(0), getAttributeInt(1));
    }
    // An absent entry reads as 0, so an on_key criterion without key_min starts at key 0.
    auto value = [&](const char* name) {
        const auto it = values.find(name);
        return it == values.end() ? 0 : it->second;
    };
    if (mode == "on_key")
        node->addKeySwitch(value("key_min"), value("key_max"));
    else if (mode == "on_controller")
        node->addDimension(value("controller"), value("cc_min"), value("cc_max"));
    else if (mode == "cycle_round_robin")
        node->setRoundRobinClass(value("cycleClass"));
}

// Gathers target and envelope values from all child elements, then builds one envelope. A
// modulator without an Envelope element, or whose last target is neither volume nor cutoff, adds
// no envelope.
void UsfImportNki::readIntModulator(UsfProg* node, int32_t depth)
{
    int32_t target = -1; // 0 volume, 1 cutoff
    bool envelope = false;
    // These values stand for any setting the element leaves out: full sustain, and a release of
    // 250.
    double attack = 0, hold = 0, decay = 0, sustain = 1, release = 250;
    // Shared by V entries directly under the modulator and those under Targets. An intensity
    // counts when the target read before it was volume, so the order of entries matters.
    auto takeValue = [&]() {
        if (isAttributeValue(0, "target"))
            target = isAttributeValue(1, "volume") ? 0 : isAttributeValue(1, "cutoff") ? 1 : -1;
        else if (isAttributeValue(0, "intensity") && target == 0)
            node->setAmpEnvelopeDepth(float(getAttributeFloat(1)));
    };
    char child[kNameSize], item[kNameSize], v[kNameSize];
    while (readElement(depth + 1, child, kNameSize)) {
        if (equalText(child, "V")) {
            takeValue();
        } else if (equalText(child, "Targets")) {
            while (readElement(depth + 2, item, kNameSize)) {
                if (!equalText(item, "Target"))
                    continue;
                while (readElement(depth + 3, v, kNameSize))
                    if (equalText(v, "V"))
                        takeValue();
            }
        } else if (equalText(child, "Envelope")) {
            envelope = true;
            while (readElement(depth + 2, item, kNameSize)) {
                if (!equalText(item, "V"))
                    continue;
                const double value = getAttributeFloat(1);
                if (isAttributeValue(0, "attack"))
                    attack = value;
                else if (isAttributeValue(0, "hold"))
                    hold = value;
                else if (isAttributeValue(0, "decay"))
                    decay = value;
                else if (isAttributeValue(0, "sustain"))
                    sustain = value;
                else if (isAttributeValue(0, "release"))
                    release = value;
            }
        }
    }
    if (!envelope || target < 0)
        return;
    // The target doubles as the envelope's index, 0 for volume and 1 for cutoff.
    UsfEnv* env = node->newEnvelope(kUsfEnvKontakt, target);
    env->addStageTo(kUsfStageAttack, float(attack), 1, 0);
    // The attack climbs to 1, a hold longer than 4 stays there, the decay goes to the sustain
    // level and the release to 0. A shorter hold adds no stage.
    if (hold > 4)
        env->addStageTo(kUsfStageHold, float(hold), 1, 0);
    env->addStageTo(kUsfStageDecay, float(decay), float(sustain), 0);
    env->addStageTo(kUsfStageRelease, float(release), 0, 0);
}

// Works in one pass: a source entry takes effect at once, using the targets and intensity read so
// far, so those entries have to precede it.
void UsfImportNki::readExtModulator(UsfProg* node, int32_t depth)
{
    bool volume = false, pitch = false;
    double amount = 0;
    char item[kNameSize];
    while (readElement(depth + 1, item, kNameSize)) {
        if (!equalText(item, "V"))
            continue;
        if (isAttributeValue(0, "target")) {
            // The flags accumulate, so one modulator can aim at both volume and pitch.
            volume = volume || isAttributeValue(1, "volume");
            pitch = pitch || isAttributeValue(1, "pitch");
        } else if (isAttributeValue(0, "intensity")) {
            amount = getAttributeFloat(1);
        } else if (isAttributeValue(0, "source")) {
            // Pitch bend intensity is in octaves, so 0.25 gives 3 semitones. The clamp comes
            // before rounding to keep the number within int32_t.
            if (isAttributeValue(1, "velocity") && volume)
                node->setVelocitySensitivity(float(amount));
            else if (isAttributeValue(1, "pitchBend") && pitch)
                node->setBendRange(roundToInt(std::clamp(amount * 12, -1e6, 1e6)), 0);
        }
    }
}

// A "file" path is normalised and split at its last slash; the other two kinds are token strings
// applied to the base folder. On false, the outputs may hold a partial result.
bool UsfImportNki::decodeSamplePath(const char* kind, const char* path, std::string& folder,
                                    std::string& fileName) const
{
    folder.clear();
    fileName.clear();
    if (!path || !*path)
        return false;
    if (equalText(kind, "file")) {
        std::string p = path;
        // Backslashes change everywhere, but slashes and colons just from index 2 on, which spares
        // the colon of a drive letter: "C:\a:b.wav" becomes "C:/a/b.wav".
        for (size_t i = 0; i < p.size(); ++i)
            if (p[i] == '\\' || (i >= 2 && (p[i] == '/' || p[i] == ':')))
                p[i] = '/';
        // A colon at index 1 marks an absolute path. Otherwise one leading slash is dropped, since
        // the base folder ends with its own.
        if (p.size() < 2 || p[1] != ':') {
            // Relative to the instrument's folder.
            if (!p.empty() && p[0] == '/')
                p.erase(0, 1);
            p = baseFolder + p;
        }
        // The folder keeps its trailing slash, so joining folder and name gives the full path
        // again.
        const size_t last = p.find_last_of('/');
        if (last == std::string::npos) {
            fileName = p;
        } else {
            folder = p.substr(0, last + 1);
            fileName = p.substr(last + 1);
        }
        return folder.size() < size_t(kPathBuffer) && fileName.size() < size_t(kPathBuffer);
    }
    if (!equalText(kind, "file_ex") && !equalText(kind, "file_ex2"))
        return false;
    folder = baseFolder;
    const char* p = path;
    if (*p == '@') {
        ++p;
        // Each 'b' after the '@' climbs one folder: "/a/b/" with "@b" becomes "/a/". The scan
        // starts below the last character to pass over the trailing separator, and a folder of one
        // character or none stays as it is.
        for (; *p == 'b'; ++p) {
            // Back to the separator before the folder's last one.
            if (folder.size() < 2)
                continue;
            for (size_t i = folder.size() - 1; i-- > 0;)
                if (isSeparator(folder[i])) {
                    folder.resize(i + 1);
                    break;
                }
        }
    }
    // Reads a three-digit length and then that many characters, so "005Piano" yields "Piano". The
    // digit test stops at the terminating zero, and strnlen refuses a length that runs past the
    // end of the string.
    auto counted = [&](std::string& out) {
        int32_t n = 0;
        for (int i = 0; i < 3; ++i) {
            if (p[i] < '0' || p[i] > '9')
                return false;
            n = n * 10 + (p[i] - '0');
        }
        p += 3;
        if (int32_t(strnlen(p, size_t(n))) < n)
            return false;
        out.assign(p, size_t(n));
        p += n;
        return true;
    };
    // A token letter is followed by its data: "d003Sub" appends "Sub/" to the folder. An 'f' or
    // 'F' token ends the string with the file name, and a letter not handled here makes the form
    // unknown.
    while (*p) {
        const char token = *p++;
        std::string part;
        if (token == 'd' || token == 'm') {
            if (!counted(part))
                return false;
            folder += part + "/";
        } else if (token == 'v') {
            if (!counted(part))
                return false;
            folder.replace(0, std::min(part.size(), folder.size()), part);
            folder += ":/";
        } else if (token == 'f' || token == 'F') {
            // 7 or 12 characters lie between the letter and the file name. They are skipped, and
            // the whole rest of the string is the name.
            const size_t skip = token == 'f' ? 7 : 12;
            if (strnlen(p, skip) < skip)
                return false;
            fileName = p + skip;
            return !fileName.empty() && folder.size() < size_t(kPathBuffer) && fileName.size() < size_t(kPathBuffer);
        } else {
            return false;
        }
        if (folder.size() >= size_t(kPathBuffer))
            return false;
    }
    // The string ended before a file token, so there is no file name to return.
    return false;
}

// Collects settings until the Sample element arrives and builds the zone there, so Parameters and
// Loops have to come before it. A zone without a Sample element adds nothing.
void UsfImportNki::readZone(int32_t depth)
{
    const int32_t groupAttribute = findAttribute("groupIdx");
    if (groupAttribute < 0)
        return;
    const int32_t groupIndex = getAttributeInt(groupAttribute);
    // groupIdx is a position among the children readGroup made; a zone whose group is negative or
    // not found is ignored.
    auto* group = groupIndex >= 0 ? static_cast<UsfProg*>(program->getChild(groupIndex)) : nullptr;
    if (!group)
        return;

    // Defaults cover the full key and velocity range at unity volume, and a tune ratio of 1 means
    // 0 cents. A root key of -1 and a loop mode of -1 mean not given.
    double sampleStart = 0, sampleEnd = 0, volume = 1, pan = 0, tune = 1;
    int32_t lowKey = 0, highKey = 127, lowVelocity = 0, highVelocity = 127;
    int32_t fadeLowKey = 0, fadeHighKey = 0, fadeLowVelocity = 0, fadeHighVelocity = 0, rootKey = -1;
    double loopStart = 0, loopLength = 0;
    int32_t loopMode = -1, crossfade = 0;
    char child[kNameSize], item[kNameSize], v[kNameSize];
    while (readElement(depth + 1, child, kNameSize)) {
        if (equalText(child, "Parameters")) {
            while (readElement(depth + 2, item, kNameSize)) {
                if (!equalText(item, "V"))
                    continue;
                const char* key = getAttributeValue(0);
                const double value = getAttributeFloat(1);
                const int32_t integer = getAttributeInt(1);
                if (equalText(key, "sampleStart"))
                    sampleStart = value;
                else if (equalText(key, "sampleEnd"))
                    sampleEnd = value;
                else if (equalText(key, "lowKey"))
                    lowKey = integer;
                else if (equalText(key, "highKey"))
                    highKey = integer;
                else if (equalText(key, "lowVelocity"))
                    lowVelocity = integer;
                else if (equalText(key, "highVelocity"))
                    highVelocity = integer;
                else if (equalText(key, "fadeLowKey"))
                    fadeLowKey = integer;
                else if (equalText(key, "fadeHighKey"))
                    fadeHighKey = integer;
                else if (equalText(key, "fadeLowVelo"))
                    fadeLowVelocity = integer;
                else if (equalText(key, "fadeHighVelo"))
                    fadeHighVelocity = integer;
                else if (equalText(key, "rootKey"))
                    rootKey = integer;
                else if (equalText(key, "zoneVolume"))
                    volume = value;
                else if (equalText(key, "zonePan"))
                    pan = value;
                else if (equalText(key, "zoneTune"))
                    tune = value;
            }
        } else if (equalText(child, "Loops")) {
            // The first loop only.
            if (!readElement(depth + 2, item, kNameSize))
                continue;
            while (readElement(depth + 3, v, kNameSize)) {
                if (!equalText(v, "V"))
                    continue;
                // An unknown mode keeps the value held so far. alternatingLoop set to yes replaces
                // a mode read before it with 3.
                const char* key = getAttributeValue(0);
                if (equalText(key, "loopStart"))
                    loopStart = getAttributeFloat(1);
                else if (equalText(key, "loopLength"))
                    loopLength = getAttributeFloat(1);
                else if (equalText(key, "xfadeLength"))
                    crossfade = getAttributeInt(1);
                else if (equalText(key, "mode"))
                    loopMode = isAttributeValue(1, "until_end") ? 1 : isAttributeValue(1, "until_release") ? 4
                                                               : isAttributeValue(1, "oneshot")       ? -3
                                                                                                       : loopMode;
                else if (equalText(key, "alternatingLoop") && isAttributeValue(1, "yes"))
                    loopMode = 3;
            }
        } else if (equalText(child, "Sample")) {
            // The first entry under Sample gives the path, with its kind in attribute 0 and its
            // text in attribute 1. Without it the zone is skipped and no error is raised.
            if (!readElement(depth + 2, item, kNameSize) || !equalText(item, "V"))
                return;
            std::string folder, fileName;
            if (!decodeSamplePath(getAttributeValue(0), getAttributeValue(1), folder, fileName)) {
                // One path that cannot be decoded stops the whole program, not just this zone.
                encrypted = true;
                return;
            }
            // The search gets writable copies, and the lookups below use the same buffers, so any
            // change it makes to them carries through. snprintf cuts a long path instead of
            // overrunning.
            char folderBuffer[kPathSize];
            char nameBuffer[kPathSize];
            std::snprintf(folderBuffer, sizeof folderBuffer, "%s", folder.c_str());
            std::snprintf(nameBuffer, sizeof nameBuffer, "%s", fileName.c_str());
            const bool found = findExternalSample(folderBuffer, nameBuffer);
            if (!found)
                missingSamples = true;
            // Zones with the same folder path share one folder in the bank.
            UsfFolder* sampleFolder = bank->findFolder(folderBuffer);
            if (!sampleFolder)
                sampleFolder = bank->newFolder(folderBuffer, this);
            bool made = false;
            UsfSamp* sample = findOrMakeExternalSample(sampleFolder, nameBuffer, made);
            // The header is read for a sample made just now whose file was found; zones that reuse
            // the sample do not open the file again.
            if (made && found && getReadSampleHeaders() &&
                loader.load((std::string(folderBuffer) + nameBuffer).c_str())) {
                sample->setKind(loader.getKind());
                sample->bitsPerSample = loader.bitsPerSample;
                sample->channels = loader.channels;
                sample->sampleRate = loader.sampleRate;
                sample->setRange(loader.length, 0, 0);
                sample->setRootKey(loader.rootKey);
            }
            // With no kind set, the last letter of the name decides: "a.wav" ends in v and counts
            // as wave, "a.aif" ends in f and counts as AIFF.
            if (sample->getKind() == 0) {
                const size_t n = std::strlen(nameBuffer);
                const char lastChar = n ? nameBuffer[n - 1] : 0;
                if (lastChar == 'v' || lastChar == 'V')
                    sample->setKind(kUsfKindWave);
                else if (lastChar == 'f' || lastChar == 'F')
                    sample->setKind(kUsfKindAiff);
            }

            UsfProg* zone = group->newChild(nullptr);
            zone->setKeyRange(clampNkiKey(lowKey), clampNkiKey(highKey));
            zone->setVelocityRange(clampNkiKey(lowVelocity), clampNkiKey(highVelocity));
            // Fades are set when at least one side is nonzero, and then both sides are passed.
            if (fadeLowKey != 0 || fadeHighKey != 0)
                zone->setKeyFade(clampNkiKey(fadeLowKey), clampNkiKey(fadeHighKey));
            if (fadeLowVelocity != 0 || fadeHighVelocity != 0)
                zone->setVelocityFade(clampNkiKey(fadeLowVelocity), clampNkiKey(fadeHighVelocity));
            zone->setVolume(float(volume));
            zone->setPan(panOf(pan));
            zone->setTune(cents(tune));
            UsfVoice* voice = zone->getOrCreateVoice();
            voice->addSample(sample);
            if (rootKey >= 0)
                voice->setRootKey(clampNkiKey(rootKey));
            // Casting a double outside the int32_t range is undefined, so positions are clamped
            // first; a negative one becomes 0.
            auto frame = [](double x) { return int32_t(std::clamp(x, 0.0, double(INT32_MAX))); };
            // The loop end is inclusive: start 1000 with length 500 gives 1499. A length of 0 sets
            // the mode without loop points.
            if (loopMode != -1) {
                voice->setLoopMode(loopMode);
                if (loopLength != 0)
                    voice->setLoop(frame(loopStart), frame(loopStart + loopLength - 1));
            }
            // A sample start or end of 0 counts as not given and leaves the voice's own value
            // alone.
            if (sampleStart != 0)
                voice->setSampleStart(frame(sampleStart));
            if (sampleEnd != 0)
                voice->setSampleEnd(uint32_t(frame(sampleEnd)));
            if (crossfade != 0)
                voice->setLoopFadeType(uint32_t(std::max(crossfade, 0)));
            return;
        }
    }
}
