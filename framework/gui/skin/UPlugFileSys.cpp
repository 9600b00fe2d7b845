/*
 * Serves a module's resources as in-memory streams and builds framework views from the module's
 * objects. createPluginView asks for a skin provider first; if there is one, buildFromDescription
 * fetches the description text, hands it to a wizard and lends the description a UPlugFileSys
 * while the template is instantiated. Otherwise a view factory's peer is wrapped in a UPlugView. A
 * stream from openStream rests on a heap block that closeStream frees, so the two must be paired
 * on this class.
 */
#include "framework/gui/skin/UPlugFileSys.h"

#include <memory>
#include <new>

#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FPath.h"
#include "framework/gui/controls/UBaseView.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/skin/UPlugView.h"
#include "framework/gui/skin/UPluginController.h"

// Both copies share the reader, each with a reference of its own, so either may be destroyed
// first.
UPlugFileSys::UPlugFileSys(const UPlugFileSys& other) : FFileSystem(), reader(other.reader)
{
    if (reader)
        reader->addRef();
}

UPlugFileSys::~UPlugFileSys()
{
    if (reader)
        reader->release();
    reader = nullptr;
}

FStream* UPlugFileSys::openStream(FPath* path, int32_t mode, int32_t* error)
{
    if (error)
        *error = 0;
    // Modes made of bits 0 and 2 pass: 5 & ~0x5 is 0, while mode 2 leaves 2 and is refused. The
    // error output stays 0 even when null is returned, so callers must test the stream.
    if (!reader || !path || (mode & ~0x5))
        return nullptr;
    FString name;
    path->getFullPath(name);
    int32_t size = 0;
    // The first call has no buffer and asks for the size alone; empty resources are refused along
    // with failed and oversized ones.
    if (reader->readResource(name.text(), nullptr, &size) != kResultOk || size <= 0 || size > kMaxResourceSize)
        return nullptr;
    auto* block = new (std::nothrow) uint8_t[size_t(size)];
    if (!block)
        return nullptr;
    // The module may answer another size the second time: never more than the block.
    int32_t filled = size;
    if (reader->readResource(name.text(), block, &filled) != kResultOk || filled <= 0) {
        delete[] block;
        return nullptr;
    }
    // The stream covers the smaller of the two sizes: with 100 announced and 80 filled it is 80
    // bytes long, with 120 claimed it stays at 100.
    auto* stream = new (std::nothrow) FMemoryStream(block, filled < size ? filled : size);
    if (!stream)
        delete[] block;
    return stream;
}

bool UPlugFileSys::closeStream(FStream* stream)
{
    auto* memory = cmCast<FMemoryStream>(stream);
    if (!reader || !memory)
        return false;
    // The block pointer must be fetched before the release, which may destroy the stream, and the
    // block is freed after it, once the stream no longer needs it.
    uint8_t* block = memory->getData();
    memory->release();
    delete[] block;
    return true;
}

int64_t UPlugFileSys::getStreamSize(FStream* stream)
{
    auto* memory = cmCast<FMemoryStream>(stream);
    return memory ? memory->getSize() : 0;
}

int64_t UPlugFileSys::getFileSize(FPath* path)
{
    if (!reader || !path)
        return 0;
    FString name;
    path->getFullPath(name);
    int32_t size = 0;
    // The result code is not looked at: a call that leaves the size alone yields 0, and a negative
    // size becomes 0 too.
    reader->readResource(name.text(), nullptr, &size);
    return size > 0 ? size : 0;
}

namespace {


constexpr int32_t kTemplateNameSize = 128;
constexpr int32_t kMaxDescriptionSize = 16 * 1024 * 1024;

UView* buildFromDescription(FUnknown* plugin, IPlugSkinProvider* provider, const char* viewName,
                            IController* parentController)
{
    char templateName[kTemplateNameSize] = {};
    int32_t size = 0;
    if (provider->getSkinDescription(viewName, templateName, nullptr, &size) != kResultOk)
        return nullptr;
    // The module's texts end inside our buffers, whatever it wrote.
    templateName[kTemplateNameSize - 1] = 0;
    if (size < 0 || size > kMaxDescriptionSize)
        return nullptr;
    // One byte more than announced, zeroed, so the text is terminated even if the module writes
    // fewer bytes than it said.
    std::unique_ptr<char[]> text(new (std::nothrow) char[size_t(size) + 1]());
    if (!text)
        return nullptr;
    // A size of 0 skips the second call and goes on with an empty text.
    if (size > 0 && provider->getSkinDescription(viewName, nullptr, text.get(), nullptr) != kResultOk)
        return nullptr;
    text[size_t(size)] = 0;
    IPlugController* controllerFace = nullptr;
    provider->getController(viewName, &controllerFace);

    UView* view = nullptr;
    auto* wizard = new (std::nothrow) UIWizard;
    if (wizard) {
        wizard->addDescriptionText(text.get());
        if (UIDescription* description = wizard->hasDescription() ? wizard->getDescription() : nullptr) {
            // The file system takes over the reference that queryPlugFace returned, so the reader
            // is not released here.
            auto* files = new (std::nothrow) UPlugFileSys(queryPlugFace<IPlugResourceReader>(plugin));
            description->setArchive(files, nullptr);
            auto* controller = new (std::nothrow) UPluginController(controllerFace);
            if (controller) {
                controller->setParent(parentController);
                view = wizard->createViewFromTemplate(templateName, controller, nullptr);
                controller->release();
            }
            // The archive is detached before our reference on the file system goes, so the
            // description keeps no pointer to it.
            description->setArchive(nullptr, nullptr);
            if (files)
                files->release();
        }
        wizard->release();
    }
    if (controllerFace)
        controllerFace->release();
    return view;
}

} // namespace

UView* createPluginView(FUnknown* plugin, const char* viewName, IController* parentController)
{
    if (!plugin)
        return nullptr;
    // A provider settles the matter: if its description yields no view, the result is null and the
    // factory is not tried.
    if (IPlugSkinProvider* provider = queryPlugFace<IPlugSkinProvider>(plugin)) {
        UView* view = buildFromDescription(plugin, provider, viewName, parentController);
        provider->release();
        return view;
    }
    IPlugViewFactory* factory = queryPlugFace<IPlugViewFactory>(plugin);
    if (!factory)
        return nullptr;
    UView* result = nullptr;
    FTypes::Rect r{0, 0, 0, 0};
    IPlugViewPeer* peer = nullptr;
    if (factory->getViewSize(viewName, &r) == kResultOk && factory->createView(viewName, &r, &peer) == kResultOk &&
        peer) {
        // The outer view keeps the module's rectangle and the inner one starts at its origin: {10,
        // 20, 310, 220} gives an inner view of 0, 0, 300, 200.
        auto* base = new (std::nothrow) UBaseView(URect(r), 0, FString());
        auto* plugView = base ? new (std::nothrow)
                                    UPlugView(URect(0, 0, r.right - r.left, r.bottom - r.top), FString(), peer)
                              : nullptr;
        if (plugView) {
            base->addView(plugView);
            result = base;
        } else {
            // Without a UPlugView nobody has taken over the peer's reference, so it is dropped
            // here.
            peer->release();
            if (base)
                base->release();
        }
    } else if (peer) {
        // A factory may report failure and still have stored a peer; that reference is ours to
        // release.
        peer->release();
    }
    factory->release();
    return result;
}
