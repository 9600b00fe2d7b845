// The compiled-skin cache reader over arbitrary bytes. The first byte picks
// the form: even, the rest follows the signature, version and language of
// this process (so the sections are reached whatever the language); odd, the
// rest is a whole cache file. Whole and header-only reads must not crash; a
// description read must write a cache that reads back and writes the same
// bytes again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/FMemoryStream.h"
#include "framework/gui/skin/UICompiledSkin.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIElement.h"
#include "framework/gui/skin/UTranslationTable.h"

namespace compiledskinfuzz {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

UIDescription* read(std::vector<uint8_t>& bytes, bool headerOnly)
{
    FMemoryStream stream(bytes.data(), int32_t(bytes.size()));
    UICompiledSkinReader reader(stream);
    return readCompiledSkin(reader, headerOnly);
}

std::vector<uint8_t> written(UIDescription& description)
{
    FMemoryStream out;
    check(writeCompiledSkin(out, description));
    return std::vector<uint8_t>(out.getData(), out.getData() + out.getSize());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    FMemoryStream input;
    if ((data[0] & 1) == 0) {
        input.writeInt32(kCompiledSkinSignature);
        input.writeInt32(kCompiledSkinVersion);
        writeElementString(input, FString(UTranslationTable::instance().getLanguage()));
    }
    input.write(data + 1, int64_t(size - 1));
    std::vector<uint8_t> bytes(input.getData(), input.getData() + input.getSize());

    if (UIDescription* header = read(bytes, true))
        header->release();
    UIDescription* description = read(bytes, false);
    if (!description)
        return 0;
    std::vector<uint8_t> first = written(*description);
    description->release();
    UIDescription* again = read(first, false);
    check(again != nullptr);
    check(written(*again) == first);
    again->release();
    return 0;
}

} // namespace compiledskinfuzz
