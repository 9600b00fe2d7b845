#include "framework/gui/controls/UTextStreamViewer.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "framework/core/FStream.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"

namespace {

// The index is built through blocks of this size.
constexpr int64_t kIndexBlock = 10240;
// Lines are read for drawing and searching in pieces of this size.
constexpr int64_t kLineBlock = 4096;
constexpr int32_t kWorkareaBrush = 22;
constexpr int32_t kCourierFamily = 3;
constexpr int32_t kBlueColor = 18;

bool isBreak(uint8_t b) { return b == '\r' || b == '\n'; }

// What ends a word: 0 not printable, 1 letter, 2 other printable. UTF-8
// continuation bytes belong to the character they continue.
int32_t kindOf(uint8_t b, int32_t current)
{
    if (b >= 0x80 && b < 0xC0)
        return current ? current : 2;
    if (b >= 0xC0 || (b < 0x80 && std::isalpha(b)))
        return 1;
    if (b > 0x20 && b < 0x7F)
        return 2;
    return 0;
}

} // namespace

// ---- CmTmpString ----

CmTmpString::CmTmpString(const char* text) : borrowed(text != nullptr)
{
    if (text)
        adopt(const_cast<char*>(text));
}

CmTmpString::CmTmpString(const CmTmpString& other) : CmString(other), borrowed(false) {}

CmTmpString::~CmTmpString()
{
    // The text is the caller's: detach it before the string part frees it.
    if (borrowed)
        takeBuffer();
}

// ---- UKeywordList ----

UKeywordList::UKeywordList() : color(UColor::standard(kBlueColor))
{
    keywords.setOwnership(CmContainer::kOwned);
}

UKeywordList::UKeywordList(const char* const* words) : UKeywordList()
{
    addKeywords(words);
}

UKeywordList::UKeywordList(const UKeywordList& other) : CmObject(other), color(other.color), keywords(other.keywords)
{
}

void UKeywordList::addKeyword(const char* word)
{
    if (word)
        keywords.add(new CmString(word));
}

void UKeywordList::addKeywords(const char* const* words)
{
    for (; words && *words; ++words)
        addKeyword(*words);
}

bool UKeywordList::contains(const char* word) const
{
    if (!word)
        return false;
    CmTmpString key(word);
    return keywords.contains(&key);
}

// ---- UTextStreamViewer ----

UTextStreamViewer::UTextStreamViewer(const URect& r, FStream* newStream)
    : UView(r, FString()), font(kCourierFamily, 14)
{
    setFocusable(true);
    setStream(newStream);
}

UTextStreamViewer::UTextStreamViewer(const UTextStreamViewer& other)
    : UView(other), keywords(other.keywords), stream(other.stream), font(other.font), indent(other.indent),
      lineStarts(other.lineStarts)
{
    if (keywords)
        keywords->addReference();
    if (stream)
        stream->addReference();
}

UTextStreamViewer::~UTextStreamViewer()
{
    if (stream)
        stream->removeReference();
    if (keywords)
        keywords->removeReference();
}

void UTextStreamViewer::indexLines(FStream& source, std::vector<int64_t>& starts)
{
    starts.clear();
    starts.push_back(0);
    source.seek(0, FStream::kSeekSet);
    std::vector<uint8_t> block(kIndexBlock);
    int64_t offset = 0;
    uint8_t pending = 0;   // a CR or LF whose partner may follow
    bool awaiting = false; // a break ended right before the next byte
    for (;;) {
        int64_t n = source.read(block.data(), kIndexBlock);
        if (n <= 0)
            break;
        for (int64_t i = 0; i < n; ++i, ++offset) {
            uint8_t b = block[size_t(i)];
            if (pending) {
                if (isBreak(b) && b != pending) {
                    pending = 0;
                    awaiting = true;
                    continue;
                }
                pending = 0;
                starts.push_back(offset);
            } else if (awaiting) {
                starts.push_back(offset);
                awaiting = false;
            }
            if (isBreak(b))
                pending = b;
        }
    }
}

bool UTextStreamViewer::isShown()
{
    return getWindow() && isVisible();
}

void UTextStreamViewer::setStream(FStream* newStream)
{
    if (newStream == stream)
        return;
    if (newStream)
        newStream->addReference();
    if (stream)
        stream->removeReference();
    stream = newStream;
    lineStarts.clear();
    if (stream)
        indexLines(*stream, lineStarts);
    if (isShown()) {
        updateSize();
        scrollToLine(0);
        drawNow();
    }
}

void UTextStreamViewer::setFont(const UFont& newFont)
{
    font = newFont;
    if (isShown()) {
        updateSize();
        drawNow();
    }
}

void UTextStreamViewer::setIndent(int32_t spaces)
{
    indent = spaces;
    if (isShown())
        drawNow();
}

void UTextStreamViewer::setKeywords(UKeywordList* list)
{
    if (list)
        list->addReference();
    if (keywords)
        keywords->removeReference();
    keywords = list;
}

void UTextStreamViewer::resizeTo(const URect& r)
{
    if (parent)
        parent->resizeChild(this, r, true);
    else
        setSize(r, true);
}

void UTextStreamViewer::updateSize()
{
    // In 64 bits and then held to the coordinate range: a file of many
    // millions of lines must not wrap the height around.
    int64_t wantedHeight = int64_t(font.getSize()) * (int64_t(lineStarts.size()) + 1);
    int64_t wantedWidth = kWantedWidth;
    if (parent) {
        wantedHeight = std::max<int64_t>(wantedHeight, parent->getHeight());
        wantedWidth = std::max<int64_t>(wantedWidth, parent->getWidth());
    }
    URect r = size;
    const int64_t limit = INT32_MAX - std::max<int64_t>(0, r.top);
    r.bottom = int32_t(r.top + std::min(wantedHeight, limit));
    if (r.getWidth() < wantedWidth)
        r.right = int32_t(r.left + std::min(wantedWidth, INT32_MAX - std::max<int64_t>(0, r.left)));
    resizeTo(r);
}

bool UTextStreamViewer::attached(UView* newParent)
{
    UView::attached(newParent);
    updateSize();
    return true;
}

int32_t UTextStreamViewer::notify(FMessage& message)
{
    if (message.isNamed("UpdateSize")) {
        if (isShown())
            updateSize();
        return 1;
    }
    return 0;
}

void UTextStreamViewer::scrollToLine(int32_t line)
{
    UView* scroller = parent;
    while (scroller && !scroller->isTypeOf("UScrollView"))
        scroller = scroller->getParent();
    auto* access = dynamic_cast<IScrollViewAccess*>(scroller);
    if (!access)
        return;
    int64_t y = int64_t(std::max(line, 0)) * font.getSize();
    if (UValue* horizontal = access->getScrollValue(false))
        horizontal->setValue(0);
    if (UValue* vertical = access->getScrollValue(true)) {
        int32_t unit = access->getScrollUnit(true);
        if (unit > 0)
            y /= unit;
        vertical->setValue(int32_t(std::min<int64_t>(y, INT32_MAX)));
    }
}

bool UTextStreamViewer::readLine(int32_t line, std::vector<char>& out)
{
    out.clear();
    if (!stream || line < 0 || line >= int32_t(lineStarts.size()))
        return true;
    if (stream->seek(lineStarts[size_t(line)], FStream::kSeekSet) < 0)
        return true;
    char block[kLineBlock];
    for (;;) {
        int64_t n = stream->read(block, kLineBlock);
        if (n <= 0)
            return true;
        const char* end = std::find_if(block, block + n, [](char c) { return isBreak(uint8_t(c)); });
        out.insert(out.end(), static_cast<const char*>(block), end);
        if (end != block + n)
            return size_t(line) + 1 >= lineStarts.size();
    }
}

bool UTextStreamViewer::find(const char* text, int32_t firstLine)
{
    if (!stream || !text || !*text)
        return false;
    const size_t length = std::strlen(text);
    std::vector<char> bytes;
    for (int32_t line = std::max(firstLine, 0); line < int32_t(lineStarts.size()); ++line) {
        readLine(line, bytes);
        if (std::search(bytes.begin(), bytes.end(), text, text + length) != bytes.end()) {
            scrollToLine(line);
            return true;
        }
    }
    return false;
}

bool UTextStreamViewer::draw(const URect& update)
{
    UDrawPort port(this);
    if (UScheme* scheme = UScheme::getCurrent())
        port.setBrush(scheme->getBrush(kWorkareaBrush));
    port.fillRect(update);
    if (!stream)
        return true;

    UFont keywordFont(font);
    if (keywords)
        keywordFont.setColor(keywords->getColor());
    port.setFont(font);
    const int32_t h = std::max(font.getSize(), 1);
    const int32_t space = std::max(port.getStringWidth(" "), 1);
    const int32_t tab = 4 * space;
    int64_t widest = getWidth();

    std::vector<char> bytes;
    FString word;
    for (int32_t line = std::max(update.top / h - 1, 0); line < int32_t(lineStarts.size()); ++line) {
        bool last = readLine(line, bytes);
        const int32_t y = int32_t(std::min<int64_t>(int64_t(line + 1) * h, INT32_MAX));
        int64_t x = int64_t(indent) * space;
        int32_t kind = 0;
        size_t wordStart = 0;
        auto flush = [&](size_t end) {
            if (end > wordStart) {
                word.assign(bytes.data() + wordStart, int32_t(end - wordStart));
                bool keyword = keywords && keywords->contains(word.text());
                port.setFont(keyword ? keywordFont : font);
                port.drawString(word.text(), UPoint(int32_t(std::min<int64_t>(x, INT32_MAX)), y));
                x += port.getStringWidth(word.text());
            }
        };
        for (size_t i = 0; i < bytes.size(); ++i) {
            auto b = uint8_t(bytes[i]);
            int32_t k = kindOf(b, kind);
            if (k != kind || k == 0) {
                flush(i);
                wordStart = k ? i : i + 1;
                if (b == ' ')
                    x += space;
                else if (b == '\t')
                    x += tab;
            }
            kind = k;
        }
        flush(bytes.size());
        widest = std::max(widest, x);
        if (last || int64_t(line + 1) * h > int64_t(update.bottom) + 2 * h)
            break;
    }
    if (widest > getWidth()) {
        URect r = size;
        r.right = int32_t(std::min<int64_t>(r.left + widest, INT32_MAX));
        resizeTo(r);
    }
    return true;
}
