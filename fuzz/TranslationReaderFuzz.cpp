// The translation reader over arbitrary bytes: each text is read into a fresh
// table with the languages collected, as at start-up; a failure's error box
// text is made as it would be shown, and what was read is looked up.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/gui/skin/UTranslationReader.h"
#include "framework/gui/skin/UTranslationTable.h"

namespace translationreaderfuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    const char* text = reinterpret_cast<const char*>(data);
    UTranslationTable table;
    UTranslationReader reader(table, text, int32_t(size), true);
    if (!reader.parse()) {
        const FString box = UTranslationReader::formatError(reader.getMessage(), text, int32_t(size),
                                                            reader.getFailurePosition());
        if (std::strstr(box.text(), "<====== HERE ======") == nullptr)
            __builtin_trap();
    }
    for (int32_t i = 0; i < table.countLanguages(); ++i)
        if (!table.getLanguageCode(i) || !table.getLanguageName(i))
            __builtin_trap();
    if (!table.translate("Open"))
        __builtin_trap();
    table.findOriginal("Oeffnen");
    return 0;
}

} // namespace translationreaderfuzz
