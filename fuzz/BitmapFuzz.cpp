// Pictures read from arbitrary bytes and drawn in every mode, with the
// transparent colour, the fast blits and the rectangles chosen by the input:
// nothing may read or write outside the pixels, whatever the picture and the
// parts asked for.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "framework/core/FMemoryStream.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/draw/UScreen.h"

namespace bitmapfuzz {

namespace {

class Picture : public UBitmap
{
public:
    using UBitmap::setPicture;
};

// -256 .. 254: well beyond the small canvas and pictures on either side.
int32_t coordinate(uint8_t b) { return int32_t(int8_t(b)) * 2; }

} // namespace

// Header (12 bytes): flags (1 transparent colour, 2 alpha blend, 4 transparent
// blit, 8 a part, 16 a resize), the colour (3 bytes), source left, top, width,
// height, destination left, top, width or height scale, alpha; then the image.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 12 || size > (1u << 24))
        return 0;
    const uint8_t* h = data;
    // Read as every picture is, through the graphic file handlers.
    auto* stream = new FMemoryStream(const_cast<uint8_t*>(data + 12), int32_t(size - 12));
    auto* read = new UDIBitmap(stream, 32);
    stream->release();
    platform::Bitmap decoded;
    bool translucent = false;
    bool readOk = read->takePicture(decoded, translucent);
    read->release();
    if (!readOk)
        return 0;
    if (translucent) // the picture takes straight alpha
        decoded.unpremultiply();
    auto* picture = new Picture;
    picture->setPicture(std::move(decoded));
    if (h[0] & 1)
        picture->setTransparentColor(UColor(int32_t(h[1]) << 16 | int32_t(h[2]) << 8 | h[3]));
    UBitmap::setImageLibrary(h[0] & 2, h[0] & 4);

    platform::Bitmap canvas(64, 48);
    platform::DeviceContext dc(&canvas);
    dc.setOrigin({coordinate(h[8]) / 8, coordinate(h[9]) / 8});
    auto* screen = new UScreen(nullptr, &dc);
    int32_t sl = coordinate(h[4]), st = coordinate(h[5]);
    URect source(sl, st, sl + h[6], st + h[7]);
    int32_t dl = coordinate(h[8]), dt = coordinate(h[9]);
    URect same(dl, dt, dl + h[6], dt + h[7]);
    URect scaled(dl, dt, dl + h[6] * (h[10] & 3), dt + h[7] * (h[10] >> 6));
    for (const URect& destination : {same, scaled})
        for (int16_t mode : {3, 4, 5, 8}) {
            picture->draw(*screen, source, destination, mode);
            picture->drawBlended(*screen, source, destination, h[11], mode);
        }
    if (h[0] & 8)
        if (UBitmap* part = picture->createPart(source))
            part->release();
    if (h[0] & 16) {
        picture->updateMask(picture, UColor(0));
        picture->resize(UPoint(h[6] % 64 + 1, h[7] % 64 + 1));
        picture->draw(*screen, source, same, 4);
    }
    screen->release();
    picture->release();
    UBitmap::setImageLibrary(true, true);
    return 0;
}

} // namespace bitmapfuzz
