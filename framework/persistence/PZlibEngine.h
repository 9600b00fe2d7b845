#pragma once
// The compression engine built into the library: zlib's deflate and inflate
// in the zlib stream format (RFC 1950: header and check value). It is the
// component "Zlib Compressor" of the category "Compression Engine" and the
// default engine of compressing streams.

#include "framework/persistence/FCompressionStream.h"

class PZlibEngine : public FCompressionEngine
{
public:
    static constexpr FUID kClassId{0x443752F1, 0x5680439C, 0xAC5CB48A, 0x13A8D6DE};
    static constexpr const char* kComponentName = "Zlib Compressor";

    PZlibEngine() = default;
    PZlibEngine(const PZlibEngine&) = default;

    CmObject* clone() const override { return new (std::nothrow) PZlibEngine(*this); }

    // Deflate level ⌊level × 9⌋ (0 stores, 9 is the smallest); a level that
    // gives no valid deflate level makes init fail.
    ICompressor* createCompressor(float level) override;
    IDecompressor* createDecompressor() override;
    void getClassId(FUID& classId) const override { classId = kClassId; }
};

// Registers the engine with the component registry, once; the start-up hook
// "PZlibCompressor" calls it. Always true.
bool registerZlibEngine();
