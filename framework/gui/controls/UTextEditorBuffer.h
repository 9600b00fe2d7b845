#pragma once
// The text of an editor document and the value that binds an editor view to
// it. The buffer keeps the text with line feeds only (a trailing zero counted
// in the length when the text came from a non-empty view) and the caret
// position; it knows the one view that shows it, so that text moves between
// the buffer and the view's edit control on commit, load and save.

#include "framework/core/FMemoryStream.h"
#include "framework/gui/value/UValue.h"

class UTextEditorView;

class UTextEditorBuffer : public CmBuffer
{
    CM_DECLARE_REGISTERED_CLASS(UTextEditorBuffer, CmBuffer)

public:
    UTextEditorBuffer() = default;
    // The bytes and the cursor; no view.
    UTextEditorBuffer(const UTextEditorBuffer& other) : CmBuffer(other), cursor(other.cursor) {}

    // int32 capacity, int32 length, the whole block, int32 cursor and two
    // reserved int32. A damaged form (length outside 0..capacity, bytes or
    // words missing) fails and leaves the buffer empty.
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;
    // "Data" (a copy of the used bytes) and "Cursor".
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    void setView(UTextEditorView* newView) { view = newView; }
    void clearView() { view = nullptr; }
    UTextEditorView* getView() const { return view; }
    void setCursor(int32_t position) { cursor = position; }
    int32_t getCursor() const { return cursor; }

    // Puts the bytes into the view, when there is one.
    void updateView();
    // Takes the view's text (and its caret as the cursor), when there is one.
    void updateFromView(bool dropCarriageReturns);
    // Replaces the bytes by the text and its terminator; an empty text gives an
    // empty buffer.
    void setTextBytes(const char* text, uint32_t size);
    // The used bytes up to the first zero (never past the length).
    void getText(FString& out) const;

private:
    UTextEditorView* view = nullptr;
    int32_t cursor = 0;
};

inline constexpr FUID kTextEditorValueClassID{0x9CB036D5, 0xD1F34E26, 0x908E80AD, 0x78962E01};

class UTextEditorValue : public UValue
{
    CM_DECLARE_CLASS(UTextEditorValue, UValue)

public:
    // Takes a reference to the buffer; none given, a new empty buffer.
    explicit UTextEditorValue(UTextEditorBuffer* buffer = nullptr);
    // Shares the buffer.
    UTextEditorValue(const UTextEditorValue& other);
    ~UTextEditorValue() override;

    void toString(FString& out) const override;
    // Goes to the buffer's view only: the buffer takes it at the next commit.
    void setText(const char* text) override;

    UTextEditorBuffer* getBuffer() const { return buffer; }
    void setBuffer(UTextEditorBuffer* newBuffer);

private:
    UTextEditorBuffer* buffer;
};
