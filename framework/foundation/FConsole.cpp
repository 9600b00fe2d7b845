/*
 * Turns text, colours and cursor moves into bytes on a descriptor, adding terminal control
 * sequences when that descriptor is a terminal. The base class handles formatting, line reading
 * and deferred writes on top of the virtual write and readChar; the derived class supplies those
 * two. Control sequences and text share one path to the descriptor, emit. The cursor position is
 * tracked in memory from what was written and is not asked of the terminal. The colour indices are
 * the source of the packed attribute, so each colour change has to recompute it before the next
 * write.
 */
#include "framework/foundation/FConsole.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "framework/core/CmString.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "platform/Text.h"

namespace {

constexpr size_t kFormatBuffer = 4096;
constexpr int32_t kPlainWidth = 80;
constexpr int32_t kPlainHeight = 25;

bool isOpenDescriptor(int descriptor)
{
    return descriptor >= 0 && fcntl(descriptor, F_GETFD) != -1;
}

// Terminal colour number (0..7) of the red, green and blue attribute bits.
int terminalColor(uint16_t bits)
{
    // The two numberings run in opposite bit order, so red and blue trade places: red 4 becomes 1,
    // blue 1 becomes 4, and red with green, 6, becomes 3.
    return ((bits & 4) ? 1 : 0) | ((bits & 2) ? 2 : 0) | ((bits & 1) ? 4 : 0);
}

} // namespace

// ---------------------------------------------------------------------------
// FConsole

FConsole::~FConsole()
{
    // A message still queued would be delivered to a console that is gone. The cast yields the
    // same CmObject address that writeDeferred posts to, which matters because the class has two
    // bases.
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->cancelMessages(static_cast<CmObject*>(this), nullptr);
}

tresult FConsole::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == IConsoleWriter::kIID) {
        // The reference is counted on the whole object, while the caller gets the address of its
        // IConsoleWriter part.
        addRef();
        *object = static_cast<IConsoleWriter*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

int32_t FConsole::notify(FMessage& message)
{
    if (!message.isNamed(kDeferWriteMessage))
        return 0;
    auto* text = cmCast<CmString>(message.getObjectAttribute(kDeferWriteText));
    if (!text)
        return -1;
    write(text->text());
    return 1;
}

int32_t FConsole::readLine(FString& line)
{
    line.assign(nullptr);
    for (;;) {
        const char c = readChar();
        // readChar answers 0 at the end of input or on failure, so this test also ends the loop
        // when nothing more can come.
        if (c == 0 || c == '\n')
            break;
        if (c == '\r') {
            readChar(); // the line feed after it
            break;
        }
        line.appendChars(c, 1);
    }
    return line.length();
}

void FConsole::swapColors()
{
    const int32_t previous = foreground;
    foreground = background;
    background = previous;
}

int32_t FConsole::printv(const char* format, va_list arguments)
{
    char buffer[kFormatBuffer];
    platform::formatTextV(buffer, sizeof buffer, format ? format : "", arguments);
    return write(buffer);
}

int32_t FConsole::print(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // Goes through the virtual printv, so a derived console can refuse before anything is
    // formatted.
    const int32_t written = printv(format, arguments);
    va_end(arguments);
    return written;
}

void FConsole::writeDeferred(const char* text)
{
    if (isEmptyText(text))
        return;
    FMessenger* messenger = FMessenger::getInstance();
    if (!messenger) {
        write(text);
        return;
    }
    auto* message = new (std::nothrow) FMessage(kDeferWriteMessage);
    auto* string = new (std::nothrow) CmString(text);
    // On success the message takes over the string's reference. On any failure, a missing
    // allocation included, both references are still held here and are given back, and the text is
    // dropped.
    if (!message || !string || !message->setObjectAttribute(kDeferWriteText, string, true)) {
        if (string)
            string->removeReference();
        if (message)
            message->removeReference();
        return;
    }
    messenger->postMessage(static_cast<CmObject*>(this), message, false);
}

// ---------------------------------------------------------------------------
// FStdConsole

FStdConsole::FStdConsole()
    : FStdConsole(isOpenDescriptor(STDOUT_FILENO) ? STDOUT_FILENO : kNoHandle,
                  isOpenDescriptor(STDIN_FILENO) ? STDIN_FILENO : kNoHandle, isatty(STDOUT_FILENO) == 1)
{
}

// The terminal flag is kept only together with an output descriptor, so emitControl can test the
// flag alone.
FStdConsole::FStdConsole(int outputHandle, int inputHandle, bool terminal)
    : output(outputHandle), input(inputHandle), terminal(terminal && outputHandle != kNoHandle)
{
    updateAttribute();
}

// Index 25 gives 4 | 2 | 8 = 14, bright yellow; the default foreground 7 falls in the white range
// and gives 7. Indices outside the table give black.
uint16_t FStdConsole::colorBits(int32_t index)
{
    constexpr uint16_t red = 4, green = 2, blue = 1, bright = 8;
    switch (index) {
    case 0: return 0;
    case 1: return red | green | blue | bright;
    case 12: case 14: return red;
    case 13: return red | bright;
    case 15: case 17: return green;
    case 16: return green | bright;
    case 18: case 20: return blue;
    case 19: return blue | bright;
    case 21: case 23: return red | blue;
    case 22: return red | blue | bright;
    case 24: case 26: return red | green;
    case 25: return red | green | bright;
    default: return index >= 2 && index <= 11 ? uint16_t(red | green | blue) : 0;
    }
}

void FStdConsole::updateAttribute()
{
    // Foreground 13 (bits 12) on background 18 (bits 1) packs to 1 << 4 | 12 = 0x1C.
    attribute = uint16_t(colorBits(background) << 4 | colorBits(foreground));
}

// One write call may take just part of the bytes, so the loop goes on from where it stopped. An
// interrupted call is repeated; a result of 0 counts as failure, as the loop could otherwise spin
// without progress.
bool FStdConsole::emit(const char* bytes, size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(output, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        count -= size_t(written);
    }
    return true;
}

void FStdConsole::emitControl(const char* format, ...)
{
    if (!terminal)
        return;
    char buffer[64];
    va_list arguments;
    va_start(arguments, format);
    const int length = platform::formatTextV(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    // The formatted length can exceed the buffer when the text was cut, so at most 63 bytes are
    // sent.
    if (length > 0)
        emit(buffer, size_t(length) < sizeof buffer ? size_t(length) : sizeof buffer - 1);
}

// Keeps the tracked position in step with the text. In UTF-8 the bytes 10xxxxxx continue a
// character and add no column: C3 A9 moves the cursor by one. At width 80, a character written in
// column 79 takes it to column 0 of the next row.
void FStdConsole::advanceCursor(const char* text, size_t count)
{
    UPoint size;
    getSize(size);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            cursor = UPoint(0, cursor.y + 1);
        } else if (c == '\r') {
            cursor.x = 0;
        } else if ((c & 0xC0) != 0x80) { // one column per character, not per byte
            if (++cursor.x >= size.x && size.x > 0)
                cursor = UPoint(0, cursor.y + 1);
        }
    }
}

int32_t FStdConsole::write(const char* text)
{
    if (output == kNoHandle || isEmptyText(text))
        return 0;
    const size_t count = std::strlen(text);
    // The text takes the console's colours.
    const uint16_t fore = attribute & 0x0F, back = uint16_t(attribute >> 4) & 0x0F;
    // The default attribute 0x07 gives "0;37;40": reset, white on black. The intensity bit moves a
    // colour to the bright range, 90 or 100 upward.
    emitControl("\x1b[0;%d;%dm", ((fore & 8) ? 90 : 30) + terminalColor(fore), ((back & 8) ? 100 : 40) + terminalColor(back));
    const bool written = emit(text, count);
    advanceCursor(text, count);
    return written ? int32_t(count) : 0;
}

char FStdConsole::readChar()
{
    if (input == kNoHandle)
        return 0;
    char c = 0;
    for (;;) {
        const ssize_t got = ::read(input, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        return got == 1 ? c : 0;
    }
}

UPoint& FStdConsole::getSize(UPoint& size)
{
    if (output == kNoHandle) {
        size = UPoint(0, 0);
        return size;
    }
    winsize window{};
    // A terminal may report zero columns; it then gets the plain size, like a pipe.
    if (terminal && ioctl(output, TIOCGWINSZ, &window) == 0 && window.ws_col > 0)
        size = UPoint(window.ws_col, window.ws_row);
    else
        size = UPoint(kPlainWidth, kPlainHeight);
    return size;
}

void FStdConsole::clear()
{
    if (output == kNoHandle)
        return;
    emitControl("\x1b[2J\x1b[H");
    cursor = UPoint(0, 0);
}

void FStdConsole::clearLine(int32_t row)
{
    if (output == kNoHandle)
        return;
    if (terminal) {
        // Terminal rows and columns count from 1, those of the console from 0.
        emitControl("\x1b[%d;1H\x1b[2K", row + 1);
    } else if (cursor.x > 0) {
        // Plain output cannot go back: the line's new content starts a new line.
        emit("\n", 1);
    }
    cursor = UPoint(0, row);
}

void FStdConsole::setForeground(int32_t index)
{
    // The index has to be stored first, because updateAttribute reads it back.
    FConsole::setForeground(index);
    updateAttribute();
}

void FStdConsole::setBackground(int32_t index)
{
    FConsole::setBackground(index);
    updateAttribute();
}

void FStdConsole::swapColors()
{
    FConsole::swapColors();
    updateAttribute();
}

UPoint& FStdConsole::getCursorPos(UPoint& position)
{
    position = output == kNoHandle ? UPoint(0, 0) : cursor;
    return position;
}

void FStdConsole::setCursorPos(const UPoint& position)
{
    if (output == kNoHandle)
        return;
    // The sequence takes the row before the column: x 10, y 2 becomes "3;11". On plain output just
    // the tracked position changes.
    emitControl("\x1b[%d;%dH", position.y + 1, position.x + 1);
    cursor = position;
}

void FStdConsole::setCursorVisible(bool visible)
{
    if (output == kNoHandle)
        return;
    emitControl(visible ? "\x1b[?25h" : "\x1b[?25l");
    cursorVisible = visible;
}

bool FStdConsole::isCursorVisible() const
{
    return output != kNoHandle && cursorVisible;
}

void FStdConsole::setCursorSize(int32_t kind)
{
    static constexpr int32_t sizes[] = {1, 50, 100};
    if (output == kNoHandle || kind < 0 || kind > 2)
        return;
    cursorSize = sizes[kind];
    // Underline for the small cursor, block otherwise.
    emitControl("\x1b[%d q", kind == 0 ? 4 : 2);
}

int32_t FStdConsole::printv(const char* format, va_list arguments)
{
    if (output == kNoHandle)
        return 0;
    return FConsole::printv(format, arguments);
}
