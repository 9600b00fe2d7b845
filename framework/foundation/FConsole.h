#pragma once
// The framework's text console: writes text, reads characters and lines, and
// controls the colours and the cursor of a character screen. FStdConsole is
// the process's own console on its standard output and input. Text can also
// be written deferred: it is posted to the console as a message and written
// by the thread that delivers messages, so any thread may hand text over.

#include <cstdarg>
#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"
#include "framework/foundation/IConsoleWriter.h"
#include "framework/foundation/UPoint.h"

class FConsole : public CmObject, public IConsoleWriter
{
    CM_DECLARE_CLASS(FConsole, CmObject)

public:
    // Colour indices: 0 black, 1 bright white, 2..11 white, 12/14 red, 13
    // bright red, 15/17 green, 16 bright green, 18/20 blue, 19 bright blue,
    // 21/23 magenta, 22 bright magenta, 24/26 yellow, 25 bright yellow.
    static constexpr int32_t kDefaultForeground = 7;
    static constexpr int32_t kDefaultBackground = 0;
    static constexpr const char* kDeferWriteMessage = "DeferWrite";
    static constexpr const char* kDeferWriteText = "CmString";

    FConsole() = default;
    FConsole(const FConsole& other) : CmObject(other), IConsoleWriter(), foreground(other.foreground), background(other.background) {}
    // Deferred writes still waiting for this console are dropped.
    ~FConsole() override;

    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // "DeferWrite" writes the text of its "CmString" object: 1, or -1 when it
    // has none. Other messages: 0.
    int32_t notify(FMessage& message) override;

    // The number of bytes written; 0 for null or empty text.
    virtual int32_t write(const char* text) = 0;
    virtual int32_t writeNewline() { return write("\n"); }
    // 0 when there is nothing to read.
    virtual char readChar() = 0;
    // Characters up to a line end or a 0 character; the line's length.
    virtual int32_t readLine(FString& line);
    virtual bool isAvailable() const { return false; }
    // Columns and rows.
    virtual UPoint& getSize(UPoint& size) { return size; }
    virtual void clear() {}
    // Blanks the row and puts the cursor at its start.
    virtual void clearLine(int32_t row) {}
    virtual void setForeground(int32_t index) { foreground = index; }
    virtual void setBackground(int32_t index) { background = index; }
    virtual void swapColors();
    virtual UPoint& getCursorPos(UPoint& position) { return position; }
    virtual void setCursorPos(const UPoint& position) {}
    virtual void setCursorVisible(bool visible) {}
    virtual bool isCursorVisible() const { return true; }
    // 0 small, 1 half, 2 full cell; other kinds keep the size.
    virtual void setCursorSize(int32_t kind) {}
    // Formats (numbers in the C locale, whatever the process's) into 4096
    // bytes at most and writes it; what write answered.
    virtual int32_t printv(const char* format, va_list arguments);

    int32_t print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Posted through the library's messenger (written at once when there is
    // none); empty text posts nothing.
    void writeDeferred(const char* text) override;

    int32_t getForeground() const { return foreground; }
    int32_t getBackground() const { return background; }

protected:
    int32_t foreground = kDefaultForeground;
    int32_t background = kDefaultBackground;
};

// The console on the process's standard output and input. On a terminal,
// colours, cursor and clearing become terminal control sequences; on other
// output (a pipe, a file) only the text goes out and the screen is taken as
// 80 by 25.
class FStdConsole : public FConsole
{
    CM_DECLARE_CLASS(FStdConsole, FConsole)

public:
    static constexpr int32_t kNoHandle = -1;

    // Standard output and input.
    FStdConsole();
    // The given descriptors (kNoHandle for none), not closed by the console;
    // with terminal set, output carries terminal control sequences.
    FStdConsole(int outputHandle, int inputHandle, bool terminal);
    FStdConsole(const FStdConsole& other) = default;

    int32_t write(const char* text) override;
    char readChar() override;
    bool isAvailable() const override { return true; }
    UPoint& getSize(UPoint& size) override;
    void clear() override;
    void clearLine(int32_t row) override;
    void setForeground(int32_t index) override;
    void setBackground(int32_t index) override;
    void swapColors() override;
    UPoint& getCursorPos(UPoint& position) override;
    void setCursorPos(const UPoint& position) override;
    void setCursorVisible(bool visible) override;
    bool isCursorVisible() const override;
    void setCursorSize(int32_t kind) override;
    int32_t printv(const char* format, va_list arguments) override;

    // Foreground bits red 4, green 2, blue 1, intensity 8; the background's
    // the same shifted by four.
    uint16_t getAttribute() const { return attribute; }
    // Percent of the cell: 1, 50 or 100.
    int32_t getCursorSize() const { return cursorSize; }

    // The attribute bits of a colour index, for the foreground.
    static uint16_t colorBits(int32_t index);

private:
    void updateAttribute();
    bool emit(const char* bytes, size_t count);
    void emitControl(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void advanceCursor(const char* text, size_t count);

    int output = kNoHandle;
    int input = kNoHandle;
    bool terminal = false;
    uint16_t attribute = 0;
    UPoint cursor;
    bool cursorVisible = true;
    int32_t cursorSize = 25;
};
