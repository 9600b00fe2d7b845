#pragma once
// The tag table of the skin language: 93 rows in tag-index order, each a tag
// text and the factory of its element class. "fontresource", "brush" and
// "pen" have no class.

#include <cstdint>

#include "framework/gui/skin/UIElement.h"
#include "framework/gui/skin/UIViewElement.h"

// The tag text of a row, or null outside 0..92.
const char* getTagName(int32_t tag);
// The row of an exactly matching tag text (first match), or -1.
int32_t findTagIndex(const char* name);
// True when an element of the kind `kind` answers isTag(tag): its own tag,
// 0, and the tags of the kinds it specialises.
bool isTagKindOf(int32_t kind, int32_t tag);
// A new, empty element of the row's class; null for the three tags without a
// class and for indexes outside 0..92. The caller owns it.
UIElement* createElementForTag(int32_t tag);

// The class of a row whose own element class is not there yet: it keeps its
// tag and every attribute besides "name" and "data", so the tree reads,
// files, caches and writes as the tag says.
class UIKeptAttributes
{
public:
    UIKeptAttributes() = default;
    UIKeptAttributes(const UIKeptAttributes&) = delete;
    UIKeptAttributes& operator=(const UIKeptAttributes&) = delete;
    ~UIKeptAttributes();

    void read(const CmArray& attributes);
    void write(CmArray& attributes) const;
    bool load(FStream& stream);
    bool save(FStream& stream) const;

private:
    CmArray* list = nullptr;
};

class UITaggedElement : public UIElement
{
public:
    explicit UITaggedElement(int32_t tag) : tag(tag) {}
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UITaggedElement(tag); }
    int32_t getTag() const override { return tag; }

private:
    int32_t tag;
    UIKeptAttributes kept;
};

class UITaggedViewElement : public UIViewElement
{
public:
    explicit UITaggedViewElement(int32_t tag) : tag(tag) {}
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UITaggedViewElement(tag); }
    int32_t getTag() const override { return tag; }

private:
    int32_t tag;
    UIKeptAttributes kept;
};
