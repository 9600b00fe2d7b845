#pragma once
// A Zero-X groove file: a drum loop cut into slices, given as marker
// positions within a WAVE file, their names and a reference to that file.
// The browser shows its markers as slices and imports them as zones.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/CmObject.h"

class VstFileStream;
class VstPath;

class ZeroXFile : public CmObject
{
    CM_DECLARE_CLASS(ZeroXFile, CmObject)

public:
    class Marker : public CmObject
    {
        CM_DECLARE_CLASS(Marker, CmObject)

    public:
        Marker(int32_t position = 0) : position(position) {}
        int32_t position;
        std::string name;
    };

    static constexpr int32_t kHeaderLength = 51;

    ZeroXFile() = default;
    // Copies the extras value and clones the markers; both paths are shared.
    ZeroXFile(const ZeroXFile& other);
    ZeroXFile& operator=(const ZeroXFile&) = delete;
    ~ZeroXFile() override;

    bool read(const VstPath& path);
    // The WAVE file to play (the caller releases it), or null. With
    // `showErrors` a missing reference or file is told to the user.
    VstPath* findWaveFile(bool showErrors) const;

    int32_t getMarkerCount() const { return int32_t(markers.size()); }
    // Null out of range.
    Marker* getMarker(int32_t index) const;
    int32_t getExtras() const { return extras; }
    const VstPath* getGroovePath() const { return groovePath; }
    const VstPath* getWavePath() const { return wavePath; }

private:
    bool readBody(VstFileStream& stream, const char* grooveName);
    void setWavePath(const char* text);
    void clearMarkers();

    int32_t extras = -1;
    std::vector<Marker*> markers;
    VstPath* groovePath = nullptr;
    VstPath* wavePath = nullptr;
};
