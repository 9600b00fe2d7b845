#include "framework/gui/controls/UGridOptionMenu.h"

#include "framework/gui/controls/UItemGridView.h"
#include "framework/gui/controls/UPopupWindow.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "platform/gui/Window.h"

namespace gridoptionmenu_detail {

constexpr uint32_t kSettleMs = 100;
constexpr int32_t kWhite = 1;

int32_t cellAt(const UGridLayout& layout, const UPoint& p)
{
    for (int32_t i = 0; i < layout.getCount(); ++i)
        if (layout.getItemRect(i).contains(p))
            return i;
    return -1;
}

// Shows the grid in a popup at the screen point and follows the mouse over
// its cells until the buttons change; answers the cell under the mouse then,
// or -1.
int32_t trackGrid(UItemGridView* grid, const UPoint& where)
{
    UController* controller = UController::getInstance();
    if (!controller)
        return -1;
    URect r = grid->getSize();
    r.offset(where.x, where.y);
    if (UDesktop* desktop = UDesktop::getInstance())
        r.moveInside(desktop->getScreenRect());
    auto* window = new UPopupWindow(r, 0, nullptr);
    if (!window->hasNativeWindow()) {
        window->release();
        return -1;
    }
    window->addRef(); // kept until we are done, whatever the messages do to it
    window->setBackgroundColor(UBrush(kWhite));
    grid->addRef(); // the window's, given back when it goes
    window->addView(grid);
    window->show();

    int32_t highlighted = -1;
    platform::sleepMilliseconds(kSettleMs);
    const int32_t buttons = controller->getMouseButtonsNow();
    // Buttons that changed while we looked leave nothing to follow.
    if (buttons == controller->getMouseButtons()) {
        const UGridLayout& layout = grid->getLayout();
        do {
            if (!controller->yield() || controller->isQuitting() || !window->getHandle())
                break;
            UPoint p;
            controller->getMousePosition(p);
            grid->screenToLocal(p);
            const int32_t over = cellAt(layout, p);
            if (over != highlighted) {
                if (highlighted >= 0)
                    grid->drawItem(highlighted, false);
                if (over >= 0)
                    grid->drawItem(over, true);
                highlighted = over;
            }
        } while (controller->getMouseButtons() == buttons);
    }

    if (window->getHandle()) {
        window->hide();
        if (!window->close())
            window->destroy(); // nothing keeps a finished popup open
    }
    window->release(); // and with the window goes its reference to the grid
    controller->flushMessages();
    return highlighted;
}

} // namespace gridoptionmenu_detail

UGridOptionMenu::UGridOptionMenu(const URect& r, const FString& name, UItemGridView* grid, UValue* v)
    : UOptionMenu(r, kSizeDisplay, v, name, 0), grid(grid)
{
    if (value && grid) {
        value->setMin(0);
        value->setMax(grid->getLayout().getCount() - 1);
    }
}

UGridOptionMenu::~UGridOptionMenu()
{
    if (grid)
        grid->release();
}

bool UGridOptionMenu::drawFrame(const URect&) { return UOptionMenu::drawFrame(URect(0, 0, getWidth(), getHeight())); }

bool UGridOptionMenu::drawRect(const URect& r) { return UView::drawRect(r); }

bool UGridOptionMenu::onMouseDown(const UPoint&)
{
    if (!grid)
        return true;
    // The control and its value outlive whatever the messages of the loop do.
    addRef();
    UValue* v = value;
    if (v)
        v->addRef();
    UPoint where(0, kGridOffset);
    getScreenPosition(where);
    const int32_t chosen = gridoptionmenu_detail::trackGrid(grid, where);
    if (chosen >= 0 && v)
        v->getIValue2()->setValue(chosen);
    if (v)
        v->release();
    release();
    return true;
}
