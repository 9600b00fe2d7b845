/*
 * Wraps a tip into lines that fit its box and shows them page by page, composes the tip from a
 * control's text and its value, and keeps the views that the focus commands jump to. Drawing
 * counts the pages and starts or stops the timer; the timer's message only moves to the next page
 * and asks for a redraw, and a changed text goes back to the first. The focus part matches names,
 * commands and views by their common position. It registers once with each distinct view, so that
 * a destroyed view can be cleared from every position it held.
 */
#include "sampler/editor/VsTopEditor.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/core/FString.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/draw/UDrawDevice.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UView.h"
#include "sampler/editor/TesselEditor.h"

namespace {

// Both tables follow the order of the Field enum, and one index serves the names, the commands and
// the views. A new field needs its entry at the same place in each.
const char* const kFieldNames[VsTopEditor::kFieldCount] = {"Note Low", "Note High", "Velocity Low", "Velocity High",
                                                           "Root Key"};
const char* const kFocusCommands[VsTopEditor::kFieldCount] = {"Focus LoKey", "Focus HiKey", "Focus LoVel",
                                                              "Focus HiVel", "Focus RootKey"};

// The bytes of the longest head of `word` (whole UTF-8 characters, at least
// one) that fits `width`; after its last '/' when it holds one past its start.
size_t breakOf(const std::string& word, int32_t width, const std::function<int32_t(const std::string&)>& measure)
{
    // The word must not be empty: the search for the slash starts at fits - 1.
    size_t fits = 0;
    for (size_t at = 0; at < word.size();) {
        size_t next = at + 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so a cut cannot fall inside one.
        while (next < word.size() && (static_cast<unsigned char>(word[next]) & 0xC0) == 0x80)
            ++next;
        // The first character is taken even if it is too wide. Each cut therefore removes
        // something, and the loop in wrapLines comes to an end.
        if (fits > 0 && measure(word.substr(0, next)) > width)
            break;
        fits = next;
        at = next;
    }
    // If seven bytes of "/abc/defgh" fit, the last slash among them is at 4 and the cut is 5,
    // leaving "/abc/" on the line. A slash at the very start is no break, as it would stand alone.
    const size_t slash = word.rfind('/', fits - 1);
    return slash != std::string::npos && slash > 0 && slash + 1 < fits ? slash + 1 : fits;
}

} // namespace

// ---- VsTipText ----------------------------------------------------------------------------

VsTipText::VsTipText(const URect& size, UValue* value) : UTextDisplay(size, 0, value, FString(), -1)
{
    setTextAlignment(1); // a label: from the left
}

// The timer was started with this object as its receiver, so it must not outlive it.
VsTipText::~VsTipText() { stopTimer(); }

std::vector<std::string> VsTipText::wrapLines(const std::string& text, int32_t width,
                                              const std::function<int32_t(const std::string&)>& measure)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        // The minimum turns "not found" into the end of the text. Since start may equal the size,
        // an empty text gives one empty line, and a closing newline gives an empty last one.
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string paragraph = text.substr(start, end - start);
        std::string line;
        size_t at = 0;
        while (at <= paragraph.size()) {
            const size_t space = std::min(paragraph.find(' ', at), paragraph.size());
            std::string word = paragraph.substr(at, space - at);
            const std::string longer = line.empty() ? word : line + " " + word;
            if (measure(longer) <= width) {
                line = longer;
            } else {
                // The line so far is finished and the word starts the next. With room for five
                // characters "ab cdefg" becomes "ab" and "cdefg"; only a word too wide by itself
                // is cut, and its last piece stays open for the words after it.
                if (!line.empty())
                    lines.push_back(line);
                while (word.size() > 1 && measure(word) > width) {
                    const size_t cut = breakOf(word, width, measure);
                    lines.push_back(word.substr(0, cut));
                    word.erase(0, cut);
                }
                line = word;
            }
            at = space + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

void VsTipText::drawText(UDrawDevice& port, const URect& r)
{
    FString text;
    getDisplayText(text);
    port.setBrush(getBrush());
    UFont transparent(getTextFont());
    transparent.setTextMode(0);
    port.setFont(transparent);
    UFontMetrics metrics;
    port.getFontMetrics(metrics);
    // The line height and the number of fitting lines are both at least one, because both are
    // divisors below.
    const int32_t lineHeight = std::max(1, metrics.height);
    const int32_t margin = getTextMargin();
    const int32_t fitting = std::max(1, r.getHeight() / lineHeight);
    std::vector<std::string> lines =
        wrapLines(text.text() ? text.text() : "", r.getWidth() - 2 * margin,
                  [&](const std::string& line) { return port.getStringWidth(line.c_str()); });
    // Empty lines at the end turn no page of their own.
    while (int32_t(lines.size()) > fitting && lines.back().empty())
        lines.pop_back();
    // Rounded up: seven lines with three to a page make three pages. There is at least one line,
    // so there is at least one page.
    pageCount = int32_t((lines.size() + size_t(fitting) - 1) / size_t(fitting));
    // A wider box or a shorter text can leave the page number past the end.
    if (page >= pageCount)
        page = 0;
    // The pages turn only while there is more than one.
    if (pageCount > 1 && !timer) {
        if (UController* c = UController::getInstance())
            timer = c->startTimer(this, 0, kPageMs);
    } else if (pageCount <= 1) {
        stopTimer();
    }
    // Every page stands where a full one would, so the lines keep their places.
    const size_t first = size_t(page) * size_t(fitting);
    // Counted from the whole text and not from this page, so a short last page starts at the same
    // height as the full ones.
    const size_t shown = std::min(lines.size(), size_t(fitting));
    int32_t top = r.top + (r.getHeight() - int32_t(shown) * lineHeight) / 2;
    for (size_t i = first; i < std::min(lines.size(), first + size_t(fitting)); ++i) {
        port.drawStringAligned(lines[i].c_str(), URect(r.left, top, r.right, top + lineHeight), getTextAlignment(),
                               margin);
        top += lineHeight;
    }
}

void VsTipText::update(CmObject* sender, int32_t code)
{
    if (sender == value && code == kChanged) {
        FString text;
        getDisplayText(text);
        const std::string now = text.text() ? text.text() : "";
        // The tip shown again as the pointer rests is no new tip.
        if (now != shownText) {
            shownText = now;
            page = 0;
            stopTimer(); // the first lines get their whole time
        }
    }
    UTextDisplay::update(sender, code);
}

int32_t VsTipText::notify(FMessage& message)
{
    if (!message.isNamed("Timer"))
        return UTextDisplay::notify(message);
    if (pageCount > 1) {
        page = (page + 1) % pageCount;
        invalidate();
    }
    return 1;
}

void VsTipText::stopTimer()
{
    // May be called at any time, with or without a timer running.
    if (!timer)
        return;
    if (UController* c = UController::getInstance())
        c->stopTimer(timer);
    timer = nullptr;
}

// ---- VsToolTipDisplay ---------------------------------------------------------------------

UView* VsToolTipDisplay::createView(UIViewElement* element, UIDescription*)
{
    if (!element || !element->getName().equals("tipValue"))
        return nullptr;
    FTypes::Rect r;
    element->getRect(r);
    return new (std::nothrow) VsTipText(URect(r.left, r.top, r.right, r.bottom), getTipValue());
}

void VsToolTipDisplay::tipOf(UView* view, const UPoint& local, FString& out)
{
    out = "";
    if (!view)
        return;
    view->getTooltip(out, local);
    auto* control = view->isTypeOf("UControl") ? static_cast<UControl*>(view) : nullptr;
    UValue* value = control ? control->getValue() : nullptr;
    // A value of the plain UValue class adds no text, and the tip stays alone. For the others a
    // tip "Level" and a value text "-6 dB" give "Level [-6 dB]".
    if (!value || std::strcmp(value->getClassName(), "UValue") == 0)
        return;
    FString text;
    value->toString(text);
    if (text.isEmpty() || std::strcmp(value->getClassName(), "UMenuValue") == 0)
        return;
    // The copy is needed because out is about to be overwritten while its old text is an argument.
    FString tip(out);
    out.printf("%s [%s]", tip.text(), text.text());
}

void VsToolTipDisplay::describeView(const UPoint& local)
{
    FString text;
    tipOf(getTrackedView(), local, text);
    getTipValue()->setString(text.text());
}

// ---- VsTopEditor --------------------------------------------------------------------------

VsTopEditor::VsTopEditor(TesselEditor* owner) : editor(owner) {}

VsTopEditor::VsTopEditor(const VsTopEditor& other) : FController(other), editor(other.editor)
{
    // Going through setView registers this copy with the views too; copied pointers alone would
    // not be cleared when a view is destroyed.
    for (int32_t i = 0; i < kFieldCount; ++i)
        setView(Field(i), other.views[i]);
}

VsTopEditor::~VsTopEditor() { resetViews(); }

UValue* VsTopEditor::getParameter(const char* name) { return editor ? editor->getParameter(name) : nullptr; }

void VsTopEditor::setView(Field field, UView* view)
{
    if (views[field] == view)
        return;
    UView* old = views[field];
    // Stored before the two searches below, which rely on it: the old view is left only if no
    // other field still holds it, and the new one is joined only if no other field has joined it
    // already.
    views[field] = view;
    // A view may hold several fields (a skin that binds two names to one box).
    bool stillHeld = false;
    for (UView* v : views)
        stillHeld = stillHeld || (old && v == old);
    if (old && !stillHeld)
        old->removeDependent(this);
    if (view) {
        bool watched = false;
        for (int32_t i = 0; i < kFieldCount; ++i)
            watched = watched || (i != field && views[i] == view);
        if (!watched)
            view->addDependent(this);
    }
}

void VsTopEditor::resetViews()
{
    for (int32_t i = 0; i < kFieldCount; ++i)
        setView(Field(i), nullptr);
}

UView* VsTopEditor::verifyView(UView* view, UIViewElement* element)
{
    if (!view || !element)
        return view;
    // A control's element names the value it binds.
    const char* name = element->getName().text();
    if (std::strncmp(name, "param:", 6) != 0)
        return view;
    // The search does not stop at a match, and a later view with the same name replaces the
    // earlier one.
    for (int32_t i = 0; i < kFieldCount; ++i)
        if (std::strcmp(name + 6, kFieldNames[i]) == 0)
            setView(Field(i), view);
    return view;
}

bool VsTopEditor::isFocusCommand(const char* name)
{
    for (const char* command : kFocusCommands)
        if (name && std::strcmp(name, command) == 0)
            return true;
    return false;
}

int32_t VsTopEditor::notify(FMessage& message)
{
    if (!message.isNamed("Focus"))
        return kMessageNotHandled;
    const FString command = message.getStringAttribute("name");
    // A known command whose view is not there moves no focus, yet the message counts as handled.
    for (int32_t i = 0; i < kFieldCount; ++i)
        if (command.equals(kFocusCommands[i]) && views[i])
            if (UController* c = UController::getInstance())
                c->setFocusView(views[i]);
    return kMessageHandled;
}

void VsTopEditor::update(CmObject* sender, int32_t code)
{
    if (code == kDestroyed)
        for (int32_t i = 0; i < kFieldCount; ++i)
            if (views[i] == sender)
                views[i] = nullptr; // it has left its dependents already
    FController::update(sender, code);
}
