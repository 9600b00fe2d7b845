#pragma once
// The file kinds the editor's own file dialogs offer: programs and banks of
// the plug-in, and the audio files a zone can be given.

#include "framework/core/FFileType.h"

namespace tesselkinds {

const FFileType& programFile(); // "fxp"
const FFileType& bankFile();    // "fxb"

// Wave, AIFC and AIFF, in the order the dialogs offer them.
constexpr int kAudioKindCount = 3;
const FFileType& audioFile(int index);

} // namespace tesselkinds
