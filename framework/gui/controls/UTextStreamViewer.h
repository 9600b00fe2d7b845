#pragma once
// A read-only viewer for text files of any length: it indexes where every
// line starts once, sizes itself to all lines for an enclosing scroll view,
// and reads and draws only the lines an update touches, in a monospaced font
// with tab stops and keywords in their own colour.

#include <cstdint>
#include <vector>

#include "framework/core/CmHashTable.h"
#include "framework/core/CmString.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/window/UView.h"

class FStream;

// A lookup key over a caller's text: referred to, never copied or freed.
class CmTmpString : public CmString
{
    CM_DECLARE_CLASS(CmTmpString, CmString)

public:
    explicit CmTmpString(const char* text);
    // A copy holds its own text (CmString's copy), which it frees as usual.
    CmTmpString(const CmTmpString& other);
    ~CmTmpString() override;

private:
    bool borrowed;
};

class UKeywordList : public CmObject
{
    CM_DECLARE_CLASS(UKeywordList, CmObject)

public:
    UKeywordList();
    // A null-terminated array of words.
    explicit UKeywordList(const char* const* words);
    UKeywordList(const UKeywordList& other);

    void addKeyword(const char* word);
    void addKeywords(const char* const* words);
    bool contains(const char* word) const;

    const UColor& getColor() const { return color; }
    void setColor(const UColor& c) { color = c; }

private:
    UColor color;
    CmHashTable keywords{20};
};

class UTextStreamViewer : public UView
{
    CM_DECLARE_CLASS(UTextStreamViewer, UView)

public:
    static constexpr int32_t kWantedWidth = 2500;

    UTextStreamViewer(const URect& r, FStream* stream);
    UTextStreamViewer(const UTextStreamViewer& other);
    ~UTextStreamViewer() override;

    int32_t notify(FMessage& message) override;
    bool draw(const URect& update) override;
    bool onMouseDown(const UPoint&) override { return true; }
    bool attached(UView* parent) override;
    void updateSize() override;

    void setStream(FStream* stream);
    FStream* getStream() const { return stream; }
    void setFont(const UFont& font);
    const UFont& getFont() const { return font; }
    void setIndent(int32_t spaces);
    // Takes a reference (null allowed).
    void setKeywords(UKeywordList* list);
    void scrollToLine(int32_t line);
    // The first line from firstLine on that holds the text is scrolled to.
    bool find(const char* text, int32_t firstLine);

    const std::vector<int64_t>& getLineStarts() const { return lineStarts; }
    int32_t getLineCount() const { return int32_t(lineStarts.size()); }
    // Line starts of a stream: CR, LF, CR LF and LF CR each end a line; a
    // break at the very end starts no line.
    static void indexLines(FStream& stream, std::vector<int64_t>& starts);

private:
    bool isShown();
    void resizeTo(const URect& r);
    // The line's bytes (without its break) into `out`; true when the stream
    // ended inside or right after it.
    bool readLine(int32_t line, std::vector<char>& out);

    UKeywordList* keywords = nullptr;
    FStream* stream = nullptr;
    UFont font;
    int32_t indent = 1;
    std::vector<int64_t> lineStarts;
};
