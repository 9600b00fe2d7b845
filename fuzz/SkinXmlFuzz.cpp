// The skin description reader over arbitrary text. The input holds the files
// of a skin in memory, separated by zero bytes: "skin.xml" first, then
// "inc1.xml", "inc2.xml" and so on. The main file is read with its archive,
// its includes are read and merged as the skin loader does, the templates are
// resolved, every element's binary form must load back, and the description
// is written as XML: that text must read back and write the same bytes again.
// Inputs of odd length are read with XML comments kept as elements.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "framework/core/CmArray.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FPath.h"
#include "framework/gui/skin/FXmlTreeParser.h"
#include "framework/gui/skin/UIConditions.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIElement.h"
#include "framework/persistence/FFileSystem.h"

namespace skinxmlfuzz {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Files by relative path, read-only.
class MemoryFileSystem : public FFileSystem
{
public:
    std::map<std::string, std::string> files;

    FStream* openStream(FPath* path, int32_t mode, int32_t* error) override
    {
        (void)mode;
        const auto it = path ? files.find(path->getFullPathText().text()) : files.end();
        if (it == files.end()) {
            if (error)
                *error = 1;
            return nullptr;
        }
        auto* stream = new FMemoryStream;
        stream->write(it->second.data(), int64_t(it->second.size()));
        stream->rewind();
        return stream;
    }
    bool closeStream(FStream* stream) override
    {
        if (stream)
            stream->release();
        return true;
    }
    bool exists(FPath* path) override { return path && files.count(path->getFullPathText().text()) > 0; }
    int64_t getFileSize(FPath* path) override
    {
        const auto it = path ? files.find(path->getFullPathText().text()) : files.end();
        return it == files.end() ? -1 : int64_t(it->second.size());
    }
};

// Conditions that hold when they begin with "y".
class Conditions : public UIConditions
{
public:
    bool testCondition(const char* condition) override { return condition && condition[0] == 'y'; }
    void addCondition(const char*) override {}
};

std::string writeXml(UIDescription& description, bool& ok)
{
    FMemoryStream out;
    ok = description.writeXml(out);
    return std::string(reinterpret_cast<const char*>(out.getData()), size_t(out.getSize()));
}

std::string saved(UIElement& element)
{
    FMemoryStream out;
    check(element.save(out));
    return std::string(reinterpret_cast<const char*>(out.getData()), size_t(out.getSize()));
}

UIElement* loadCopy(UIElement& kind, const std::string& bytes)
{
    UIElement* other = kind.newInstance();
    FMemoryStream in;
    in.write(bytes.data(), int64_t(bytes.size()));
    in.rewind();
    check(other->load(in));
    return other;
}

// Every element's binary form loads into a new element of its kind; from
// then on it saves the same bytes (the first load may mend text that is not
// UTF-8).
void checkBinaryForms(UIElement* element)
{
    UIElement* second = loadCopy(*element, saved(*element));
    const std::string bytes = saved(*second);
    UIElement* third = loadCopy(*element, bytes);
    check(saved(*third) == bytes);
    delete third;
    delete second;
    for (int32_t i = 0; i < element->countChildren(); ++i)
        checkBinaryForms(element->getChild(i));
}

UIDescription* readText(const std::string& text, void* context)
{
    FXmlTreeParser parser(text.data(), int32_t(text.size()));
    return parser.parse(context) ? parser.detachTree(true) : nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 18))
        return 0;
    auto* fileSystem = new MemoryFileSystem;
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    for (int index = 0; start <= size && index < 8; ++index) {
        const void* zero = start < size ? std::memchr(text + start, 0, size - start) : nullptr;
        const size_t end = zero ? size_t(static_cast<const char*>(zero) - text) : size;
        const std::string name = index == 0 ? "skin.xml" : "inc" + std::to_string(index) + ".xml";
        fileSystem->files[name] = start < size ? std::string(text + start, end - start) : std::string();
        start = end + 1;
    }

    Conditions conditions;
    UIConditions::setCurrent(&conditions);
    const int32_t options = UISkinOptions::get();
    UISkinOptions::setBit(UISkinOptions::kKeepComments, (size & 1) != 0);
    UIDescription* description = nullptr;
    {
        FPath base("skin.xml", kPathFile);
        FMemoryStream* input = new FMemoryStream;
        const std::string& main = fileSystem->files["skin.xml"];
        input->write(main.data(), int64_t(main.size()));
        input->rewind();
        FXmlTreeParser parser(input, fileSystem, &base);
        input->release();
        if (parser.parse(&conditions))
            description = parser.detachTree(false);
    }
    if (description) {
        // One level of includes, as the loader follows them.
        CmArray includes;
        includes.setOwnership(CmContainer::kOwned);
        description->getIncludes(includes);
        for (int32_t i = 0; i < includes.count() && i < 8; ++i) {
            FPath* path = static_cast<FPath*>(includes.at(i));
            FStream* stream = fileSystem->openStream(path, kOpenReadShared, nullptr);
            if (!stream)
                continue;
            FXmlTreeParser parser(stream, fileSystem, path);
            if (parser.parse(&conditions))
                description->merge(parser.detachTree(false));
            fileSystem->closeStream(stream);
        }
        description->resolveTemplates();
        checkBinaryForms(description->getRoot());

        bool written = false;
        const std::string first = writeXml(*description, written);
        if (written) {
            UIDescription* again = readText(first, &conditions);
            check(again != nullptr);
            bool writtenAgain = false;
            const std::string second = writeXml(*again, writtenAgain);
            check(writtenAgain && second == first);
            again->release();
        }
        FString line;
        if (description->getTemplates()->countChildren() > 0)
            UIDescription::formatElementLine(description->getTemplates()->getChild(0), line);
        description->release();
    }
    UIConditions::setCurrent(nullptr);
    UISkinOptions::set(options);
    fileSystem->release();
    return 0;
}

} // namespace skinxmlfuzz
