#pragma once
// Maps item indices (rows) to pixel positions and back: a unit size for
// ordinary items, items with sizes of their own, and a zoom bound to an
// integer value on a square-root curve so that a control can edit it.

#include <vector>

#include "framework/core/CmObject.h"
#include "framework/gui/value/UIntValue.h"

class UScale : public CmObject
{
    CM_DECLARE_CLASS(UScale, CmObject)

public:
    static constexpr int32_t kZoomApplied = 0x2;
    static constexpr int32_t kZoomChanged = 0x4;

    UScale(double zoom = 1.0, double minimumZoom = 0.0, double maximumZoom = 1.0);
    // Shares the zoom value, with a reference of its own.
    UScale(const UScale& other);
    ~UScale() override;

    bool isEqual(const CmObject* other) const override;
    void onChanged() override;
    // The zoom value reports an edit.
    void update(CmObject* sender, int32_t code) override;
    // "BeginEdit" and "EndEdit" of the zoom value go to the message target with "Scale".
    int32_t notify(FMessage& message) override;

    virtual int32_t getUserData1() { return userData1; }
    virtual void setUserData1(int32_t v) { userData1 = v; }
    virtual int32_t getUserData2() { return userData2; }
    virtual void setUserData2(int32_t v) { userData2 = v; }
    virtual void setZoom(double z);
    virtual double getZoom() { return zoom; }
    // Makes the scale the value's target.
    virtual UIntValue* getZoomValue();
    virtual void setZoomRange(double minimum, double maximum);
    virtual double getMaxZoom() { return maxZoom; }
    virtual double getMinZoom() { return minZoom; }
    virtual int32_t countSizedItems() { return int32_t(items.size()); }
    virtual void setUnitSize(int32_t size);
    // Below 1 counts as 1, so no position divides by nothing.
    virtual int32_t getUnitSize();
    virtual void setItemSize(int32_t index, int32_t size);
    virtual void removeItem(int32_t index);
    virtual void removeAllSizes();
    // An entry outside the list answers the unit size.
    virtual int32_t getSizeAt(int32_t entry);
    virtual bool getPosition(int32_t index, int32_t& position);
    virtual bool getItemPosition(int32_t index, int32_t& position) { return getPosition(index, position); }
    virtual bool getIndexAt(int32_t position, int32_t& index);
    // A zoom of 0 leaves the number as it is instead of dividing by nothing.
    virtual int32_t unzoomDouble(double x);
    virtual int32_t unzoomInt(int32_t x);
    virtual int32_t zoomDouble(double x);
    virtual int32_t zoomInt(int32_t x);

    void setNotify(bool state) { notifyOn = state; }
    void setMessageTarget(CmObject* target) { messageTarget = target; }
    void setZoomEditMessages(bool state);
    bool hasZoomEditMessages() const;
    void setZoomChanged(bool state) { flags = state ? (flags | kZoomChanged) : (flags & ~kZoomChanged); }
    bool isZoomApplied() const { return flags & kZoomApplied; }
    // Sizes and positions follow the zoom (no part of the system asks for it).
    void setZoomApplied(bool state) { flags = state ? (flags | kZoomApplied) : (flags & ~kZoomApplied); }
    int32_t getFlags() const { return flags; }

private:
    struct Entry
    {
        int32_t index;
        int32_t size;
    };
    int32_t rawUnit() const { return unitSize < 1 ? 1 : unitSize; }
    double normalizedZoom() const;
    void announce();

    std::vector<Entry> items;
    bool notifyOn = false;
    int32_t userData1 = 0, userData2 = 0;
    int32_t unitSize = 20;
    double zoom = 1.0, minZoom = 0.0, maxZoom = 1.0;
    UIntValue* zoomValue = nullptr;
    CmObject* messageTarget = nullptr; // not owned
    int32_t flags = 0;
};

// A stand-alone integer value carrying a zoom on the same curve.
class UZoomValue : public UIntValue
{
    CM_DECLARE_CLASS(UZoomValue, UIntValue)

public:
    UZoomValue(double minimumZoom = 0.0, double maximumZoom = 1.0);
    UZoomValue(const UZoomValue& other) = default;

    void setValue(int32_t p) override;
    void setZoom(double z);
    double getZoom() const { return zoom; }
    void setZoomRange(double minimum, double maximum);

private:
    void positionFromZoom();

    double zoom = 1.0;
    double minZoom = 0.0, maxZoom = 1.0;
};
