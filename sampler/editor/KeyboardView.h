#pragma once
// The editor's on-screen keyboard: 128 keys at the key-zone page's zoom, the
// sounding keys, the last played key with its velocity, bars over the keys
// the program's zones cover and its key-switch markers; it plays notes by
// mouse, the velocity from the height of the click.

#include <cstdint>

#include "framework/core/FString.h"
#include "sampler/editor/EditorToolkit.h"
#include "sampler/editor/KeyPitch.h"

class UPolygon;
class VstSampler;

// What the keyboard asks of the editor. The key-zone page calls the same
// operations (root key of the selected zones, the wheel).
class IKeyboardPlayer
{
public:
    virtual void playKey(int32_t key, int32_t velocity, bool on) = 0;
    virtual void setRootKeyOfSelected(int32_t key) = 0;
    virtual void showKeyMenu(const UPoint& where, int32_t key, int32_t velocity) = 0;
    virtual void selectKeyZones(int32_t key, bool add, int32_t always1) = 0;
    virtual bool onKeyboardWheel(const UPoint& where, float distance) = 0;

protected:
    ~IKeyboardPlayer() = default;
};

// What the editor and the sampler drive a keyboard through.
class KeyboardViewBase : public CControl
{
public:
    KeyboardViewBase(const CRect& size, IKeyboardPlayer* player);

    virtual void setKeyPlayed(int32_t key, bool on) = 0;
    virtual void clearPlayedKeys() = 0;
    virtual int32_t getShownKey() { return -1; }
    virtual void setShownKey(int32_t) {}
    virtual void setShownVelocity(int32_t) {}
    virtual void clearKeyZones() {}
    virtual void setKeyZone(int32_t, int64_t) {}
    virtual void clearKeyMarkers() {}
    virtual void setKeyMarker(int32_t, int8_t) {}
    virtual void getViewArea(CViewArea&) {}
    virtual void setViewArea(const CViewArea&) {}

    IKeyboardPlayer* getPlayer() const { return player; }
    void setPlayer(IKeyboardPlayer* p) { player = p; }

protected:
    IKeyboardPlayer* player = nullptr; // not owned
};

class KeyboardView : public KeyboardViewBase, public KeyPitch
{
    CM_DECLARE_CLASS(KeyboardView, KeyboardViewBase)
public:
    static constexpr int32_t kKeyCount = 128;
    // The walks' pauses per note, on the platform clock.
    static constexpr uint32_t kKeyWalkStep = 500;
    static constexpr uint32_t kVelocityWalkStep = 150;

    KeyboardView(const CRect& size, IKeyboardPlayer* player, VstSampler* sampler);
    KeyboardView(const KeyboardView& other);
    ~KeyboardView() override;
    KeyboardView& operator=(const KeyboardView&) = delete;

    virtual void keyboardReserved() {}

    void setKeyPlayed(int32_t key, bool on) override;
    void clearPlayedKeys() override;
    int32_t getShownKey() override { return shownKey; }
    void setShownKey(int32_t key) override;
    void setShownVelocity(int32_t velocity) override { shownVelocity = velocity; }
    void clearKeyZones() override;
    void setKeyZone(int32_t key, int64_t identity) override;
    void clearKeyMarkers() override;
    void setKeyMarker(int32_t key, int8_t marker) override;
    void getViewArea(CViewArea& out) override;
    void setViewArea(const CViewArea& area) override;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, UPoint& where) override;
    bool onWheel(CDrawContext* context, const UPoint& where, float distance) override;
    bool onDropFiles(char**, int32_t, int32_t, const UPoint&) override { return false; }
    // Import items dragged here are imported at the keys under the pointer.
    bool onDragEnter(const UPoint& where, UDragPack* pack) override;
    int32_t onDrop(const UPoint& where, UDragPack* pack) override;
    void getTooltip(FString& out, const UPoint& where) override;
    bool hasTooltip() override { return true; }
    using CView::draw;

    // The key under a point of the view's own coordinates, and the velocity its height gives.
    int32_t getKeyAt(const UPoint& where, int32_t& velocity);
    // The outline around keys a to b as the keyboard shows them, inset by
    // `inset` pixels, closed; in the view's own coordinates.
    void keyRangeOutline(int32_t a, int32_t b, int32_t inset, UPolygon& out);
    // The key's column: its left edge, key width, down to the white keys' end.
    URect keyRect(int32_t key);
    // The highest key whose left edge lies inside the view, at most 127.
    int32_t getLastShownKey();
    int32_t getBlackKeyWidth() const { return blackKeyWidth; }

    int32_t getPlayedCount(int32_t key) const { return key >= 0 && key < kKeyCount ? playedCount[key] : 0; }
    int32_t getShownVelocity() const { return shownVelocity; }
    int64_t getKeyZone(int32_t key) const { return key >= 0 && key < kKeyCount ? keyZone[key] : 0; }
    int8_t getKeyMarker(int32_t key) const { return key >= 0 && key < kKeyCount ? keyMarker[key] : 0; }
    int32_t getBlackKeyHeight() const { return blackKeyHeight; }
    int32_t getWhiteKeyHeight() const { return whiteKeyHeight; }
    double getWhiteKeyWidth() const { return whiteKeyWidth; }
    VstSampler* getSampler() const { return sampler; }

    CColor zoneColor1{110, 170, 210, 255};
    CColor zoneColor2{150, 110, 50, 255};
    int32_t currentMarkerKey = -1; // no key's marker is drawn red

private:
    // 0 small, 1 medium, 2 large.
    void chooseBitmaps(int32_t set);
    void drawOverlays(CDrawContext* context);
    // The walks of Ctrl and Ctrl+Alt: false once the button is released.
    void walkKeys(CDrawContext* context, int32_t key, int32_t velocity);
    void walkVelocities(CDrawContext* context, int32_t key);
    // Waits on the platform clock while the button is held; false at its release.
    bool holdFor(CDrawContext* context, uint32_t milliseconds);

    VstSampler* sampler = nullptr;
    CBitmap* keyBitmaps[9] = {};
    CBitmap* octaveBitmap = nullptr;
    CBitmap* pressedWhiteBitmap = nullptr;
    CBitmap* pressedBlackBitmap = nullptr;
    double whiteKeyWidth = 0.0;
    int32_t whiteKeyHeight = 0;
    int32_t blackKeyWidth = 0;
    int32_t blackKeyHeight = 0;
    int32_t playedCount[kKeyCount] = {};
    int32_t shownKey = -1;
    int32_t shownVelocity = 127;
    int8_t keyMarker[kKeyCount] = {};
    int64_t keyZone[kKeyCount] = {};
    FString tipText;
};
