/*
 * Creates the DirectMusic object through createInstance; the caller's pointer stays null unless
 * that succeeds, and a null argument is refused with kEPointer.
 */
#include "platform/midi/DirectMusic.h"

namespace platform::dmusic {

HResult createDirectMusic(IDirectMusic** object)
{
    if (!object)
        return kEPointer;
    *object = nullptr;
    void* made = nullptr;
    const HResult result = createInstance(kCLSIDDirectMusic, nullptr, kIIDIDirectMusic, &made);
    if (succeeded(result))
        *object = static_cast<IDirectMusic*>(made);
    return result;
}

} // namespace platform::dmusic
