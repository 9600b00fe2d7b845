/*
 * Loads an icon from the system set, from a file or module, or from a given icon, and makes a
 * bitmap of it. The constructors pass the icon to adopt only when loading succeeded; otherwise
 * icon stays null and draw falls back to the plain bitmap. adopt settles the size before it calls
 * render, which fills and draws by that size. The disabled modes work from the bitmap, while other
 * modes draw the kept icon directly.
 */
#include "framework/gui/draw/UIconBitmap.h"

#include "framework/foundation/FNPath.h"
#include "framework/gui/draw/UOffscreen.h"
#include "platform/Module.h"

namespace {

bool loadSystem(int32_t index, int32_t wanted, platform::Icon& out)
{
    if (index < UIconBitmap::kQuestionIcon || index > UIconBitmap::kInformationIcon)
        return false;
    // The indices follow the consecutive system ids, so 1 asks for IDI_QUESTION + 1, the warning
    // icon.
    return platform::loadSystemIcon(platform::IDI_QUESTION + index, wanted, out);
}

bool loadFromFile(const FNPath* file, int32_t index, int32_t wanted, platform::Icon& out)
{
    std::string path;
    if (file) {
        char text[kMaxPathText];
        file->getPathText(text);
        path = text;
    } else {
        path = platform::ownModulePath();
    }
    return !path.empty() && platform::extractIcon(path, index, wanted, out);
}

} // namespace

UIconBitmap::UIconBitmap(const UPoint& s, int32_t systemIcon) : UBitmap(s)
{
    platform::Icon loaded;
    if (loadSystem(systemIcon, s.x, loaded))
        adopt(std::move(loaded), false);
}

UIconBitmap::UIconBitmap(int32_t systemIcon)
{
    platform::Icon loaded;
    if (loadSystem(systemIcon, 0, loaded))
        adopt(std::move(loaded), true);
}

UIconBitmap::UIconBitmap(const UPoint& s, const FNPath* file, int32_t index) : UBitmap(s)
{
    platform::Icon loaded;
    if (loadFromFile(file, index, 32, loaded))
        adopt(std::move(loaded), false);
}

UIconBitmap::UIconBitmap(const FNPath* file, int32_t index)
{
    platform::Icon loaded;
    if (loadFromFile(file, index, 32, loaded))
        adopt(std::move(loaded), true);
}

UIconBitmap::UIconBitmap(const platform::Icon* given)
{
    // adopt moves from its argument, so it is given a copy and the caller's icon stays whole.
    if (given)
        adopt(platform::Icon(*given), true);
}

// The icon is duplicated because each bitmap deletes its own.
UIconBitmap::UIconBitmap(const UIconBitmap& other)
    : UBitmap(other), icon(other.icon ? new platform::Icon(*other.icon) : nullptr)
{
}

UIconBitmap::~UIconBitmap() { delete icon; }

void UIconBitmap::adopt(platform::Icon&& loaded, bool takeSize)
{
    icon = new platform::Icon(std::move(loaded));
    if (takeSize)
        size = UPoint(icon->width(), icon->height());
    render();
}

void UIconBitmap::render()
{
    if (!icon || icon->empty() || !createNative())
        return;
    UColor key = UColor::standard(kIconKeyColor);
    setTransparentColor(key);
    UOffscreen offscreen(this);
    // The fill must precede the icon: pixels the icon leaves untouched keep the key colour and
    // count as transparent.
    offscreen.setBrush(UBrush(key));
    offscreen.fillRect(URect(0, 0, size.x, size.y));
    if (platform::DeviceContext* dc = offscreen.getDC())
        platform::drawIcon(*dc, 0, 0, *icon, size.x, size.y);
    changed(kChanged);
}

bool UIconBitmap::draw(UPhysicalDrawDevice& device, const URect& source, const URect& destination, int16_t mode)
{
    if (mode == kModeDisabled || mode == kModeDisabledDefaultKey)
        return drawDisabled(device, source, destination, mode == kModeDisabledDefaultKey);
    if (!icon || icon->empty())
        return UBitmap::draw(device, source, destination, mode);
    URect whole(0, 0, size.x, size.y);
    // Places the whole icon so that the source corner lands on the destination corner: source.left
    // 8 and destination.left 100 put the icon at 92, and the clip hides its first 8 columns.
    whole.offset(destination.left - source.left, destination.top - source.top);
    URect saved;
    device.getClipRect(saved);
    URect clip = saved;
    // Without an overlap nothing is drawn and the clip stays as it was, yet the call still reports
    // true.
    if (clip.intersect(destination)) {
        device.setClipRect(clip);
        device.applyClip();
        if (platform::DeviceContext* dc = device.getDC())
            platform::drawIcon(*dc, whole.left, whole.top, *icon, size.x, size.y);
        device.setClipRect(saved);
    }
    return true;
}
