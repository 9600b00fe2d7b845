#include "framework/gui/controls/UCustomImage.h"

#include <new>
#include <string>

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/controls/UBaseView.h"
#include "framework/gui/controls/UDataPackage.h"
#include "framework/gui/controls/UDragPack.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/draw/UGraphicFileHandler.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UWindow.h"

namespace {

constexpr const char* kPathKey = "Path";

bool isReadableImageType(const FFileType& type)
{
    CmLinkedList types; // the registry's own types
    UGraphicFileHandler::collectFileTypes(types, false);
    bool found = false;
    for (int32_t i = 0; i < types.count() && !found; ++i)
        found = static_cast<FFileType*>(types.at(i))->matches(type);
    types.setOwnership(CmContainer::kNotOwned);
    return found;
}

} // namespace

// ---- UScaledBitmapCache ----

UScaledBitmapCache::UScaledBitmapCache(UBitmap* bitmap, const UPoint& newSize) : source(bitmap)
{
    if (source)
        source->addRef();
    resize(newSize);
}

UScaledBitmapCache::~UScaledBitmapCache()
{
    if (scaled)
        scaled->release();
    if (source)
        source->release();
}

void UScaledBitmapCache::resize(const UPoint& newSize)
{
    size = UPoint(newSize.x, newSize.y);
    if (scaled) {
        if (scaled->getWidth() == size.x && scaled->getHeight() == size.y)
            return;
        scaled->release();
        scaled = nullptr;
    }
    // Nothing to scale to, or nothing to scale.
    if (size.x <= 0 || size.y <= 0 || !source)
        return;
    if (source->getWidth() == size.x && source->getHeight() == size.y) {
        source->addRef();
        scaled = source;
        return;
    }
    auto* copy = new (std::nothrow) UDIBitmap(size, 24, nullptr);
    if (!copy)
        return;
    copy->copyFrom(source, source->getBounds(), copy->getBounds(), 0);
    scaled = copy;
}

void UScaledBitmapCache::setSource(UBitmap* bitmap)
{
    if (bitmap)
        bitmap->addRef();
    if (scaled)
        scaled->release();
    scaled = nullptr;
    if (source)
        source->release();
    source = bitmap;
    resize(size);
}

// ---- UCustomImage ----

UCustomImage::UCustomImage(const URect& rect, UBitmap* bitmap, int32_t type, const char* key)
    : UImage(rect, bitmap), settingsKey(key ? key : ""), type(type)
{
    picture = new UScaledBitmapCache(
        bitmap, bitmap ? UPoint(bitmap->getWidth(), bitmap->getHeight()) : UPoint(0, 0));
}

UCustomImage::UCustomImage(const UCustomImage& other)
    : UImage(other), UIWizardObserver(other), settingsKey(other.settingsKey), type(other.type), path(other.path),
      picture(other.picture)
{
    if (path)
        path->addRef();
    picture->addRef();
}

UCustomImage::~UCustomImage()
{
    picture->release();
    if (path)
        path->release();
}

bool UCustomImage::drawFrame(const URect& update)
{
    UDrawPort port(this);
    port.useFrameCoordinates();
    if (type & kStretched) {
        URect r(0, 0, getWidth(), getHeight());
        picture->resize(UPoint(r.right, r.bottom));
        r.intersect(update);
        if (UBitmap* scaled = picture->getScaled(); scaled && !r.isEmpty())
            port.drawBitmap(scaled, r, r, drawMode);
    } else if (UBitmap* source = picture->getSource()) {
        URect r(0, 0, source->getWidth(), source->getHeight());
        r.intersect(update);
        if (!r.isEmpty())
            port.drawBitmap(source, r, r, drawMode);
    }
    return true;
}

bool UCustomImage::loadPicture(FNPath* newPath)
{
    if (!newPath)
        return false;
    auto* read = new (std::nothrow) UDIBitmap(newPath, 24);
    if (!read)
        return false;
    const bool gotPixels = read->hasPixels() && read->getWidth() > 0 && read->getHeight() > 0;
    if (gotPixels) {
        picture->setSource(read);
        newPath->addRef();
        if (path)
            path->release();
        path = newPath;
    }
    read->release();
    return gotPixels;
}

FNPath* UCustomImage::getImagePath(UDataPackage* data)
{
    if (!data)
        return nullptr;
    auto* found = static_cast<FNPath*>(data->getObject(0, "FNPath"));
    if (!found)
        return nullptr;
    if (!isReadableImageType(found->getFileType())) {
        found->release();
        return nullptr;
    }
    return found;
}

bool UCustomImage::anotherControlUnderMouse()
{
    UController* controller = UController::getInstance();
    UWindow* window = getWindow();
    if (!controller || !window)
        return false;
    UPoint p;
    controller->getMousePosition(p);
    window->screenToLocal(p);
    UView* under = window->getViewAt(p, true);
    return under && under != this && !under->isTypeOf("UImage") && !under->isTypeOf("UFrame");
}

bool UCustomImage::onDragEnter(const UPoint&, UDragPack* data)
{
    if (anotherControlUnderMouse())
        return false;
    FNPath* found = getImagePath(data);
    if (!found)
        return false;
    found->release();
    return true;
}

bool UCustomImage::onDragOver(const UPoint&, UDragPack*) { return !anotherControlUnderMouse(); }

int32_t UCustomImage::onDrop(const UPoint&, UDragPack* data)
{
    FNPath* found = getImagePath(data);
    if (!found)
        return 0;
    // A file that gives no picture is not taken: the dragging side must not
    // believe the drop did something.
    const bool loaded = loadPicture(found);
    if (loaded)
        invalidate();
    found->release();
    return loaded ? 2 : 0;
}

bool UCustomImage::attached(UView* newParent)
{
    const bool result = UImage::attached(newParent);
    if (settingsKey.isEmpty()) {
        // Per skin and per template, so each place keeps its own picture.
        std::string key = kClassName;
        FString skinName;
        if (IViewTemplateBuilder* builder = IViewTemplateBuilder::getCurrent())
            if (builder->getHeaderInfo("Skin-Name", skinName) && !skinName.isEmpty())
                key += std::string("\\") + skinName.text();
        for (UView* v = getParent(); v; v = v->getParent())
            if (v->isA(UBaseView::kClassName)) {
                const FString& name = static_cast<UBaseView*>(v)->getTemplateName();
                if (!name.isEmpty())
                    key += std::string("\\") + name.text();
                break;
            }
        settingsKey = FString(key.c_str());
    }
    if (FDefaultPool* pool = getDefaultPool()) {
        CmObject* stored = pool->getObject(settingsKey.text(), kPathKey, "FNPath", 0);
        if (stored)
            loadPicture(static_cast<FNPath*>(stored));
    }
    return result;
}

bool UCustomImage::removed(UView* oldParent)
{
    if (path && !settingsKey.isEmpty())
        if (FDefaultPool* pool = getDefaultPool())
            if (CmObject* copy = path->clone())
                pool->setObject(settingsKey.text(), kPathKey, copy, 0);
    return UImage::removed(oldParent);
}

void UCustomImage::handleDefault()
{
    if (settingsKey.isEmpty())
        return;
    if (FDefaultPool* pool = getDefaultPool())
        if (FDefaults* group = pool->getDefaults(settingsKey.text(), 0, false))
            group->removeValue(kPathKey);
    if (path) {
        path->release();
        path = nullptr;
    }
    if (picture->getSource() != currentBitmap) {
        picture->setSource(currentBitmap);
        invalidate();
        if (UWindow* window = getWindow())
            window->redraw(true);
    }
}
