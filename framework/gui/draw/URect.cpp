/*
 * Moves points and rectangles through three stored forms: archives, bare streams and keyed
 * attributes. Archives and streams share one field order per type, so a field added or moved in a
 * reader must change in its writer too. Attributes go by key, and their order carries no meaning.
 * A short read puts 0 in the field in both stream forms, and the archive form also marks the
 * archive's status.
 */
#include "framework/gui/draw/URect.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FStream.h"

CM_REGISTER_CLASS(UPoint);
CM_REGISTER_CLASS(URect);

namespace {

// Reads one field; a short read leaves 0 there.
void readRectField(FStream* stream, int32_t& field)
{
    int32_t value = 0;
    if (!stream || !stream->readInt32(&value))
        value = 0;
    field = value;
}

// The same in an archive, whose status then tells the failure.
void readRectField(FArchive& archive, int32_t& field)
{
    int32_t value = 0;
    if (!archive.stream || !archive.stream->readInt32(&value)) {
        value = 0;
        // The load methods carry on with the next field after a failure and look at the status
        // once at the end, so this mark is what makes them answer false.
        archive.setStatus(FArchive::kReadError);
    }
    field = value;
}

bool writeFields(FStream* stream, std::initializer_list<int32_t> values)
{
    if (!stream)
        return false;
    bool ok = true;
    // The write stands left of the && so that it still runs after an earlier one has failed; the
    // fields go out in list order, which is the stored layout.
    for (int32_t v : values)
        ok = stream->writeInt32(v) && ok;
    return ok;
}

// A key that is not there leaves the field at its present value, unlike the stream readers, which
// put 0.
void restoreField(FAttributes& attributes, const char* key, int32_t& field)
{
    int32_t value = 0;
    if (attributes.getInt32(key, value))
        field = value;
}

} // namespace

bool UPoint::load(FArchive& archive)
{
    readRectField(archive, x);
    readRectField(archive, y);
    // An archive that already carried an error on entry also gives false, even when both fields
    // were read.
    return archive.getStatus() == FArchive::kOk && archive.stream;
}

bool UPoint::save(FArchive& archive)
{
    writeFields(archive.stream, {x, y});
    return archive.getStatus() == FArchive::kOk && archive.stream;
}

bool UPoint::storeAttributes(FAttributes& attributes)
{
    attributes.setInt("H", x);
    attributes.setInt("V", y);
    return true;
}

bool UPoint::restoreAttributes(FAttributes& attributes)
{
    restoreField(attributes, "H", x);
    restoreField(attributes, "V", y);
    return true;
}

bool UPoint::read(FStream& stream)
{
    readRectField(&stream, x);
    readRectField(&stream, y);
    return true;
}

bool UPoint::write(FStream& stream) const
{
    writeFields(&stream, {x, y});
    return true;
}

bool URect::load(FArchive& archive)
{
    readRectField(archive, top);
    readRectField(archive, left);
    readRectField(archive, bottom);
    readRectField(archive, right);
    return archive.getStatus() == FArchive::kOk && archive.stream;
}

bool URect::save(FArchive& archive)
{
    // The stored order differs from the constructor's: URect(1, 2, 3, 4), with left 1 and top 2,
    // goes out as 2, 1, 4, 3.
    writeFields(archive.stream, {top, left, bottom, right});
    return archive.getStatus() == FArchive::kOk && archive.stream;
}

bool URect::storeAttributes(FAttributes& attributes)
{
    attributes.setInt("L", left);
    attributes.setInt("T", top);
    attributes.setInt("R", right);
    attributes.setInt("B", bottom);
    return true;
}

bool URect::restoreAttributes(FAttributes& attributes)
{
    restoreField(attributes, "L", left);
    restoreField(attributes, "T", top);
    restoreField(attributes, "R", right);
    restoreField(attributes, "B", bottom);
    return true;
}

bool URect::read(FStream& stream)
{
    readRectField(&stream, top);
    readRectField(&stream, left);
    readRectField(&stream, bottom);
    readRectField(&stream, right);
    return true;
}

bool URect::write(FStream& stream) const
{
    writeFields(&stream, {top, left, bottom, right});
    return true;
}
