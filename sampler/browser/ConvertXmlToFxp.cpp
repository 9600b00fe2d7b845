#include "sampler/browser/ConvertXmlToFxp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FFileType.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FNFileSystem.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

// Enough tries for a folder full of numbered copies; then the file is skipped.
constexpr int32_t kMaxNameTries = 1000;

FFileType& programType()
{
    static FFileType type("Tessel Effect Program", "AFxP", "fxp", nullptr,
                          "application/x-vnd.Quillmark-vst-effect-program");
    return type;
}

FFileType& xmlType()
{
    static FFileType type("Tessel XML File", ".XML", "xml");
    return type;
}

// The whole file and 10 zero bytes behind it, or false for a file that
// cannot be read or is larger than an XML program can sensibly be.
bool readXmlText(const char* path, std::vector<char>& text)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxXmlProgramSize;
    if (ok) {
        const size_t size = size_t(info.st_size);
        text.assign(size + 10, 0);
        size_t done = 0;
        while (ok && done < size) {
            const ssize_t got = ::read(fd, text.data() + done, size - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += size_t(got);
        }
        // A file cut while it was read holds what was there.
        text.resize(done + 10);
    }
    ::close(fd);
    return ok;
}

// Claims a free name beside the XML file: the first of "<name>.fxp",
// "<name>-01.fxp", ... that can be created new. Another writer that takes a
// name first only moves this one on; nothing existing is touched.
bool claimProgramName(const FNPath& xml, FString& claimed)
{
    FNPath target(xml);
    target.setFileType(programType());
    target.addExtension(true);
    for (int32_t attempt = 0; attempt < kMaxNameTries; ++attempt) {
        if (!target.makeUnique())
            return false;
        const FString text = target.getFullPathText();
        const int fd = ::open(text.text(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            claimed = text;
            return true;
        }
        if (errno != EEXIST && errno != EINTR)
            return false;
    }
    return false;
}

bool convertOne(VstSampler& sampler, VstSamplerPatch& patch, const FNPath& xml)
{
    patch.clearAll();
    std::vector<char> text;
    if (!readXmlText(xml.getFullPathText().text(), text))
        return false;
    static constexpr int32_t kPlacement[4] = {-1, -1, 0, 127};
    if (!patch.importXml(text.data(), int32_t(text.size() - 10), kPlacement, false, &sampler))
        return false;
    FString target;
    if (!claimProgramName(xml, target))
        return false;
    // The claimed empty file is ours: the write replaces only it.
    if (sampler.savePatchFile(target.text(), patch, sampler.getProgram(), false))
        return true;
    ::unlink(target.text());
    return false;
}

} // namespace

int32_t convertXmlFilesToFxp(VstSampler* sampler, CmContainer& paths)
{
    if (!sampler || !sampler->getRootPatch())
        return 0;
    auto patch = std::make_unique<VstSamplerPatch>("", sampler->getRootPatch());
    int32_t written = 0;
    for (int32_t i = 0; i < paths.count(); ++i)
        if (auto* xml = cmCast<FNPath>(paths.at(i)); xml && convertOne(*sampler, *patch, *xml))
            ++written;
    return written;
}

bool convertXmlToFxp(VstSampler* sampler)
{
    FNFileSystem* system = FNFileSystem::instance();
    if (!sampler || !system)
        return false;
    CmLinkedList types;
    types.setOwnership(CmContainer::kNotOwned);
    types.add(&xmlType());
    CmLinkedList chosen;
    chosen.setOwnership(CmContainer::kShared);
    if (system->selectFilesToOpen("Repair FXP Files", chosen, &types, 0, nullptr, nullptr, nullptr, nullptr) <= 0)
        return false;
    convertXmlFilesToFxp(sampler, chosen);
    return true;
}
