/*
 * Copies pens and brushes, and moves them to and from a binary archive; brushes also go through
 * named attributes. The binary form carries no field names, so load must read in the same order
 * and widths that save writes. Reading goes through readField, which puts the first failure in the
 * archive status, and load turns that status into its result. A brush also holds a reference to
 * its pattern bitmap, which setPatternBitmap manages for copying, assignment and destruction.
 */
#include "framework/gui/draw/UPen.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FStream.h"
#include "framework/gui/draw/UBitmap.h"

CM_REGISTER_CLASS(UPen);
// Version 2 is the form that ends with antialias; load tells the two apart by this number.
CM_REGISTER_CLASS_VERSION(UBrush, 2);

namespace {

// Field readers of the binary forms: a short read leaves 0 and marks the archive.
template <class T, class Read>
void readField(FArchive& archive, T& field, Read read)
{
    T value{};
    // A null stream counts as a failed read, so it is tested before the call.
    if (!archive.stream || !(archive.stream->*read)(&value)) {
        value = T{};
        // An error set earlier stays in the status.
        if (archive.status == FArchive::kOk)
            archive.setStatus(FArchive::kReadError);
    }
    field = value;
}

void readBool16(FArchive& archive, bool& field)
{
    int16_t value = 0;
    readField(archive, value, &FStream::readInt16);
    field = value != 0;
}

} // namespace

// The base is built afresh, not copied. Fields are listed by hand here and in operator=, so a new
// one has to go into both.
UPen::UPen(const UPen& other)
    : CmObject(), mode(other.mode), dotted(other.dotted), width(other.width), color(other.color), alpha(other.alpha),
      antialias(other.antialias)
{
}

UPen& UPen::operator=(const UPen& other)
{
    mode = other.mode;
    dotted = other.dotted;
    width = other.width;
    color = other.color;
    alpha = other.alpha;
    antialias = other.antialias;
    return *this;
}

bool UPen::load(FArchive& archive)
{
    color.load(archive);
    readField(archive, mode, &FStream::readInt16);
    readField(archive, dotted, &FStream::readInt16);
    readField(archive, width, &FStream::readInt32);
    readField(archive, alpha, &FStream::readFloat);
    readBool16(archive, antialias);
    return archive.getStatus() == FArchive::kOk;
}

bool UPen::save(FArchive& archive)
{
    if (!archive.stream)
        return false;
    color.save(archive);
    archive.stream->writeInt16(mode);
    archive.stream->writeInt16(dotted);
    archive.stream->writeInt32(width);
    archive.stream->writeFloat(alpha);
    archive.stream->writeInt16(antialias ? 1 : 0);
    return archive.getStatus() == FArchive::kOk;
}

UBrush::UBrush(UBitmap* bitmap) : color(UColor::standard(0))
{
    setPatternBitmap(bitmap);
}

UBrush::UBrush(const UBrush& other)
    : CmObject(), mode(other.mode), patternNumber(other.patternNumber), color(other.color)
{
    setPatternBitmap(other.pattern);
}

// Takes alpha and antialias too, unlike the copy constructor.
UBrush& UBrush::operator=(const UBrush& other)
{
    mode = other.mode;
    patternNumber = other.patternNumber;
    color = other.color;
    alpha = other.alpha;
    antialias = other.antialias;
    setPatternBitmap(other.pattern);
    return *this;
}

UBrush::~UBrush()
{
    setPatternBitmap(nullptr);
}

bool UBrush::operator==(const UBrush& o) const
{
    return color == o.color && mode == o.mode && patternNumber == o.patternNumber && alpha == o.alpha &&
           antialias == o.antialias;
}

// A brush holds one reference for as long as pattern is set. If the count is 1 and the same bitmap
// is given again, it goes to 2 and back to 1.
void UBrush::setPatternBitmap(UBitmap* bitmap)
{
    // The new reference first: assigning a brush its own bitmap keeps it alive.
    if (bitmap)
        bitmap->addReference();
    if (pattern)
        pattern->removeReference();
    pattern = bitmap;
}

bool UBrush::load(FArchive& archive)
{
    color.load(archive);
    readField(archive, mode, &FStream::readInt16);
    readField(archive, patternNumber, &FStream::readInt16);
    readField(archive, alpha, &FStream::readFloat);
    // Version 1 data ends at alpha, so reading on would take bytes that belong to whatever
    // follows. antialias then keeps its present value.
    if (archive.getClassVersion(kClassName) >= 2)
        readBool16(archive, antialias);
    return archive.getStatus() == FArchive::kOk;
}

bool UBrush::save(FArchive& archive)
{
    if (!archive.stream)
        return false;
    color.save(archive);
    archive.stream->writeInt16(mode);
    archive.stream->writeInt16(patternNumber);
    archive.stream->writeFloat(alpha);
    archive.stream->writeInt16(antialias ? 1 : 0);
    return archive.getStatus() == FArchive::kOk;
}

bool UBrush::storeAttributes(FAttributes& attributes)
{
    // The names must match those in restoreAttributes. The pattern bitmap itself is not stored.
    attributes.storeMember("Color", &color);
    attributes.setInt("Mode", mode);
    attributes.setInt("Pattern", patternNumber);
    attributes.setFloat("Alpha", alpha);
    attributes.setInt("Antialias", antialias ? 1 : 0);
    return true;
}

bool UBrush::restoreAttributes(FAttributes& attributes)
{
    attributes.restoreMember("Color", &color);
    int16_t value = 0;
    // A missing attribute leaves the field as it was.
    if (attributes.getInt16("Mode", value))
        mode = value;
    if (attributes.getInt16("Pattern", value))
        patternNumber = value;
    float a = 0;
    if (attributes.getFloat("Alpha", a))
        alpha = a;
    int64_t aa = 0;
    // Zero and negative numbers mean off, so -1 gives false.
    if (attributes.getInt64("Antialias", aa))
        antialias = aa > 0;
    return true;
}
