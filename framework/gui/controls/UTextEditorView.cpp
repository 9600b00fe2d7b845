#include "framework/gui/controls/UTextEditorView.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UTextEditorBuffer.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "framework/persistence/FAlertHook.h"
#include "platform/gui/Edit.h"

namespace {

constexpr int32_t kArialFamily = 1;
constexpr int32_t kListBackColor = 28;
constexpr int32_t kTextCursor = 2;
constexpr int32_t kUndoSteps = 500;

UKeyCommandHooks keyCommandHooks;

// Process-wide: set on first use, never guarded (GUI thread only).
bool richEditTried = false;
bool richEditLoaded = false;
platform::WindowProc classProc = nullptr;

std::vector<std::pair<std::string, std::string>>& extraKeyCommands()
{
    static std::vector<std::pair<std::string, std::string>> list;
    return list;
}

std::vector<UKeyCode> keysOf(const std::vector<std::pair<std::string, std::string>>& commands)
{
    std::vector<UKeyCode> keys;
    if (keyCommandHooks.findKeys)
        for (const auto& [category, name] : commands)
            keyCommandHooks.findKeys(category.c_str(), name.c_str(), keys);
    return keys;
}

// Same modifiers, and the same key code or the same character (ignoring case);
// two keys without a character are not alike for that alone.
bool sameKey(const UKeyCode& a, const UKeyCode& b)
{
    if (a.modifiers != b.modifiers)
        return false;
    if (a.code != 0 && a.code == b.code)
        return true;
    return a.character != 0 && a.equals(b) && b.character != 0;
}

bool anyEquals(const std::vector<UKeyCode>& keys, const UKeyCode& key)
{
    return std::any_of(keys.begin(), keys.end(), [&](const UKeyCode& k) { return sameKey(k, key); });
}

// The field takes plain red, green and blue whatever kind of colour it is given.
platform::ColorRef nativeColor(const UColor& color)
{
    const auto rgb = uint32_t(color.getRGB());
    return platform::ColorRef((rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
}

std::string withoutCarriageReturns(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

} // namespace

void setKeyCommandHooks(const UKeyCommandHooks& hooks) { keyCommandHooks = hooks; }
const UKeyCommandHooks& getKeyCommandHooks() { return keyCommandHooks; }

// ---- Construction ----

UTextEditorView::UTextEditorView(const URect& r, UTextEditorBuffer* buffer, int32_t viewStyle)
    : UControl(r, FString(), nullptr), style(viewStyle), font(kArialFamily, 12)
{
    auto* own = new UTextEditorValue(buffer);
    setValue(own);
    own->release();
    bindBuffer();
}

UTextEditorView::UTextEditorView(const URect& r, UValue* given, int32_t viewStyle)
    : UControl(r, FString(), nullptr), style(viewStyle), font(kArialFamily, 12)
{
    if (given) {
        setValue(given);
    } else {
        auto* own = new UTextEditorValue;
        setValue(own);
        own->release();
    }
    bindBuffer();
}

UTextEditorView::UTextEditorView(const URect& r, int32_t viewStyle) : UTextEditorView(r, static_cast<UValue*>(nullptr), viewStyle)
{
}

UTextEditorView::UTextEditorView(const UTextEditorView& other)
    : UControl(other), style(other.style), findText(other.findText), findFlags(other.findFlags), font(other.font),
      backgroundColor(other.backgroundColor)
{
}

UTextEditorView::~UTextEditorView()
{
    destroyControl();
    if (UTextEditorBuffer* buffer = editorBuffer(); buffer && buffer->getView() == this)
        buffer->clearView();
}

void UTextEditorView::bindBuffer()
{
    setFocusable(true);
    if (UScheme* scheme = UScheme::getCurrent())
        backgroundColor = scheme->getColor(kListBackColor);
    if (UTextEditorBuffer* buffer = editorBuffer())
        buffer->setView(this);
}

UTextEditorBuffer* UTextEditorView::editorBuffer() const
{
    auto* editorValue = cmCast<UTextEditorValue>(value);
    return editorValue ? editorValue->getBuffer() : nullptr;
}

// ---- The native field ----

bool UTextEditorView::attached(UView* newParent)
{
    if (!createControl())
        return false;
    return UView::attached(newParent);
}

bool UTextEditorView::createControl()
{
    UWindow* window = getWindow();
    if (control || !window || !window->getHandle())
        return true;
    if (!richEditTried) {
        richEditTried = true;
        richEditLoaded = platform::loadRichEditLibrary();
    }
    richEdit = richEditLoaded;
    UPoint origin;
    addWindowOffset(origin);
    uint32_t windowStyle = platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_VSCROLL | platform::ES_MULTILINE |
                           platform::ES_NOHIDESEL;
    if (!(style & kWordWrap))
        windowStyle |= platform::WS_HSCROLL | platform::ES_AUTOHSCROLL;
    const uint32_t exStyle = (style & kClientEdge) ? platform::WS_EX_CLIENTEDGE : 0;
    control = platform::createWindow(richEdit ? platform::kRichEditClass : platform::kEditClass, "", windowStyle,
                                     exStyle, {origin.x, origin.y, origin.x + getWidth(), origin.y + getHeight()},
                                     window->getHandle(), nullptr);
    if (!control) {
        FString message;
        message.printf("%s: %s", translateText("Error"), translateText("The text field could not be created."));
        showQuestionAlert(message.text(), translateText("OK"), nullptr);
        return false;
    }
    if (richEdit) {
        platform::sendMessage(control, platform::EM_SETTEXTMODE, platform::TM_PLAINTEXT | platform::TM_MULTILEVELUNDO,
                              0);
        platform::sendMessage(control, platform::EM_SETUNDOLIMIT, kUndoSteps, 0);
        platform::sendMessage(control, platform::EM_EXLIMITTEXT, 0, 0x7FFFFFFF);
    } else {
        platform::sendMessage(control, platform::EM_SETLIMITTEXT, 0, 0);
    }
    platform::WindowProc previous = platform::setWindowProc(control, &controlProc);
    if (!classProc && previous != &controlProc)
        classProc = previous;
    platform::setUserData(control, this);
    setFont(font);
    setBackgroundColor(backgroundColor);
    loadFromValue();
    return true;
}

void UTextEditorView::destroyControl()
{
    if (!control)
        return;
    platform::WindowHandle h = control;
    control = nullptr;
    platform::setUserData(h, nullptr);
    platform::destroyWindow(h);
    fontHandle.reset();
}

bool UTextEditorView::removed(UView* oldParent)
{
    if (style & kCommitOnRemove)
        commitText();
    destroyControl();
    if (UController* c = UController::getInstance(); c && c->getCaptureView() == this)
        c->setCaptureView(nullptr);
    return UView::removed(oldParent);
}

void UTextEditorView::placeControl(bool paintedUpdate)
{
    UPoint origin;
    addWindowOffset(origin);
    platform::moveWindow(control, {origin.x, origin.y, origin.x + getWidth(), origin.y + getHeight()}, true);
    UWindow* window = getWindow();
    if (paintedUpdate && window && (window->getWindowFlags() & UWindow::kPainted)) {
        platform::invalidateRect(control, nullptr, true);
        platform::updateWindow(control);
    }
}

bool UTextEditorView::positionChanged()
{
    if (control)
        placeControl(true);
    return true;
}

bool UTextEditorView::resizeSubViews(const URect& oldClient)
{
    if (control && !(URect(0, 0, getWidth(), getHeight()) == URect(0, 0, oldClient.getWidth(), oldClient.getHeight())))
        placeControl(true);
    return true;
}

// ---- Events ----

platform::LResult UTextEditorView::controlProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                               platform::LParam lParam)
{
    auto* view = static_cast<UTextEditorView*>(platform::getUserData(hwnd));
    UController* controller = UController::getInstance();
    if (view && controller) {
        switch (message) {
        case platform::WM_KILLFOCUS:
            if (controller->getFocusView() == view)
                controller->setFocusView(nullptr);
            break;
        case platform::WM_KEYDOWN:
        case platform::WM_KEYUP:
        case platform::WM_SYSKEYDOWN:
        case platform::WM_SYSKEYUP: {
            UKeyCode key;
            if (!UController::translateKey(lParam, int32_t(wParam), key.character, key.code))
                break;
            key.modifiers = uint8_t(controller->takeMessageModifiers());
            const bool down = message == platform::WM_KEYDOWN || message == platform::WM_SYSKEYDOWN;
            if (down ? view->onKeyDown(key) : view->onKeyUp(key))
                return 1;
            break;
        }
        case platform::WM_LBUTTONDOWN:
            if (controller->getFocusView() != view)
                controller->setFocusView(view);
            view->onMouseDown(UPoint(platform::loWord(lParam), platform::hiWord(lParam)));
            break;
        case platform::WM_LBUTTONUP:
            view->onMouseUp(UPoint(platform::loWord(lParam), platform::hiWord(lParam)));
            break;
        case platform::WM_MOUSEWHEEL:
            if (UWindow* window = view->getWindow())
                if (window->onMouseWheel(platform::hiWord(platform::LParam(wParam)),
                                         UPoint(platform::loWord(lParam), platform::hiWord(lParam))))
                    return 0;
            break;
        default:
            break;
        }
    }
    return classProc ? platform::callWindowProc(classProc, hwnd, message, wParam, lParam) : -1;
}

bool UTextEditorView::onMouseEnter(const UPoint&)
{
    if (UController* c = UController::getInstance())
        c->setCursor(kTextCursor, this);
    return true;
}

void UTextEditorView::focusIn()
{
    if (control)
        platform::setFocus(control);
    if (UController* c = UController::getInstance())
        c->setCaptureView(this);
}

void UTextEditorView::focusOut()
{
    if (style & kCommitOnFocusOut)
        commitText();
    if (control)
        platform::setFocus(platform::getParent(control));
    if (UController* c = UController::getInstance(); c && c->getCaptureView() == this)
        c->setCaptureView(nullptr);
}

bool UTextEditorView::onKeyDown(const UKeyCode& key)
{
    std::vector<std::pair<std::string, std::string>> first = {{"Edit", "Find"}, {"Edit", "Find Next"}, {"File", "Save"}};
    const auto& extra = extraKeyCommands();
    first.insert(first.end(), extra.begin(), extra.end());
    if (anyEquals(keysOf(first), key) && keyCommandHooks.executeKey && keyCommandHooks.executeKey(key))
        return true;
    if ((style & kReportTyping) && value && value->getTarget()) {
        FMessage typing("TextEditTyping");
        typing.setObjectAttribute("View", this, false);
        value->getTarget()->notify(typing);
    }
    static const char* const kEditCommands[] = {"Undo", "Redo", "Copy", "Paste", "Cut", "Select All", "Select None"};
    if (keyCommandHooks.findKeys)
        for (const char* name : kEditCommands) {
            std::vector<UKeyCode> keys;
            keyCommandHooks.findKeys("Edit", name, keys);
            if (anyEquals(keys, key))
                return performEditCommand(name);
        }
    return false;
}

bool UTextEditorView::performEditCommand(const char* name)
{
    if (!control)
        return true;
    if (std::strcmp(name, "Undo") == 0)
        platform::sendMessage(control, platform::EM_UNDO, 0, 0);
    else if (std::strcmp(name, "Redo") == 0)
        platform::sendMessage(control, platform::EM_REDO, 0, 0);
    else if (std::strcmp(name, "Cut") == 0)
        platform::sendMessage(control, platform::WM_CUT, 0, 0);
    else if (std::strcmp(name, "Copy") == 0)
        platform::sendMessage(control, platform::WM_COPY, 0, 0);
    else if (std::strcmp(name, "Paste") == 0)
        platform::sendMessage(control, platform::WM_PASTE, 0, 0);
    else if (std::strcmp(name, "Select All") == 0)
        platform::sendMessage(control, platform::EM_SETSEL, 0, platform::LParam(-1));
    else
        platform::sendMessage(control, platform::EM_SETSEL, platform::WParam(-1), 0);
    return true;
}

void UTextEditorView::update(CmObject* sender, int32_t code)
{
    if (sender && sender == value && code == kChanged)
        loadFromValue();
}

int32_t UTextEditorView::notify(FMessage& message)
{
    if (control) {
        if (message.isNamed("MenuCanSelect")) {
            const int64_t tag = message.getIntAttribute("Tag");
            if (tag >= 8 && tag <= 15)
                return 1;
        } else if (message.isNamed("MenuSelect")) {
            return 1;
        }
    }
    return UControl::notify(message);
}

// ---- Text ----

void UTextEditorView::setText(const char* text)
{
    if (!control)
        return;
    std::string shown = text ? text : "";
    if (!richEdit) {
        std::string pairs;
        pairs.reserve(shown.size());
        for (char c : shown) {
            if (c == '\r')
                continue;
            if (c == '\n')
                pairs += '\r';
            pairs += c;
        }
        shown = std::move(pairs);
    }
    platform::setWindowText(control, shown);
}

void UTextEditorView::getText(FByteBuffer& out, bool dropCarriageReturns)
{
    out.setCapacity(0);
    if (!control)
        return;
    std::string text = platform::getWindowText(control);
    if (dropCarriageReturns)
        text = withoutCarriageReturns(std::move(text));
    if (text.empty())
        return;
    out.setCapacity(uint32_t(text.size() + 1));
    if (out.getCapacity() != text.size() + 1)
        return;
    std::memcpy(out.getData(), text.c_str(), text.size() + 1);
    out.setLength(uint32_t(text.size() + 1));
}

int32_t UTextEditorView::getTextLength()
{
    return control ? int32_t(platform::sendMessage(control, platform::EM_GETTEXTLENGTHEX, 0, 0)) : 0;
}

void UTextEditorView::setSelection(int32_t start, int32_t end)
{
    if (control) {
        platform::CharRange range{start, end};
        platform::sendMessage(control, platform::EM_EXSETSEL, 0, platform::LParam(&range));
    }
}

bool UTextEditorView::getSelection(int32_t& start, int32_t& end)
{
    if (!control)
        return false;
    platform::CharRange range;
    platform::sendMessage(control, platform::EM_EXGETSEL, 0, platform::LParam(&range));
    start = range.min;
    end = range.max;
    return true;
}

bool UTextEditorView::getSelectedText(FByteBuffer& out)
{
    out.setCapacity(0);
    int32_t start = 0, end = 0;
    if (!getSelection(start, end) || end <= start)
        return false;
    // Characters are UTF-8 sequences of at most four bytes.
    std::vector<char> bytes(size_t(end - start) * 4 + 1);
    platform::TextRange range{{start, end}, bytes.data(), int32_t(bytes.size())};
    const auto n = platform::sendMessage(control, platform::EM_GETTEXTRANGE, 0, platform::LParam(&range));
    out.append(bytes.data(), uint32_t(n));
    out.appendByte(0);
    out.setLength(uint32_t(n) + 1);
    return true;
}

void UTextEditorView::selectLine()
{
    int32_t start = 0, end = 0;
    if (!getSelection(start, end))
        return;
    const auto line = platform::sendMessage(control, platform::EM_LINEFROMCHAR, platform::WParam(end), 0);
    const auto first = int32_t(platform::sendMessage(control, platform::EM_LINEINDEX, platform::WParam(line), 0));
    const auto next = int32_t(platform::sendMessage(control, platform::EM_LINEINDEX, platform::WParam(line + 1), 0));
    setSelection(first, next >= 0 ? next - 1 : getTextLength());
}

void UTextEditorView::setCaret(int32_t position)
{
    if (!control)
        return;
    platform::sendMessage(control, platform::EM_SETSEL, platform::WParam(position), platform::LParam(position));
    platform::sendMessage(control, platform::EM_SCROLLCARET, 0, 0);
}

void UTextEditorView::setFont(const UFont& newFont)
{
    font = newFont;
    if (!control)
        return;
    // The field copies what it is given; the one it had before is ours to free.
    fontHandle = std::make_unique<platform::FontSpec>(font.createNativeFont());
    platform::sendMessage(control, platform::WM_SETFONT, platform::WParam(fontHandle.get()), 1);
    if (richEdit) {
        platform::CharFormat format;
        format.mask = platform::CFM_COLOR;
        format.color = nativeColor(font.getColor());
        platform::sendMessage(control, platform::EM_SETCHARFORMAT, platform::SCF_ALL, platform::LParam(&format));
    }
}

void UTextEditorView::setBackgroundColor(const UColor& color)
{
    backgroundColor = color;
    if (control)
        platform::sendMessage(control, platform::EM_SETBKGNDCOLOR, 0, platform::LParam(nativeColor(color)));
}

void UTextEditorView::loadFromValue()
{
    if (UTextEditorBuffer* buffer = editorBuffer()) {
        FString text;
        buffer->getText(text);
        setText(text.text());
        setCaret(buffer->getCursor());
    } else if (value) {
        FString text;
        value->toString(text);
        setText(text.text());
    } else {
        setText(nullptr);
    }
}

void UTextEditorView::commitText()
{
    if (UTextEditorBuffer* buffer = editorBuffer()) {
        buffer->updateFromView(true);
        value->notifyTarget();
    } else if (value && control) {
        const std::string text = withoutCarriageReturns(platform::getWindowText(control));
        value->getIValue2()->setText(text.c_str());
    }
}

bool UTextEditorView::setBuffer(UTextEditorBuffer* buffer, bool commitFirst)
{
    auto* editorValue = cmCast<UTextEditorValue>(value);
    if (!editorValue || !buffer)
        return false;
    if (commitFirst)
        commitText();
    if (UTextEditorBuffer* old = editorValue->getBuffer(); old && old->getView() == this)
        old->clearView();
    editorValue->setBuffer(buffer);
    buffer->setView(this);
    loadFromValue();
    return true;
}

// ---- Search ----

bool UTextEditorView::find(const char* text, int32_t flags)
{
    findText = text ? text : "";
    findFlags = flags;
    return findNext();
}

bool UTextEditorView::findNext()
{
    if (findText.isEmpty() || !control)
        return false;
    uint32_t options = platform::FR_DOWN;
    if (findFlags & kMatchCase)
        options |= platform::FR_MATCHCASE;
    if (findFlags & kWholeWord)
        options |= platform::FR_WHOLEWORD;
    int32_t start = 0, end = 0;
    getSelection(start, end);
    platform::FindTextEx search{{end, -1}, findText.text(), {}};
    auto found = platform::sendMessage(control, platform::EM_FINDTEXTEX, options, platform::LParam(&search));
    if (found < 0 && end != 0) {
        search.range = {0, -1};
        found = platform::sendMessage(control, platform::EM_FINDTEXTEX, options, platform::LParam(&search));
    }
    if (found < 0) {
        showQuestionAlert(translateText("Text not found."), translateText("OK"), nullptr);
        return false;
    }
    setSelection(search.found.min, search.found.max);
    platform::sendMessage(control, platform::EM_SCROLLCARET, 0, 0);
    return true;
}

void UTextEditorView::addKeyCommand(const char* category, const char* name)
{
    extraKeyCommands().emplace_back(category ? category : "", name ? name : "");
}
