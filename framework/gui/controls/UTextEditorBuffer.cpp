#include "framework/gui/controls/UTextEditorBuffer.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FStream.h"
#include "framework/gui/controls/UTextEditorView.h"

#include <algorithm>
#include <cstring>

CM_REGISTER_CLASS(UTextEditorBuffer);

namespace {

// A damaged length word must not make us allocate what the stream does not
// hold: the block grows only as its bytes arrive.
constexpr uint32_t kLoadStep = 1u << 20;

bool readBlock(FStream& stream, FByteBuffer& block, uint32_t total)
{
    uint32_t filled = 0;
    while (filled < total) {
        uint32_t stage = std::min(total, filled + kLoadStep);
        block.setCapacity(stage);
        if (block.getCapacity() != stage)
            return false;
        int64_t want = stage - filled;
        if (stream.read(block.getData() + filled, want) != want)
            return false;
        filled = stage;
    }
    return true;
}

} // namespace

bool UTextEditorBuffer::load(FArchive& archive)
{
    FStream* stream = archive.getStream();
    if (!stream)
        return false;
    int32_t capacity = 0;
    int32_t size = 0;
    int32_t storedCursor = 0;
    int32_t reserved = 0;
    bool ok = stream->readInt32(&capacity) && stream->readInt32(&size) && capacity >= 0 && size >= 0 &&
              size <= capacity;
    FByteBuffer block;
    ok = ok && readBlock(*stream, block, uint32_t(capacity));
    ok = ok && stream->readInt32(&storedCursor) && stream->readInt32(&reserved) && stream->readInt32(&reserved);
    if (!ok) {
        setCapacity(0);
        archive.setStatus(FArchive::kReadError);
        return false;
    }
    FByteBuffer::take(block);
    setLength(uint32_t(size));
    cursor = storedCursor;
    updateView();
    return true;
}

bool UTextEditorBuffer::save(FArchive& archive)
{
    FStream* stream = archive.getStream();
    if (!stream)
        return false;
    updateFromView(true);
    // Only the used bytes mean anything: the rest of the block is written as
    // zeros rather than whatever it held before.
    fillUnused(0);
    bool ok = stream->writeInt32(int32_t(getCapacity())) && stream->writeInt32(int32_t(getLength()));
    if (ok && getCapacity() > 0)
        ok = stream->write(getData(), getCapacity()) == int64_t(getCapacity());
    ok = ok && stream->writeInt32(cursor) && stream->writeInt32(0) && stream->writeInt32(0);
    if (!ok)
        archive.setStatus(FArchive::kReadError);
    return archive.getStatus() == FArchive::kOk;
}

bool UTextEditorBuffer::storeAttributes(FAttributes& attributes)
{
    updateFromView(true);
    // A copy: the list may be written out after the buffer has changed.
    attributes.setBinary("Data", getData(), getLength(), true);
    attributes.setInt("Cursor", cursor);
    return true;
}

bool UTextEditorBuffer::restoreAttributes(FAttributes& attributes)
{
    int32_t size = attributes.getBinarySize("Data");
    const void* bytes = attributes.getBinaryData("Data");
    if (size > 0 && bytes) {
        setCapacity(uint32_t(size));
        if (getCapacity() == uint32_t(size)) {
            std::memcpy(getData(), bytes, size_t(size));
            setLength(uint32_t(size));
        }
    }
    int32_t storedCursor = 0;
    if (attributes.getInt32("Cursor", storedCursor))
        cursor = storedCursor;
    return true;
}

void UTextEditorBuffer::setTextBytes(const char* text, uint32_t size)
{
    if (!text || size == 0) {
        setCapacity(0);
        return;
    }
    setCapacity(size + 1);
    if (getCapacity() != size + 1)
        return;
    std::memcpy(getData(), text, size);
    getData()[size] = 0;
    setLength(size + 1);
}

void UTextEditorBuffer::getText(FString& out) const
{
    const auto* bytes = reinterpret_cast<const char*>(getData());
    out.assign(bytes ? bytes : "", bytes ? int32_t(strnlen(bytes, getLength())) : 0);
}

void UTextEditorBuffer::updateView()
{
    if (!view)
        return;
    FString text;
    getText(text);
    view->setText(text.text());
}

void UTextEditorBuffer::updateFromView(bool dropCarriageReturns)
{
    if (!view || !view->getControl())
        return;
    FByteBuffer text;
    view->getText(text, dropCarriageReturns);
    FByteBuffer::take(text);
    // The caret comes back where the selection started.
    int32_t start = 0, end = 0;
    if (view->getSelection(start, end))
        cursor = start;
}

// ---- UTextEditorValue ----

UTextEditorValue::UTextEditorValue(UTextEditorBuffer* given) : buffer(given)
{
    if (buffer)
        buffer->addReference();
    else
        buffer = new UTextEditorBuffer;
}

UTextEditorValue::UTextEditorValue(const UTextEditorValue& other) : UValue(other), buffer(other.buffer)
{
    buffer->addReference();
}

UTextEditorValue::~UTextEditorValue()
{
    buffer->removeReference();
}

void UTextEditorValue::toString(FString& out) const
{
    buffer->getText(out);
}

void UTextEditorValue::setText(const char* text)
{
    if (UTextEditorView* view = buffer->getView())
        view->setText(text);
}

void UTextEditorValue::setBuffer(UTextEditorBuffer* newBuffer)
{
    if (!newBuffer || newBuffer == buffer)
        return;
    newBuffer->addReference();
    buffer->removeReference();
    buffer = newBuffer;
}

namespace {

FUnknown* createTextEditorValue()
{
    return (new UTextEditorValue)->getIValue2();
}

void registerTextEditorValueClass()
{
    registerHostClass(kTextEditorValueClassID, &createTextEditorValue);
}

[[maybe_unused]] const char* const textEditorValueInit =
    registerInitFunction("UTextEditorValue", &registerTextEditorValueClass);

} // namespace
