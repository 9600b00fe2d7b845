/*
 * Hands out shared descriptions of the program, bank and audio file types, each built on the first
 * call and kept until the process ends, so callers hold a reference and free nothing.
 */
#include "sampler/editor/TesselFileKinds.h"

namespace tesselkinds {

const FFileType& programFile()
{
    static const FFileType type("Tessel Effect Program", "AFxP", "fxp", "fxp",
                                "application/x-vnd.Quillmark-vst-effect-program");
    return type;
}

const FFileType& bankFile()
{
    static const FFileType type("Tessel Effect Bank", "AFxB", "fxb", "fxb",
                                "application/x-vnd.Quillmark-vst-effect-bank");
    return type;
}

const FFileType& audioFile(int index)
{
    static const FFileType types[kAudioKindCount] = {
        FFileType("Wave File", ".WAV", "wav", "wav", "audio/wav", "audio/x-wav"),
        FFileType("AIFC File", "AIFC", "aif", "aifc", "audio/aifc", "audio/x-aifc"),
        FFileType("AIFF File", "AIFF", "aif", "aiff", "audio/aiff", "audio/x-aiff"),
    };
    // Clamps an out-of-range index instead of refusing it: -1 gives Wave, 7 gives AIFF.
    return types[index < 0 ? 0 : index >= kAudioKindCount ? kAudioKindCount - 1 : index];
}

} // namespace tesselkinds
