#pragma once
// The drawing objects that views use, made from the resource elements of a
// description on first request and kept in the element: bitmaps from the
// skin's files, film strips, stretchable bitmaps, sections, collections,
// window shapes, cursors, bitmap fonts and animations. Objects returned are
// borrowed (the element keeps them) unless a function says otherwise.
//
// Derived bitmaps may name other bitmap resources; a chain that comes back
// to an element being built ends there with null.

#include <cstdint>

class IWindowShape;
class UAnimation;
class UBitmap;
class UBitmapCollection;
class UBitmapFont;
class UCursor;
class UIDescription;
class UIElement;
class UView;

class UIResourceObjects
{
public:
    explicit UIResourceObjects(UIDescription& description) : description(description) {}

    // The first bitmap kind of that name among the resources; null for an empty name.
    UIElement* findBitmapResource(const char* name);
    UBitmap* getBitmap(const char* name, bool withMask);
    UBitmap* getBitmapOfNode(UIElement* element, bool withMask);
    // The element's image file, with its alpha and (with `withMask`) its mask colour.
    UBitmap* loadSkinBitmapFile(UIElement* element, bool withMask);
    UBitmap* buildFilmStrip(UIElement* element);
    UBitmap* buildDynamicBitmap(UIElement* element);
    // A colour-theme bitmap over the file, or over a resource's own pixel bitmap.
    UBitmap* buildThemeBitmap(UIElement* element);
    UBitmap* buildSection(UIElement* element, bool withMask);

    UBitmapCollection* getBitmapCollection(const char* name);
    IWindowShape* getShape(const char* name);
    // A cursor resource, else the built-in cursor of that name, else null.
    UCursor* getCursor(const char* name);
    UCursor* loadCursorFile(UIElement* element);
    UBitmapFont* getBitmapFont(const char* name);
    // A film-strip animation of the named resource, else the built-in
    // animation of that name; the caller owns it.
    UAnimation* createAnimation(const char* name, UView* view, UBitmap* bitmap);
    // The bitmap element holding exactly `bitmap` lets go of it without releasing it.
    bool forgetBitmap(UBitmap* bitmap);
    // Builds every resource; bitmaps marked "temporary" are released again
    // (what other objects made from them keep survives there).
    void preloadResources();

private:
    UIElement* findResource(const char* name, int32_t tag);
    bool fileExists(const char* path);

    UIDescription& description;
};
