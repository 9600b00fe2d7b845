#pragma once
// Mouse cursors: the system's standard shapes, cursor resources of a module,
// cursor files (the skin's own cursors) and named cursors that map onto the
// module's resources. Common cursors are shared through a process-wide cache
// that hands out one object per cursor number.

#include <memory>

#include "framework/core/CmObject.h"
#include "framework/gui/draw/UResourceRef.h"
#include "platform/draw/Cursor.h"

class FStream;

class UCursor : public CmObject
{
    CM_DECLARE_CLASS(UCursor, CmObject)
public:
    // Cursor numbers 1 and up are the resources 1000 + number of the
    // application's resource module; 0 is the system arrow.
    static constexpr int32_t kResourceBase = 1000;
    static constexpr int32_t kNamedCount = 19;
    static constexpr int32_t kStandardCount = 12;

    UCursor();
    // A cursor resource of a module (null: the application's resource module).
    UCursor(int32_t resourceId, platform::ModuleHandle module);
    // By cursor number.
    explicit UCursor(int32_t number);
    // The system cursor of a standard index 0 to 11.
    static UCursor* createStandard(int32_t index);
    // Read from a cursor file; the cursor owns what it made.
    explicit UCursor(FStream& stream);
    UCursor(const UCursor& other);
    ~UCursor() override;

    platform::CursorHandle getHandle() const { return handle; }
    bool ownsHandle() const { return owned != nullptr; }
    const UResourceRef& getResource() const { return resource; }

    // ---- The cache ----
    // One reference for the caller; never null (the handle may be).
    static UCursor* get(int32_t number);
    static UCursor* getFromModule(int32_t id, platform::ModuleHandle module);
    // Null for a name not in the table (names are case-sensitive).
    static UCursor* getNamed(const char* name);
    static int32_t numberFromName(const char* name);
    static const char* nameFromNumber(int32_t number);
    // Afterwards get(number) answers the cursor (the cache takes a reference).
    static void replace(int32_t number, UCursor* cursor);
    // Gives back the cache's references; the entries stay (module end).
    static void releaseAll();
    static int32_t getCacheCapacity();
    static int32_t getCacheCount();

    static UCursor* createFromStream(FStream& stream);
    // Null when the file does not open.
    static UCursor* createFromFile(class FPath* path);

    // Reads a cursor file: its first 32 x 32 image. A wrong header, a count or
    // offset past the end, or a truncated image gives null; a file without a
    // 32 x 32 entry gives the shared arrow (nothing owned). A made cursor is
    // also stored in `owned`.
    static platform::CursorHandle readCursorFile(FStream& stream, platform::CursorHandle* owned);

private:
    platform::CursorHandle handle = nullptr;
    // Shared by copies, so that the cursor made from a file is destroyed once.
    std::shared_ptr<platform::CursorObject> owned;
    UResourceRef resource;
};
