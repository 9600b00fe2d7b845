/*
 * Turns the skin's resource elements into drawing objects on request, keeps each shareable one in
 * its element and hands it out borrowed. A request looks the element up by name, returns the
 * object already held there, and otherwise builds it, stores it and drops the builder's own
 * reference. Bitmap kinds go through getBitmapOfNode, which picks a builder by tag; derived kinds
 * take their source from their own file or from another named resource, so builders can call each
 * other recursively. Collections, shapes, fonts and animations get their bitmaps by the same
 * route. Failures give null and mostly leave the element empty, so a later request tries again.
 */
#include "framework/gui/skin/UIResourceObjects.h"

#include <algorithm>
#include <new>
#include <vector>

#include "framework/core/FStream.h"
#include "framework/gui/controls/UAnimation.h"
#include "framework/gui/controls/UCompositeShape.h"
#include "framework/gui/controls/URegionShape.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UBitmapCollection.h"
#include "framework/gui/draw/UBitmapFont.h"
#include "framework/gui/draw/UCursor.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/draw/UDelegatedBitmap.h"
#include "framework/gui/draw/UFilmStrip.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/draw/URect.h"
#include "framework/gui/skin/UColorThemeBitmap.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIFontElement.h"
#include "framework/gui/skin/UIResourceElement.h"
#include "framework/gui/window/UView.h"
#include "framework/persistence/FFileSystem.h"
#include "framework/foundation/FPath.h"

namespace uiresourceobjects {

// Shared reading.
constexpr int32_t kOpenShared = 5;
// Derived bitmaps naming bitmaps naming bitmaps: deeper chains give null.
constexpr size_t kMaxChain = 64;

// The derived bitmaps being built on this thread, innermost last: a source
// that names one of them is a cycle.
// A plain array: a thread-local object with a destructor would keep a
// plug-in's module mapped after its host's dlclose.
thread_local const UIElement* building[kMaxChain];
// Only the first buildingCount entries of the array count; those behind are leftovers and are not
// cleared.
thread_local size_t buildingCount = 0;

// Marks an element as being built for as long as the guard lives. With a naming b and b naming a,
// building a enters a, then b, and the second attempt at a is refused, so b and then a come out
// null. Guards must be locals, because leaving simply drops the last entry.
class BuildGuard
{
public:
    explicit BuildGuard(const UIElement* element)
    {
        // Refused when 64 builds are already nested or when the element is itself among them.
        entered = buildingCount < kMaxChain &&
                  std::find(building, building + buildingCount, element) == building + buildingCount;
        if (entered)
            building[buildingCount++] = element;
    }
    ~BuildGuard()
    {
        // A refused guard added no entry, so lowering the count for it would drop the entry of an
        // outer build.
        if (entered)
            --buildingCount;
    }
    // A copy would lower the count a second time for one entry.
    BuildGuard(const BuildGuard&) = delete;
    BuildGuard& operator=(const BuildGuard&) = delete;

    bool ok() const { return entered; }

private:
    bool entered = false;
};

// The part of a rectangle inside a bitmap; false when nothing is left.
bool clipToBitmap(UBitmap& bitmap, const FTypes::Rect& wanted, URect& out)
{
    // The output is overwritten before the test, so after a false result the caller must not use
    // it as a part.
    out = URect(wanted);
    // For a 40 by 30 bitmap, a wanted area from 10,10 to 50,50 becomes 10,10 to 40,30; one that
    // starts at 60,0 leaves nothing and gives false.
    return out.intersect(URect(0, 0, bitmap.getWidth(), bitmap.getHeight())) && !out.isEmpty();
}

} // namespace uiresourceobjects

using namespace uiresourceobjects;

UIElement* UIResourceObjects::findResource(const char* name, int32_t tag)
{
    if (!name || !*name)
        return nullptr;
    UIElement* resources = description.getResources();
    return resources ? resources->findChild(name, tag) : nullptr;
}

// False also when there is no archive or no path can be made from the text. The builders then read
// the text as the name of another resource.
bool UIResourceObjects::fileExists(const char* path)
{
    FFileSystem* fileSystem = description.getArchive();
    FPath* skinPath = fileSystem ? UIDescription::makeSkinPath(path) : nullptr;
    if (!skinPath)
        return false;
    const bool found = fileSystem->exists(skinPath);
    // The path made above belongs to this function and is released whatever the answer was.
    skinPath->removeReference();
    return found;
}

UIElement* UIResourceObjects::findBitmapResource(const char* name)
{
    return findResource(name, UITag::kBitmap);
}

UBitmap* UIResourceObjects::getBitmap(const char* name, bool withMask)
{
    UIElement* element = findBitmapResource(name);
    return element ? getBitmapOfNode(element, withMask) : nullptr;
}

// Chooses the builder by the element's tag; an element that is no bitmap kind gives null. Of the
// derived kinds only a section is passed withMask, the others ask for their source with the mask.
UBitmap* UIResourceObjects::getBitmapOfNode(UIElement* element, bool withMask)
{
    auto* bitmapElement = dynamic_cast<UIBitmapElement*>(element);
    if (!bitmapElement)
        return nullptr;
    switch (element->getTag()) {
    case UITag::kFilmstrip:
        return buildFilmStrip(element);
    case UITag::kDBitmap:
        return buildDynamicBitmap(element);
    case UITag::kThemeBitmap:
        return buildThemeBitmap(element);
    case UITag::kSection:
        return buildSection(element, withMask);
    default:
        // A plain bitmap always takes its mask colour.
        if (!bitmapElement->getBitmap())
            loadSkinBitmapFile(element, true);
        return bitmapElement->getBitmap();
    }
}

// Loads the element's file and stores it as the element's bitmap, also for a derived kind. There
// the plain file stands in the slot only until keepDerived replaces it; left in place, the next
// build would take it for the finished object.
UBitmap* UIResourceObjects::loadSkinBitmapFile(UIElement* element, bool withMask)
{
    auto* bitmapElement = dynamic_cast<UIBitmapElement*>(element);
    if (!bitmapElement)
        return nullptr;
    if (bitmapElement->getBitmap())
        return bitmapElement->getBitmap();
    if (!fileExists(bitmapElement->getPath().text()))
        return nullptr;
    FStream* stream = description.openSkinFile(bitmapElement->getPath().text(), kOpenShared);
    if (!stream)
        return nullptr;
    auto* loaded = new (std::nothrow) UDIBitmap(stream, 32);
    // Closed before the results are looked at, so no early return leaves the stream open.
    description.closeSkinFile(stream);
    if (!loaded)
        return nullptr;
    // An object without pixels is dropped and not kept, so the element stays empty.
    if (!loaded->hasPixels()) {
        loaded->removeReference();
        return nullptr;
    }
    loaded->setBlendAlpha(bitmapElement->getAlpha());
    if (withMask && bitmapElement->getMask())
        loaded->setTransparentColor(*bitmapElement->getMask());
    bitmapElement->setBitmap(loaded);
    // setBitmap took a reference of its own; giving up the creating one leaves the element as the
    // holder.
    loaded->removeReference();
    return bitmapElement->getBitmap();
}

namespace uiresourceobjects {

// The source of a derived bitmap: the element's file, which the element
// holds until the derived object replaces it, else the bitmap resource its
// path names.
struct Source
{
    UBitmap* bitmap = nullptr;
    // Tells that the path was a file, even when loading it failed and the bitmap is null.
    bool fromFile = false;
};

// A file takes precedence over a resource of the same name, and a file that exists but does not
// load gives no source: the name is not tried as a resource afterwards. A file gets the element's
// own mask and alpha, a named resource comes with those of its own element.
Source findSource(UIResourceObjects& objects, UIBitmapElement& element, bool withMask, bool existsAsFile)
{
    Source source;
    if (existsAsFile) {
        source.fromFile = true;
        source.bitmap = objects.loadSkinBitmapFile(&element, withMask);
    } else {
        source.bitmap = objects.getBitmap(element.getPath().text(), withMask);
    }
    return source;
}

// Keeps the derived object in the element (the loaded file's reference goes
// with the replacement); no object leaves the element empty.
UBitmap* keepDerived(UIBitmapElement& element, UBitmap* derived)
{
    // This releases the file bitmap held so far, so the derived object must have its own hold on
    // the source before it gets here.
    element.setBitmap(derived);
    if (derived)
        derived->removeReference();
    return element.getBitmap();
}

} // namespace uiresourceobjects

// Shows the order the derived builders share: check the kind, return a held object, enter the
// guard, find the source, keep the result. The held object is tested before the guard, so a
// finished bitmap is returned even in a deep chain.
UBitmap* UIResourceObjects::buildFilmStrip(UIElement* element)
{
    auto* strip = dynamic_cast<UIFilmStripElement*>(element);
    if (!strip)
        return nullptr;
    if (strip->getBitmap())
        return strip->getBitmap();
    BuildGuard guard(element);
    if (!guard.ok())
        return nullptr;
    const Source source = findSource(*this, *strip, true, fileExists(strip->getPath().text()));
    if (!source.bitmap)
        return nullptr;
    return keepDerived(*strip, new UFilmStrip(source.bitmap, strip->getFrameCount(), strip->getFrameAlignment(),
                                               strip->getInterval(), strip->getDefaultFrame()));
}

UBitmap* UIResourceObjects::buildDynamicBitmap(UIElement* element)
{
    auto* dynamic = dynamic_cast<UIDynamicBitmapElement*>(element);
    if (!dynamic)
        return nullptr;
    if (dynamic->getBitmap())
        return dynamic->getBitmap();
    BuildGuard guard(element);
    if (!guard.ok())
        return nullptr;
    const Source source = findSource(*this, *dynamic, true, fileExists(dynamic->getPath().text()));
    if (!source.bitmap)
        return nullptr;
    // The centre never reaches past the source, however far "*" put it.
    URect centre;
    // A centre wholly outside the source becomes an empty rectangle and the bitmap is still made.
    if (!clipToBitmap(*source.bitmap, dynamic->getCenter(), centre))
        centre = URect();
    return keepDerived(*dynamic, new UDynamicBitmap(source.bitmap, dynamic->getStyle(), centre));
}

UBitmap* UIResourceObjects::buildThemeBitmap(UIElement* element)
{
    auto* theme = dynamic_cast<UIThemeBitmapElement*>(element);
    if (!theme)
        return nullptr;
    if (theme->getBitmap())
        return theme->getBitmap();
    BuildGuard guard(element);
    if (!guard.ok())
        return nullptr;
    // A bitmap loaded from the file is a UDIBitmap by construction, so only one from a named
    // resource needs the type check.
    const Source source = findSource(*this, *theme, true, fileExists(theme->getPath().text()));
    // Only pixel memory can be tinted: another resource's bitmap of another kind gives no object.
    if (!source.bitmap || (!source.fromFile && !cmCast<UDIBitmap>(source.bitmap)))
        return nullptr;
    return keepDerived(*theme, new UColorThemeBitmap(source.bitmap, theme->getGroup().text()));
}

// Cuts the part out of the source in one of two ways. A section marked as a reference over a named
// resource becomes a UBitmapSection on that bitmap; the others get a bitmap from createPart.
// withMask counts only while building, since a held section is returned as it is.
UBitmap* UIResourceObjects::buildSection(UIElement* element, bool withMask)
{
    auto* section = dynamic_cast<UISectionElement*>(element);
    if (!section)
        return nullptr;
    if (section->getBitmap())
        return section->getBitmap();
    BuildGuard guard(element);
    if (!guard.ok())
        return nullptr;
    const Source source = findSource(*this, *section, withMask, fileExists(section->getPath().text()));
    if (!source.bitmap)
        return nullptr;
    const bool reference = section->isDataReference();
    UBitmap* derived = nullptr;
    URect part;
    if (clipToBitmap(*source.bitmap, section->getSection(), part)) {
        // A file bitmap is held only by this element and is about to be replaced there, so a
        // reference is made only over another resource's bitmap.
        if (reference && !source.fromFile)
            derived = new UBitmapSection(source.bitmap, part);
        else
            derived = source.bitmap->createPart(part);
    }
    // The section's own mask and alpha go onto its part. A reference is left alone and shows the
    // source with the source's settings.
    if (derived && !reference) {
        if (section->getMask())
            derived->setTransparentColor(*section->getMask());
        // -1 means no alpha was given, so the part keeps what createPart gave it.
        if (section->getAlpha() != -1)
            if (auto* dib = dynamic_cast<UDIBitmap*>(derived))
                dib->setBlendAlpha(section->getAlpha());
    }
    // Without a part the loaded file does not stay as if it were the section.
    return keepDerived(*section, derived);
}

// Children that are no bitmaps or fail to build are passed over, so positions in the collection
// can differ from those in the element. Without a single usable bitmap nothing is kept and the
// result is null.
UBitmapCollection* UIResourceObjects::getBitmapCollection(const char* name)
{
    auto* element = dynamic_cast<UICollectionElement*>(findResource(name, UITag::kCollection));
    if (!element)
        return nullptr;
    if (element->getCollection())
        return element->getCollection();
    UBitmapCollection* collection = nullptr;
    for (int32_t i = 0; i < element->countChildren(); ++i) {
        UIElement* child = element->getChild(i);
        if (!child->isTag(UITag::kBitmap))
            continue;
        UBitmap* bitmap = getBitmapOfNode(child, true);
        if (!bitmap)
            continue;
        // The collection holds a reference of its own.
        bitmap->addReference();
        if (!collection)
            collection = new UBitmapCollection(bitmap);
        else
            collection->add(bitmap);
    }
    if (!collection)
        return nullptr;
    element->setCollection(collection);
    collection->removeReference();
    return element->getCollection();
}

// Joins one region per usable area into a composite shape. The composite is kept even if every
// area was passed over, so later requests return it without trying the areas again.
IWindowShape* UIResourceObjects::getShape(const char* name)
{
    auto* element = dynamic_cast<UIShapeElement*>(findResource(name, UITag::kShape));
    if (!element)
        return nullptr;
    if (element->getShape() || element->countChildren() == 0)
        return element->getShape();
    auto* shape = new UCompositeShape();
    for (int32_t i = 0; i < element->countChildren(); ++i) {
        auto* area = dynamic_cast<UIAreaElement*>(element->getChild(i));
        if (!area || area->getTag() != UITag::kArea)
            continue;
        UIElement* resource = findBitmapResource(area->getBitmapName().text());
        auto* bitmapElement = dynamic_cast<UIBitmapElement*>(resource);
        // The region is worked out from the mask colour of the bitmap's element, so an area whose
        // bitmap has none adds nothing.
        if (!bitmapElement || !bitmapElement->getMask())
            continue;
        UBitmap* bitmap = getBitmapOfNode(resource, false);
        if (!bitmap)
            continue;
        const UPoint offset(area->getOffset());
        shape->addArea(new URegionShape(bitmap, *bitmapElement->getMask()), uint32_t(area->getAttach()), &offset);
    }
    element->setShape(shape);
    shape->release();
    return element->getShape();
}

UCursor* UIResourceObjects::getCursor(const char* name)
{
    // A cursor resource hides a built-in cursor of the same name, even when its file cannot be
    // loaded and the result is null.
    if (UIElement* element = findResource(name, UITag::kCursor))
        return loadCursorFile(element);
    const int32_t number = UCursor::numberFromName(name);
    if (number < 0)
        return nullptr;
    // The cursor cache keeps the shared cursor; the caller borrows it.
    UCursor* cursor = UCursor::get(number);
    // get hands over a reference, which is given back here so that both branches return a borrowed
    // cursor.
    if (cursor)
        cursor->removeReference();
    return cursor;
}

UCursor* UIResourceObjects::loadCursorFile(UIElement* element)
{
    auto* cursorElement = dynamic_cast<UICursorElement*>(element);
    if (!cursorElement)
        return nullptr;
    if (cursorElement->getCursor())
        return cursorElement->getCursor();
    FStream* stream = description.openSkinFile(cursorElement->getPath().text(), kOpenShared);
    if (!stream)
        return nullptr;
    UCursor* cursor = UCursor::createFromStream(*stream);
    description.closeSkinFile(stream);
    if (!cursor)
        return nullptr;
    // A cursor without a system handle is not stored; the release below then lets it go and the
    // result is null.
    if (cursor->getHandle())
        cursorElement->setCursor(cursor);
    cursor->removeReference();
    return cursorElement->getCursor();
}

UBitmapFont* UIResourceObjects::getBitmapFont(const char* name)
{
    auto* element = dynamic_cast<UIBitmapFontElement*>(findResource(name, UITag::kBitmapFont));
    if (!element)
        return nullptr;
    // Returns the held font, or null for an element that names no bitmap.
    if (element->getFont() || element->getBitmapName().isEmpty())
        return element->getFont();
    UIElement* resource = findBitmapResource(element->getBitmapName().text());
    UBitmap* bitmap = resource ? getBitmapOfNode(resource, true) : nullptr;
    if (!bitmap)
        return nullptr;
    auto* font = new UBitmapFont(bitmap, element->getChars().text(), element->getColumns(), element->getGivenWidth());
    parseCharWidths(element->getCharWidths().text(), *font);
    if (!element->getFallback().isEmpty()) {
        // Fallback text that does not parse leaves the font without a fallback; the font itself is
        // still made.
        if (UFont* fallback = parseInlineFont(element->getFallback().text())) {
            font->setFallbackFont(*fallback);
            element->setFallbackFont(fallback);
            fallback->removeReference();
        }
    }
    element->setFont(font);
    font->removeReference();
    return element->getFont();
}

// Makes a new animation on each call and keeps none in the element. The bitmap argument serves
// only the built-in animation, which is also the way out when the resource is missing or its
// bitmap is no film strip.
UAnimation* UIResourceObjects::createAnimation(const char* name, UView* view, UBitmap* bitmap)
{
    if (auto* element = dynamic_cast<UIAnimationElement*>(findResource(name, UITag::kAnimation))) {
        FString bitmapName;
        element->getAnimationBitmapName(bitmapName);
        UIElement* resource = bitmapName.isEmpty() ? nullptr : findBitmapResource(bitmapName.text());
        UBitmap* strip = resource ? getBitmapOfNode(resource, true) : nullptr;
        // This check is what makes the static_cast below valid.
        if (strip && strip->isTypeOf("UFilmStrip")) {
            auto* animation = new UFilmStripAnimation(view, static_cast<UFilmStrip*>(strip));
            // Only the low eight bits of the mode are passed on: 0x0102 gives 0x02.
            animation->setMode(element->getMode() & 0xFF);
            return animation;
        }
    }
    return UAnimation::createForAnimatedBitmap(name, view, bitmap);
}

// Compares pointers among the direct children of the resources section and stops at the first
// match. Bitmaps held by the children of a collection are not searched.
bool UIResourceObjects::forgetBitmap(UBitmap* bitmap)
{
    UIElement* resources = description.getResources();
    for (int32_t i = 0; resources && i < resources->countChildren(); ++i) {
        auto* element = dynamic_cast<UIBitmapElement*>(resources->getChild(i));
        if (element && element->getBitmap() == bitmap) {
            element->forgetBitmap();
            return true;
        }
    }
    return false;
}

void UIResourceObjects::preloadResources()
{
    UIElement* resources = description.getResources();
    if (!resources)
        return;
    // Temporary bitmaps are collected and released after the whole pass. Released at once, one
    // that a later resource names would have to be loaded again.
    std::vector<UIBitmapElement*> temporary;
    for (int32_t i = 0; i < resources->countChildren(); ++i) {
        UIElement* child = resources->getChild(i);
        if (child->isTag(UITag::kBitmap)) {
            getBitmapOfNode(child, true);
            if (child->isDataTemporary())
                if (auto* element = dynamic_cast<UIBitmapElement*>(child))
                    temporary.push_back(element);
            continue;
        }
        switch (child->getTag()) {
        case UITag::kCollection:
            // Collections and bitmap fonts are built through their names, so one with an empty
            // name is not built here.
            getBitmapCollection(child->getName().text());
            break;
        case UITag::kCursor:
            loadCursorFile(child);
            break;
        case UITag::kBitmapFont:
            getBitmapFont(child->getName().text());
            break;
        // Shapes wait for their first getShape call, and animations are made anew for each caller.
        default:
            break;
        }
    }
    // What a collection or a derived bitmap made of them keeps survives there.
    for (UIBitmapElement* element : temporary)
        element->setBitmap(nullptr);
}
