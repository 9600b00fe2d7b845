#pragma once
// "Convert XML Files to FXP Files": the user chooses XML programs; each one
// that imports is written beside it as an FXP program file under a name
// that is free in its folder (a-01.fxp beside an a.fxp). Nothing existing is
// replaced and the XML files stay as they are; files larger than 64 MB and
// files that are no XML programs are skipped.

#include <cstdint>

class CmContainer;
class VstSampler;

inline constexpr int64_t kMaxXmlProgramSize = int64_t(64) << 20;

// Asks for the files ("Repair FXP Files"); false when none was chosen.
bool convertXmlToFxp(VstSampler* sampler);
// The conversion of chosen paths (FNPath); the number written.
int32_t convertXmlFilesToFxp(VstSampler* sampler, CmContainer& paths);
