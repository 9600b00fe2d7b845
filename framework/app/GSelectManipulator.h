#pragma once
// The manipulators that draw a rubber band while they track: a selection
// rectangle that selects the objects inside it, the edges of an object's
// rectangle (and of the other selected objects) sent as a "Size" action, and
// a line from the press point sent as a "LineManipulation" action.

#include <cstdint>

#include "framework/app/GManipulator.h"

class URubberBand;

class GSelectManipulator : public GManipulator
{
    CM_DECLARE_CLASS(GSelectManipulator, GManipulator)

public:
    // The band starts empty at the start point; its right and bottom edges
    // follow the pointer and may cross over.
    GSelectManipulator(GViewer* view, const UPoint& start, CmContainer* selection);
    // The copy draws a band of its own with the source's rectangle.
    GSelectManipulator(const GSelectManipulator& other);
    ~GSelectManipulator() override;

    bool manipulate() override;
    bool perform() override;
    virtual void getSelectionRect(URect& out);

private:
    URubberBand* band = nullptr;
};

class GSizeManipulator : public GManipulator
{
    CM_DECLARE_CLASS(GSizeManipulator, GManipulator)

public:
    static constexpr int32_t kLeft = 0x1, kTop = 0x2, kRight = 0x4, kBottom = 0x8, kSizeSelection = 0x10,
                             kAlternative = 0x20, kNoSnapping = 0x40, kSnappedRect = 0x80, kEscapeCancels = 0x100;

    // The object is not counted; the common limit starts as the limit.
    GSizeManipulator(GViewer* view, const UPoint& start, int32_t options, const URect& objectRect,
                     const URect& limit, CmObject* object);
    GSizeManipulator(const GSizeManipulator& other);

    bool manipulate() override;
    bool perform() override;
    bool isSnapEnabled() override;
    virtual void getNewRect(URect& out) { out = newRect; }
    virtual void getOldRect(URect& out) { out = oldRect; }

    int32_t getDeltaX() const;
    int32_t getDeltaY() const;
    // Not counted.
    void addAdditionalObject(CmObject* object);
    void setCommonLimitRect(const URect& r) { commonLimit = r; }
    // The "Size Objects" group's "Common Position" keys are held.
    static bool isCommonPosition();
    int32_t getSizeOptions() const { return sizeOptions; }
    CmObject* getObject() const { return object; }

private:
    bool movesHorizontalEdge() const { return sizeOptions & (kLeft | kRight); }
    bool movesVerticalEdge() const { return sizeOptions & (kTop | kBottom); }
    void recordInto(const UPoint& p);

    int32_t sizeOptions;
    UPoint offset;
    UPoint anchor;
    URect oldRect;
    URect newRect;
    URect limit;
    URect commonLimit;
    CmObject* object; // not counted
    CmArray additionalObjects{0, 10};
};

class GLineManipulator : public GManipulator
{
    CM_DECLARE_CLASS(GLineManipulator, GManipulator)

public:
    GLineManipulator(GViewer* view, const UPoint& start);
    GLineManipulator(const GLineManipulator& other) = default;

    bool manipulate() override;
    bool perform() override;
    // A vertical line keeps the start's x.
    virtual bool isVertical() { return false; }

    // The two ends, the one with the smaller x first.
    UPoint getStart() const;
    UPoint getEnd() const;
    const UPoint& getCurrent() const { return current; }

private:
    UPoint current;
    UPoint offset;
    URect limit{0, 0, 0, 0};
};
