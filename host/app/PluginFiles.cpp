// Program (fxp) and bank (fxb) files as the host writes and reads them.
// Everything read from a file is checked against the bytes present before the
// plug-in sees any of it, so a damaged file changes nothing.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/app/ByteStream.h"
#include "host/app/PluginInstance.h"
#include "host/app/PluginManager.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FNFileSystem.h"
#include "platform/Paths.h"

namespace {

constexpr size_t kNameBytes = 28;
constexpr size_t kFutureBytes = 128;
// Larger files are not program or bank files of any plug-in we host.
constexpr off_t kMaxFileBytes = off_t(1) << 30;

// False with errno telling why: EFBIG for a file too large to be one of ours,
// ENODEV for anything but a regular file (a named pipe would hold the read
// until another program wrote into it).
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st{};
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = ENODEV;
    else if (st.st_size > kMaxFileBytes)
        error = EFBIG;
    if (error == 0) {
        bytes.resize(size_t(st.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error = n < 0 ? errno : EIO;
                break;
            }
            done += size_t(n);
        }
    }
    ::close(fd);
    errno = error;
    return error == 0;
}

// The alert of a file that could not be written or read: the path and the
// system's reason, as the plug-in's own saves say it.
void tellFileError(const char* what, const std::string& path, int error)
{
    FString reason;
    if (error == ENODEV)
        reason = translateText("It is no regular file (a named pipe, a device or a folder): only files are loaded.");
    else
        formatSystemError(error, reason);
    FString message;
    message.printf("%s\n%s\n%s", translateText(what), path.c_str(), reason.text());
    showQuestionAlert(message.text(), translateText("OK"), nullptr);
}

// Sets the manager's current file around a read or write.
struct CurrentFile
{
    explicit CurrentFile(const std::string& path)
    {
        if (PluginManager* manager = getPluginManager())
            manager->setCurrentFile(&path);
    }
    ~CurrentFile()
    {
        if (PluginManager* manager = getPluginManager())
            manager->setCurrentFile(nullptr);
    }
};

// Writes what `write` puts out to the file in one go; 1, or -1 when it fails
// with `error` telling why.
template <typename Write>
int32_t saveFile(const std::string& path, int& error, Write write)
{
    CurrentFile current(path);
    ByteWriter out;
    write(out);
    const std::string_view data(reinterpret_cast<const char*>(out.bytes.data()), out.bytes.size());
    if (platform::writeFileAtomically(path, data))
        return 1;
    error = errno;
    return -1;
}

// Hands the whole file to `read`; -1 when it cannot be read, `error` telling why.
template <typename Read>
int32_t loadFile(const std::string& path, int& error, Read read)
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes)) {
        error = errno;
        return -1;
    }
    CurrentFile current(path);
    ByteReader in(bytes);
    return read(in);
}

// The plug-in's chunk of the program or the bank, its size first; an empty
// chunk when the plug-in gives none or fails.
void writeChunkData(PluginInstance& plugin, ByteWriter& out, bool program)
{
    void* data = nullptr;
    intptr_t size = 0;
    try {
        size = plugin.dispatch(vst::effGetChunk, program ? 1 : 0, 0, &data);
    } catch (...) {
        size = 0;
    }
    if (size > 0 && data && size <= INT32_MAX) {
        out.putInt(int32_t(size));
        out.putBytes(data, size_t(size));
    } else {
        out.putInt(0);
    }
}

// Whether a regular program record lies whole in the reader (which moves past it).
bool programRecordFits(ByteReader& in)
{
    if (!in.isMagic("CcnK"))
        return false;
    in.getInt();
    const std::string magic = in.getMagic();
    in.skip(12); // version, fxID, fxVersion
    const int32_t numParams = in.getInt();
    if (!in.ok() || numParams < 0)
        return false;
    if (magic == "FxCk")
        return in.skip(kNameBytes + size_t(numParams) * 4);
    if (magic == "FPCh") {
        in.skip(kNameBytes);
        const int32_t chunkSize = in.getInt();
        return in.ok() && chunkSize >= 0 && in.skip(size_t(chunkSize));
    }
    return false;
}

} // namespace

std::string PluginInstance::getEffectName()
{
    char text[vst::kMaxEffectNameLen + 1] = {};
    dispatch(vst::effGetEffectName, 0, 0, text);
    return text[0] ? text : name;
}

void PluginInstance::writeName(ByteWriter& out)
{
    std::string text;
    getProgramName(text);
    char buffer[kNameBytes] = {};
    // 27 bytes at most, not cutting a character in two.
    size_t length = std::min<size_t>(text.size(), kNameBytes - 1);
    while (length > 0 && length < text.size() && (uint8_t(text[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(buffer, text.data(), length);
    out.putBytes(buffer, kNameBytes);
}

void PluginInstance::writeProgram(ByteWriter& out)
{
    if (usesChunks()) {
        writeProgramChunk(out);
        return;
    }
    out.putMagic("CcnK");
    const size_t mark = out.beginSize();
    out.putMagic("FxCk");
    out.putInt(1);
    out.putInt(effect->uniqueID);
    out.putInt(effect->version);
    out.putInt(effect->numParams);
    writeName(out);
    for (int32_t i = 0; i < effect->numParams; ++i)
        out.putFloat(effect->getParameter(effect, i));
    out.endSize(mark);
}

void PluginInstance::writeProgramChunk(ByteWriter& out)
{
    out.putMagic("CcnK");
    const size_t mark = out.beginSize();
    out.putMagic("FPCh");
    out.putInt(1);
    out.putInt(effect->uniqueID);
    out.putInt(effect->version);
    out.putInt(effect->numParams);
    writeName(out);
    writeChunkData(*this, out, true);
    out.endSize(mark);
}

void PluginInstance::writeBank(ByteWriter& out)
{
    if (usesChunks()) {
        writeBankChunk(out);
        return;
    }
    out.putMagic("CcnK");
    const size_t mark = out.beginSize();
    out.putMagic("FxBk");
    out.putInt(1);
    out.putInt(effect->uniqueID);
    out.putInt(effect->version);
    out.putInt(effect->numPrograms);
    out.putZeros(kFutureBytes);
    const int32_t current = int32_t(dispatch(vst::effGetProgram));
    for (int32_t n = 0; n < effect->numPrograms; ++n) {
        setProgram(n);
        writeProgram(out);
    }
    setProgram(current);
    out.endSize(mark);
}

void PluginInstance::writeBankChunk(ByteWriter& out)
{
    out.putMagic("CcnK");
    const size_t mark = out.beginSize();
    out.putMagic("FBCh");
    out.putInt(1);
    out.putInt(effect->uniqueID);
    out.putInt(effect->version);
    out.putInt(effect->numPrograms);
    out.putZeros(kFutureBytes);
    writeChunkData(*this, out, false);
    out.endSize(mark);
}

bool PluginInstance::checkPatch(bool bank, int32_t version, int32_t fxID, int32_t fxVersion, int32_t elements)
{
    vst::VstPatchChunkInfo info{};
    info.version = version;
    info.pluginUniqueID = fxID;
    info.pluginVersion = fxVersion;
    info.numElements = elements;
    const intptr_t answer = dispatch(bank ? vst::effBeginLoadBank : vst::effBeginLoadProgram, 0, 0, &info);
    bool accepted = answer > 0;
    if (answer == 0)
        accepted = fxID == effect->uniqueID &&
                   (!bank || (effect->version >= fxVersion && effect->numPrograms >= elements));
    patchRefused = patchRefused || !accepted;
    return accepted;
}

void PluginInstance::tellRefused(const std::string& path, bool bank) const
{
    const std::string text = "\"" + path + "\" is a " + (bank ? "bank" : "program") + " file of another plug-in; " +
                             name + " did not load it.";
    showQuestionAlert(text.c_str(), "OK", nullptr);
}

void PluginInstance::tellDataRefused(const std::string& path, bool bank)
{
    // What refused is the plug-in, by the name it gives itself.
    const std::string who = getEffectName();
    const std::string text = who + " refused the " + (bank ? "bank" : "program") + " in \"" + path +
                             "\": the file is damaged, or it holds data " + who + " cannot read. Nothing was changed.";
    showQuestionAlert(text.c_str(), "OK", nullptr);
}

void PluginInstance::tellNotLoaded(const std::string& path, bool bank) const
{
    const std::string text = "\"" + path + "\" is no " + (bank ? "bank" : "program") + " file that " + name +
                             " can load, or it is damaged; nothing was loaded.";
    showQuestionAlert(text.c_str(), "OK", nullptr);
}

void PluginInstance::tellWhyNotLoaded(const std::string& path, bool bank)
{
    if (patchRefused) {
        tellRefused(path, bank);
    } else if (dataRefused) {
        // A plug-in of our own maker tells the user itself, and why, naming
        // the file we name to it (audioMasterGetChunkFile): a second alert
        // would only repeat it. One that threw told nobody.
        if (chunkThrew || !isOwnMakers())
            tellDataRefused(path, bank);
    } else {
        tellNotLoaded(path, bank);
    }
}

int32_t PluginInstance::readProgram(ByteReader& in)
{
    if (!effect || !in.isMagic("CcnK"))
        return 0;
    in.getInt();
    const std::string magic = in.getMagic();
    if (magic == "FxCk") {
        const int32_t version = in.getInt();
        const int32_t fxID = in.getInt();
        const int32_t fxVersion = in.getInt();
        const int32_t numParams = in.getInt();
        // Name and values must be there before anything reaches the plug-in.
        if (!in.ok() || numParams < 0 || size_t(numParams) > (in.remaining() - std::min(in.remaining(), kNameBytes)) / 4
            || in.remaining() < kNameBytes) {
            in.skip(in.remaining());
            return 0;
        }
        if (!checkPatch(false, version, fxID, fxVersion, numParams)) {
            in.skip(size_t(numParams) * 4 + kNameBytes);
            return 0;
        }
        dispatch(vst::effBeginSetProgram);
        char nameBuffer[kNameBytes];
        std::memcpy(nameBuffer, in.getBytes(kNameBytes), kNameBytes);
        nameBuffer[kNameBytes - 1] = 0;
        setProgramName(int32_t(dispatch(vst::effGetProgram)), nameBuffer);
        for (int32_t i = 0; i < numParams; ++i) {
            const float value = in.getFloat();
            if (i < effect->numParams)
                effect->setParameter(effect, i, value);
        }
        dispatch(vst::effEndSetProgram);
        return 1;
    }
    if (magic == "FPCh" && usesChunks())
        return readProgramChunk(in);
    return 0;
}

int32_t PluginInstance::readProgramChunk(ByteReader& in)
{
    const int32_t version = in.getInt();
    const int32_t fxID = in.getInt();
    const int32_t fxVersion = in.getInt();
    const int32_t numParams = in.getInt();
    const uint8_t* nameBytes = in.getBytes(kNameBytes);
    const int32_t chunkSize = in.getInt();
    // A record cut short or claiming more data than the file holds is refused whole.
    if (!in.ok() || chunkSize < 0 || size_t(chunkSize) > in.remaining())
        return 0;
    const bool accepted = checkPatch(false, version, fxID, fxVersion, numParams);
    const uint8_t* data = in.getBytes(size_t(chunkSize));
    if (!accepted)
        return 0; // a record of another plug-in is read past, and not answered as loaded
    dispatch(vst::effBeginSetProgram);
    const int32_t current = int32_t(dispatch(vst::effGetProgram));
    std::string before;
    getProgramName(before);
    char nameBuffer[kNameBytes];
    std::memcpy(nameBuffer, nameBytes, kNameBytes);
    nameBuffer[kNameBytes - 1] = 0;
    setProgramName(current, nameBuffer);
    bool taken = true;
    if (chunkSize > 0)
        taken = passChunk(1, data, chunkSize);
    // A chunk the plug-in refused leaves the program as it was, its name too.
    if (!taken)
        setProgramName(current, before.c_str());
    dispatch(vst::effEndSetProgram);
    return taken ? 1 : 0;
}

bool PluginInstance::passChunk(int32_t index, const uint8_t* data, int32_t size)
{
    intptr_t answer = 0;
    try {
        answer = dispatch(vst::effSetChunk, index, size, const_cast<uint8_t*>(data));
    } catch (...) {
        answer = 0;
        chunkThrew = true;
    }
    dataRefused = dataRefused || answer == 0;
    return answer != 0;
}

int32_t PluginInstance::readBank(ByteReader& in)
{
    if (!effect)
        return 0;
    int32_t byteSize = 0;
    size_t recordStart = 0;
    int32_t answer = 0;
    try {
        std::string magic;
        if (in.isMagic("CcnK")) {
            byteSize = in.getInt();
            recordStart = in.position();
            magic = in.getMagic();
        }
        if (magic == "FxBk") {
            const int32_t version = in.getInt();
            const int32_t fxID = in.getInt();
            const int32_t fxVersion = in.getInt();
            const int32_t numPrograms = in.getInt();
            const size_t programsStart = in.position() + kFutureBytes;
            // Every program record must lie whole in the file before one is applied.
            bool whole = in.ok() && numPrograms >= 0 && in.seek(programsStart);
            ByteReader probe = in;
            for (int32_t n = 0; whole && n < numPrograms; ++n)
                whole = programRecordFits(probe);
            if (whole && checkPatch(true, version, fxID, fxVersion, numPrograms)) {
                const int32_t current = int32_t(dispatch(vst::effGetProgram));
                for (int32_t n = 0; n < numPrograms; ++n) {
                    setProgram(n);
                    if (!readProgram(in))
                        break;
                }
                setProgram(current);
                return 1;
            }
        } else if (magic == "FBCh" && usesChunks()) {
            return readBankChunk(in);
        }
    } catch (...) {
        answer = 0;
    }
    if (byteSize > 0 && size_t(byteSize) <= in.remaining() + in.position() - recordStart)
        in.seek(recordStart + size_t(byteSize));
    return answer;
}

int32_t PluginInstance::readBankChunk(ByteReader& in)
{
    const int32_t version = in.getInt();
    const int32_t fxID = in.getInt();
    const int32_t fxVersion = in.getInt();
    const int32_t numPrograms = in.getInt();
    in.skip(kFutureBytes);
    const int32_t chunkSize = in.getInt();
    if (!in.ok() || (chunkSize > 0 && size_t(chunkSize) > in.remaining()))
        return 0;
    const bool accepted = checkPatch(true, version, fxID, fxVersion, numPrograms);
    if (chunkSize <= 0)
        return accepted ? 1 : 0;
    const uint8_t* data = in.getBytes(size_t(chunkSize));
    return accepted && passChunk(0, data, chunkSize) ? 1 : 0;
}

int32_t PluginInstance::saveProgramFile(const std::string& path)
{
    if (!effect || path.empty())
        return 0;
    int error = 0;
    const int32_t answer = saveFile(path, error, [this](ByteWriter& out) { writeProgram(out); });
    if (answer < 0)
        tellFileError("The file could not be saved.", path, error);
    return answer;
}

int32_t PluginInstance::loadProgramFile(const std::string& path)
{
    if (!effect || path.empty())
        return 0;
    patchRefused = dataRefused = chunkThrew = false;
    int error = 0;
    const int32_t answer = loadFile(path, error, [this](ByteReader& in) { return readProgram(in); });
    if (answer < 0)
        tellFileError("The file could not be read.", path, error);
    else if (answer == 0)
        tellWhyNotLoaded(path, false);
    return answer;
}

int32_t PluginInstance::saveBankFile(const std::string& path)
{
    if (!effect || getNumPrograms() < 1 || path.empty())
        return 0;
    int error = 0;
    const int32_t answer = saveFile(path, error, [this](ByteWriter& out) { writeBank(out); });
    if (answer < 0)
        tellFileError("The file could not be saved.", path, error);
    return answer;
}

int32_t PluginInstance::loadBankFile(const std::string& path)
{
    if (!effect || path.empty())
        return 0;
    patchRefused = dataRefused = chunkThrew = false;
    int error = 0;
    const int32_t answer = loadFile(path, error, [this](ByteReader& in) { return readBank(in); });
    if (answer < 0)
        tellFileError("The file could not be read.", path, error);
    else if (answer == 0)
        tellWhyNotLoaded(path, true);
    return answer;
}
