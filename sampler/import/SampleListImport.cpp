/*
 * Reads a comma-separated sample list byte by byte and turns its records into zones of a program.
 * importSampleList checks the four header values, settles the program name and sample folder, then
 * calls readSampleListRecord until it returns null. The values have no labels, so their order is
 * the format: each token reader consumes its value and the comma, leaving the stream at the next
 * value. A record that is broken in a required value ends the import, while optional values fall
 * back to defaults. Zones made before that point stay in the program.
 */
#include "sampler/import/SampleListImport.h"

#include <cctype>
#include <charconv>
#include <cstring>

#include "sampler/engine/ParameterMapping.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

constexpr size_t kMaxName = 64;
constexpr size_t kMaxFile = 128;
constexpr int64_t kMaxLength = 1999999999;

// The next byte, or -1 at the end of the file.
int nextByte(VstFileStream& stream)
{
    uint8_t byte = 0;
    return stream.read(&byte, 1) == 1 ? byte : -1;
}

// Line breaks are among the bytes dropped, so records may be laid out on separate lines. The
// argument is a byte value from 0 to 255, which isalnum requires.
bool keepsInText(int c)
{
    return std::isalnum(c) || c >= 0x80 || c == '.' || c == ':' || c == '\\' || c == '/' || c == ' ';
}

// Digits (and '.' when `decimal`) up to the comma; empty with `valid` false when invalid.
std::string readNumberText(VstFileStream& stream, bool decimal, bool& valid)
{
    std::string digits;
    valid = true;
    int32_t count = 0;
    for (;;) {
        const int c = nextByte(stream);
        if (c < 0) {
            valid = false;
            break;
        }
        if (c == ',')
            break;
        // An invalid value is still read up to its comma; stopping here would make the next reader
        // start in the middle of this one.
        if (c == '-')
            valid = false;
        if (c >= '0' && c <= '9') {
            // Ten digits at most, so the largest value, 9999999999, cannot overflow the int64_t
            // that readListInt builds.
            if (++count > 10)
                valid = false;
            digits.push_back(char(c));
        } else if (decimal && c == '.') {
            digits.push_back('.');
        }
    }
    if (!valid)
        digits.clear();
    return digits;
}

bool isAbsoluteFolder(const std::string& folder)
{
    if (folder.size() >= 1 && folder[0] == '/')
        return true;
    // Besides a leading slash, a double separator and a drive such as "C:\" count as absolute, so
    // lists with Windows paths are not joined to the list's own folder.
    if (folder.size() >= 2 && (folder[0] == '\\' || folder[0] == '/') && (folder[1] == '\\' || folder[1] == '/'))
        return true;
    return folder.size() >= 3 && std::isalpha(uint8_t(folder[0])) && folder[1] == ':' &&
           (folder[2] == '\\' || folder[2] == '/');
}

void nameListProgram(VstSamplerPatch* program, VstSampler* sampler, const std::string& name)
{
    if (sampler)
        sampler->setPatchName(program, name.c_str());
    else
        program->setName(name.c_str());
}

} // namespace

bool readListText(VstFileStream& stream, std::string& text, size_t maxLength)
{
    text.clear();
    bool any = false;
    for (;;) {
        const int c = nextByte(stream);
        // A last value without a comma still counts when at least one byte was read; false means
        // that nothing was left.
        if (c < 0)
            return any;
        any = true;
        if (c == ',')
            return true;
        if (!keepsInText(c) || (c == ' ' && text.empty()))
            continue;
        // Characters beyond the limit are dropped, but reading goes on to the comma.
        if (text.size() < maxLength)
            text.push_back(char(c));
    }
}

int64_t readListInt(VstFileStream& stream)
{
    bool valid = false;
    const std::string digits = readNumberText(stream, false, valid);
    if (!valid)
        return -1;
    // An empty value is valid and gives 0, which callers tell apart from the -1 of an invalid one.
    int64_t value = 0;
    for (char d : digits)
        value = value * 10 + (d - '0');
    return value;
}

double readListDecimal(VstFileStream& stream)
{
    bool valid = false;
    const std::string digits = readNumberText(stream, true, valid);
    if (!valid)
        return -1.0;
    double value = 0.0;
    // Independent of the host's locale.
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Empty text gives 0, a lone "." gives -1, and "1.5.2" gives 1.5 because parsing stops at the
    // second point.
    return result.ec == std::errc() ? value : (digits.empty() ? 0.0 : -1.0);
}

VstSample* readSampleListRecord(VstFileStream& stream, VstSamplesPool& pool, VstSamplerPatch* program,
                                const std::string& folder, int32_t& slot)
{
    const int64_t index = readListInt(stream);
    // Also the normal end of the list: at the end of the file readListInt returns -1.
    if (index < 1 || index > INT32_MAX)
        return nullptr;
    const int64_t start = readListInt(stream);
    if (start < 0)
        return nullptr;
    VstSample* zone = pool.newSample(program);
    if (!zone)
        return nullptr;
    slot = int32_t(index - 1);
    // From here on the zone belongs to this function, so each failing exit must hand it back to
    // the pool.
    auto fail = [&]() -> VstSample* {
        pool.deleteSample(zone);
        return nullptr;
    };

    int64_t length = readListInt(stream);
    if (length <= 0 || length > kMaxLength)
        length = int64_t(zone->getSampleEnd());
    zone->setSampleRange(double(start), double(start + length), zone->getRangeValue());
    zone->setLoopMode(0, 3);
    zone->setOneShot(true);

    const int64_t root = readListInt(stream);
    if (root < 1 || root > 127)
        return fail();
    zone->setRanges(VstSample::Ranges{int32_t(root), int32_t(root), zone->velocityLow, zone->velocityHigh},
                    int32_t(root));
    zone->rootKey = int32_t(root);

    std::string name, file;
    if (!readListText(stream, name, kMaxName) || name.empty())
        return fail();
    zone->setName(name.c_str());
    if (!readListText(stream, file, kMaxFile) || file.empty())
        return fail();

    int64_t low = readListInt(stream);
    int64_t high = readListInt(stream);
    // A high velocity of 0 or an empty field means 127. An unusable pair such as 100 and 20 opens
    // the full range 0 to 127 instead of failing the record.
    if (high == 0)
        high = 127;
    if (low < 0 || low > 127 || high < 0 || high > 127 || high < low) {
        low = 0;
        high = 127;
    }
    zone->setParameter(74, intToNormalized(int32_t(low), 0, 127));
    zone->setParameter(75, intToNormalized(int32_t(high), 0, 127));

    const int64_t lowKey = readListInt(stream);
    const int64_t highKey = readListInt(stream);
    // Keys as the velocities: through the zone's "Note Low" and "Note High", low first.
    if (!(lowKey < 0 || lowKey > zone->keyHigh || highKey < 0 || highKey < zone->keyLow || highKey < lowKey ||
          highKey > 127)) {
        zone->setParameter(76, intToNormalized(int32_t(lowKey), 0, 127));
        zone->setParameter(77, intToNormalized(int32_t(highKey), 0, 127));
    }

    double p = readListDecimal(stream);
    double q = readListDecimal(stream);
    // Empty, invalid or out-of-range values become 1, so two empty fields give parameter 0 the
    // value (1 + 1) * 0.25 = 0.5.
    if (!(p > 0.0 && p < 8.0))
        p = 1.0;
    if (!(q > 0.0 && q < 8.0))
        q = 1.0;
    zone->setParameter(0, float((p + q) * 0.25));
    zone->setParameter(1, float(p == q ? 0.5 : (p > q ? p : q)));

    const int64_t c = readListInt(stream);
    zone->setParameter(20, intToNormalized(int32_t(c < 0 ? -1 : c > 15 ? 15 : c), 0, 15));
    int64_t d = readListInt(stream);
    // An empty or invalid value becomes 16; values above 128 are capped below.
    if (d < 1)
        d = 16;
    zone->setParameter(21, intToNormalized(int32_t(d > 128 ? 128 : d), 1, 128));

    std::string joined = folder;
    if (!joined.empty() && joined.back() != '/' && joined.back() != '\\')
        joined.push_back('/');
    joined += file;
    // A path that does not fit VstPath's text, with its terminator, fails the record.
    if (joined.size() >= size_t(VstPath::kTextSize))
        return fail();
    VstPath samplePath;
    samplePath.setPath(joined.c_str());
    zone->setPath(&samplePath);
    return zone;
}

int32_t importSampleList(std::string* programName, const VstPath* path, VstSamplerPatch* program,
                         VstSampler* sampler, bool append, bool placeByIndex)
{
    if (!path || path->isEmpty() || !program)
        return 0;
    // Zones are created in and, on failure, returned to this one pool; the sampler's takes
    // precedence over the program's.
    VstSamplesPool* pool = sampler ? sampler->getSamplesPool() : program->getPool();
    if (!pool)
        return 0;
    VstFileStream stream(path);
    if (!stream.open(kVstStreamRead))
        return 0;
    // The readers fetch one byte per call, so unbuffered reading would be slow.
    stream.setBuffered(true);

    std::string tag, name, folder, fourth;
    // The whole header is checked before the program is touched, so a file that is not a sample
    // list leaves its zones and name alone. The fourth value must be present but is not used
    // further.
    if (!readListText(stream, tag, 64) || tag != "vst samples" || !readListText(stream, name, kMaxName) ||
        name.empty() || !readListText(stream, folder, size_t(VstPath::kTextSize) - 1) || folder.empty() ||
        !readListText(stream, fourth, 256) || fourth.empty()) {
        stream.close();
        return 0;
    }
    const char* text = path->getTextPointer();
    const char* slash = std::strrchr(text, VstPath::kSeparator);
    const std::string listFolder = slash ? std::string(text, size_t(slash - text)) : std::string();
    // The name "default" stands for the list's file name without extension: "/kits/Drums.txt"
    // gives "Drums".
    if (name == "default") {
        std::string file = slash ? slash + 1 : text;
        const size_t dot = file.rfind('.');
        name = dot == std::string::npos ? file : file.substr(0, dot);
    }
    // A relative folder starts at the list's own: "samples" in "/kits/Drums.txt" becomes
    // "/kits/samples".
    if (!isAbsoluteFolder(folder))
        folder = listFolder + "/" + folder;
    if (programName)
        *programName = name;

    if (!append) {
        program->clearAll();
        nameListProgram(program, sampler, name);
    } else if (program->getTotalSampleCount() == 0) {
        nameListProgram(program, sampler, name);
    }

    int32_t made = 0;
    for (;;) {
        int32_t slot = 0;
        VstSample* zone = readSampleListRecord(stream, *pool, program, folder, slot);
        if (!zone)
            break;
        VstSamplerPatch* target = program;
        if (placeByIndex)
            if (VstSamplerPatch* child = program->getChild(slot))
                target = child;
        // A refused zone has no owner in the program, so it goes back to the pool before the
        // import stops.
        if (!target->addSample(zone)) {
            pool->deleteSample(zone);
            break;
        }
        ++made;
    }
    stream.close();
    return made;
}
