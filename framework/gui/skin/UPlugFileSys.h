#pragma once
// A module's interface as a framework view: built from the module's own skin
// description, whose files the module's resource reader serves through
// UPlugFileSys, or a view the module draws itself in a native child window.

#include "framework/gui/controls/IPlugViewPeer.h"
#include "framework/persistence/FFileSystem.h"

class IController;
class IPlugController;
class UView;

class IPlugSkinProvider : public FUnknown
{
public:
    static constexpr FUID kIID{0x0466B783, 0xA08611D5, 0xBECC00A0, 0xC9A636BC};
    virtual tresult getController(const char* viewName, IPlugController** controller) = 0;
    // First with a 128-byte template-name buffer and the size out, then with a
    // description buffer of that size.
    virtual tresult getSkinDescription(const char* viewName, char* templateName, char* description,
                                       int32_t* size) = 0;

protected:
    ~IPlugSkinProvider() = default;
};

class IPlugResourceReader : public FUnknown
{
public:
    static constexpr FUID kIID{0x4B99140E, 0x67E44D4C, 0xA93F8F4F, 0xCEE79F70};
    virtual tresult reserved1() = 0;
    virtual tresult reserved2() = 0;
    // Without a buffer the size is stored; with one it is filled (the size in: its room).
    virtual tresult readResource(const char* path, void* buffer, int32_t* size) = 0;

protected:
    ~IPlugResourceReader() = default;
};

class IPlugViewFactory : public FUnknown
{
public:
    static constexpr FUID kIID{0xBB0E69FE, 0x9D7242C8, 0xB875F92A, 0xBE66FAAA};
    virtual tresult getViewSize(const char* viewName, FTypes::Rect* rect) = 0;
    virtual tresult createView(const char* viewName, const FTypes::Rect* rect, IPlugViewPeer** peer) = 0;

protected:
    ~IPlugViewFactory() = default;
};

// Read-only files from the module: every path exists, opening reads it whole.
class UPlugFileSys : public FFileSystem
{
    CM_DECLARE_CLASS(UPlugFileSys, FFileSystem)

public:
    // Takes over the creator's reference on the reader (null allowed).
    explicit UPlugFileSys(IPlugResourceReader* reader = nullptr) : reader(reader) {}
    UPlugFileSys(const UPlugFileSys& other);
    ~UPlugFileSys() override;

    FStream* openStream(FPath* path, int32_t mode, int32_t* error) override;
    bool closeStream(FStream* stream) override;
    bool exists(FPath*) override { return true; }
    int64_t getStreamSize(FStream* stream) override;
    int64_t getFileSize(FPath* path) override;

    IPlugResourceReader* getReader() const { return reader; }

    // Larger resources are refused.
    static constexpr int32_t kMaxResourceSize = 64 * 1024 * 1024;

private:
    IPlugResourceReader* reader = nullptr;
};

// A new framework view for the module object, or null.
UView* createPluginView(FUnknown* plugin, const char* viewName, IController* parentController);
