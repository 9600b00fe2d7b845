#pragma once
// A window layout names an arrangement of the application's top-level
// windows: one stored state per window (which factory makes it again and what
// the window wrote about itself), the stacking order and the screen size at
// capture time. Layouts never point at windows, so they outlive them and
// travel in settings and project files.

#include <cstdint>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"
#include "framework/core/FMemoryStream.h"
#include "framework/core/FString.h"
#include "framework/gui/draw/URect.h"

class FArchive;
class FAttributes;
class FStream;
class UWindow;

class UWindowState : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(UWindowState, CmObject)

public:
    // The longest raw state of the old binary form.
    static constexpr int32_t kMaxRawSize = 0xFFFFF;

    UWindowState() = default;
    // Takes over the caller's reference on the attributes (null: none).
    UWindowState(const char* factoryId, FAttributes* attributes);
    // The factory id and a copy of the attributes; no raw data.
    UWindowState(const UWindowState& other);
    UWindowState& operator=(const UWindowState&) = delete;
    ~UWindowState() override;

    const FString& getFactoryId() const { return factoryId; }
    FAttributes* getStateAttributes() const { return attributes; }
    FMemoryStream& getRawData() { return rawData; }

    // The stored placement: false without attributes, for a minimized window
    // or without "Position".
    bool getRect(URect& out, FString& factoryIdOut) const;
    // The first registered factory of the id makes the window from the
    // rewound attributes; null when none can.
    UWindow* openWindow(CmObject* context);

    // The old binary form only (layouts of versions 0 to 3); save writes nothing.
    bool load(FArchive& archive) override;
    bool storeAttributes(FAttributes& a) override;
    bool restoreAttributes(FAttributes& a) override;

    // The state's raw bytes in the old form take the byte order of the layout.
    void setRawByteOrder(int16_t order) { rawData.setByteOrder(order); }

private:
    FString factoryId;
    FMemoryStream rawData;
    FAttributes* attributes = nullptr; // owned
};

class UWindowLayout : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(UWindowLayout, CmObject)

public:
    enum Flags : int16_t
    {
        kCaptured = 0x02,
        kWorkspace = 0x04,
        kLocked = 0x08,
    };
    static constexpr int32_t kVersion = 5;
    // A stored layout holds fewer states than this.
    static constexpr int32_t kMaxStates = 1001;

    UWindowLayout();
    explicit UWindowLayout(const FString& name, int16_t flags = 0);
    // Id, name, the three flags, screen size, z-order and a clone of every state.
    UWindowLayout(const UWindowLayout& other);
    UWindowLayout& operator=(const UWindowLayout&) = delete;
    ~UWindowLayout() override;

    int32_t getId() const { return id; }
    void setId(int32_t value) { id = value; }
    const FString& getName() const { return name; }
    void setName(const FString& text) { name = text; }
    int16_t getFlags() const { return flags; }
    void setFlag(int16_t bit, bool on) { flags = int16_t(on ? (flags | bit) : (flags & ~bit)); }
    bool isLocked() const { return flags & kLocked; }
    bool isCaptured() const { return flags & kCaptured; }
    int32_t getScreenWidth() const { return screenWidth; }
    int32_t getScreenHeight() const { return screenHeight; }
    void setScreenSize(int32_t width, int32_t height)
    {
        screenWidth = width;
        screenHeight = height;
    }

    int32_t countStates() const { return states.count(); }
    UWindowState* getState(int32_t index) const;
    // Takes over the caller's reference.
    bool addState(UWindowState* state);
    void removeStates() { states.removeAll(); }
    const std::vector<int32_t>& getZOrder() const { return zOrder; }
    std::vector<int32_t>& getZOrder() { return zOrder; }
    bool getStateRect(int32_t index, URect& out, FString& factoryIdOut) const;

    // The open windows replace the states and the z-order; always true.
    bool capture(CmObject* context);
    // False for a layout that holds no arrangement, and for a restore asked
    // while another one runs (from inside a factory).
    bool restore(CmObject* context);
    // Restores one window's placement from the state of its factory.
    bool restoreWindow(CmObject* context, UWindow* window);
    static void scaleWindow(UWindow* window, UWindowState* state, double scaleX, double scaleY);

    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;
    bool storeAttributes(FAttributes& a) override;
    bool restoreAttributes(FAttributes& a) override;

private:
    int32_t id = -1;
    FString name;
    CmLinkedList states; // owning
    std::vector<int32_t> zOrder;
    int16_t flags = 0;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
};

// The binary archive's texts in layouts: an int32 size counting the
// terminating zero, then the bytes.
bool writeLayoutString(FStream& stream, const FString& text);
bool readLayoutString(FStream& stream, FString& out);

// The list form of layouts: an int32 marker (0; -1 means no list), the count,
// then each layout. A layout that fails to read ends the list there.
bool writeLayoutList(FArchive& archive, const CmLinkedList& list);
bool readLayoutList(FArchive& archive, CmLinkedList& list);
