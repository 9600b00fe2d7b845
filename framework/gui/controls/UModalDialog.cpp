#include "framework/gui/controls/UModalDialog.h"

#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UAlignView.h"
#include "framework/gui/controls/UOnlineHelp.h"
#include "framework/gui/controls/URowColumn.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UScheme.h"
#include "platform/gui/DragDrop.h"
#include "platform/gui/Menu.h"

#include <algorithm>
#include <utility>
#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t kModalDialogFrame = 0x00400000;
constexpr uint8_t kModalReturnKey = 4, kModalEnterKey = 19, kModalEscapeKey = 6;

uint32_t modalNativeStyle(int32_t style)
{
    uint32_t ns = platform::WS_POPUP | platform::WS_CLIPCHILDREN;
    if (!(style & UWindow::kNoFrame))
        ns |= kModalDialogFrame;
    if (style & (0x20 | 0x10))
        ns |= platform::WS_CAPTION | platform::WS_SYSMENU;
    if (style & UWindow::kTitle)
        ns |= platform::WS_CAPTION;
    if (style & UWindow::kSizable)
        ns |= platform::WS_THICKFRAME;
    if (style & UWindow::kMaximize)
        ns |= platform::WS_MAXIMIZEBOX;
    if (style & UWindow::kMinimize)
        ns |= platform::WS_MINIMIZEBOX;
    return ns;
}

int32_t modalStyleWord(int32_t style)
{
    if (style == UModalDialog::kTitleOnly)
        return 0x40040;
    style |= UModalDialog::kAddedStyle;
    if (style & UWindow::kNoFrame)
        style &= ~0xf0;
    return style;
}

void collectDialogControls(UView* view, std::vector<UControl*>& out)
{
    for (UView* v : view->getSubViews()) {
        if (v->isTypeOf("UControl"))
            out.push_back(static_cast<UControl*>(v));
        collectDialogControls(v, out);
    }
}

// Presses a control as a click would: its target hears the value at its maximum.
void pressDialogControl(UControl* control)
{
    if (UValue* value = control->getValue())
        value->getIValue2()->setValue(value->getMax());
}

} // namespace

// ---- UModalState ----

int32_t UModalState::getOpenCount() { return UController::getModalStateCount(); }

void UModalState::begin(UView* view)
{
    if (heldWindow)
        return;
    UController* c = UController::getInstance();
    UWindow* window = view ? view->getWindow() : nullptr;
    if (!window && c)
        window = c->getActiveWindow();
    // Nothing active (a dialog before this one has just closed): the
    // document in front, a hosted editor's root among them, is what the
    // user works in.
    if (!window && c && c->getDesktop())
        window = c->getDesktop()->getFrontDocWindow();
    if (!window)
        return;
    window->addReference();
    heldWindow = window;
    UController::countModalState(1);
    if (c && c->getDesktop())
        c->getDesktop()->showPanels(false);
    platform::WindowHandle h = window->getHandle();
    while (h && (platform::getStyle(h) & platform::WS_CHILD))
        h = platform::getParent(h);
    if (h) {
        platform::enableWindow(h, false);
        disabledOwner = h;
    }
}

void UModalState::end()
{
    if (disabledOwner)
        endAndRelease();
}

// The count went up with the held window, owner or not; both go back together.
void UModalState::endAndRelease()
{
    UWindow* w = std::exchange(heldWindow, nullptr);
    if (!w)
        return;
    if (UController* c = UController::getInstance(); c && c->getDesktop())
        c->getDesktop()->showPanels(true);
    UController::countModalState(-1);
    if (disabledOwner && platform::isWindow(disabledOwner))
        platform::enableWindow(disabledOwner, true);
    disabledOwner = nullptr;
    w->removeReference();
}

// ---- UModalDialog ----

UModalDialog::UModalDialog(const URect& r, int32_t s, const char* title)
    : UWindow(r, modalStyleWord(s), FString(title ? title : ""))
{
    createNativeWindow();
    readNativeSize();
    savedScheme = UScheme::getCurrent();
    UScheme::setCurrent(UScheme::getDialog());
    moveOnScreen();
}

UModalDialog::UModalDialog(const UModalDialog& other)
    : UWindow(other), focusControl(other.focusControl), savedScheme(other.savedScheme)
{
    if (focusControl)
        focusControl->addReference();
}

UModalDialog::~UModalDialog()
{
    if (flags & kVisible) {
        for (UView* v : std::vector<UView*>(subViews))
            if (v->isVisible())
                v->removed(this);
        flags &= ~kVisible;
    }
    if (focusControl)
        std::exchange(focusControl, nullptr)->removeReference();
    // The native window, its tool tips and posted messages go in the window's destructor.
    UScheme::setCurrent(savedScheme);
    // A window held without a disabled owner goes with the dialog too.
    modalState.endAndRelease();
}

void UModalDialog::update(CmObject* sender, int32_t code)
{
    if (controller)
        if (CmObject* object = controller->getObject())
            object->update(sender, code);
}

// Before a dialog scheme is made the current one serves.
UScheme* UModalDialog::getScheme() { return UScheme::getDialogOrCurrent(); }

bool UModalDialog::onKeyDown(const UKeyCode& key)
{
    if (focusControl && (key.code == kModalReturnKey || key.code == kModalEnterKey)) {
        pressDialogControl(focusControl);
        return true;
    }
    if (key.code == kModalEscapeKey) {
        close();
        return true;
    }
    std::vector<UControl*> controls;
    collectDialogControls(this, controls);
    for (UControl* control : controls) {
        UKeyCode shortcut;
        if (!control->getShortcut(shortcut) || !shortcut.equals(key))
            continue;
        control->addReference(); // its target may close the dialog
        pressDialogControl(control);
        if (UValue* value = control->getValue())
            value->setValue(value->getMin());
        control->removeReference();
        return true;
    }
    return UWindow::onKeyDown(key);
}

bool UModalDialog::closeWindow()
{
    modalState.end();
    if (windowFlags & kShownOnce)
        saveWindowState();
    if (UController* c = UController::getInstance())
        c->stopModal(this);
    return true;
}

platform::LResult UModalDialog::modalProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                          platform::LParam lParam)
{
    using namespace platform;
    switch (message) {
    case WM_DESTROY:
        revokeDragDrop(hwnd);
        return 0;
    case WM_CLOSE:
        if (auto* dialog = static_cast<UModalDialog*>(fromHandle(hwnd))) {
            dialog->addReference();
            dialog->close();
            dialog->removeReference();
        }
        return 0;
    default:
        break;
    }
    LResult result = viewWindowProc(hwnd, message, wParam, lParam);
    if (result == -1)
        result = defWindowProc(hwnd, message, wParam, lParam);
    return result;
}

bool UModalDialog::createNativeWindow()
{
    if (handle)
        return true;
    if (!platform::isClassRegistered(kNativeClass))
        platform::registerClass({kNativeClass, &UModalDialog::modalProc, 0, 0xFFFFFFFF});
    const uint32_t ns = modalNativeStyle(style);
    const platform::IRect outer = platform::adjustWindowRect({size.left, size.top, size.right, size.bottom}, ns, false);
    UController* c = UController::getInstance();
    if (c && c->getMode() == UController::kHostedMode)
        modalState.begin(nullptr);
    platform::WindowHandle owner = modalState.disabledOwner;
    if (!owner && c)
        owner = c->getFrameWindowHandle();
    handle = platform::createWindow(kNativeClass, name.text(), ns, 0, outer, owner, this);
    if (!handle) {
        std::fprintf(stderr, "The dialog window could not be made.\n");
        return false;
    }
    platform::setUserData(handle, this);
    platform::setModalHint(handle, true);
    registerDropTarget();
    toolTipControl = platform::createToolTip(handle);
    platform::activateToolTip(toolTipControl, toolTipsActive);
    readNativeSize();
    return true;
}

void UModalDialog::moveOnScreen()
{
    if (!handle)
        return;
    const platform::IRect now = platform::getWindowRect(handle);
    platform::IRect r = now;
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    // One that nobody placed opens centred on its owner where the user sees
    // it (a hosted editor counts from the host's window, which X places), on
    // the owner's screen.
    const platform::WindowHandle owner = platform::getOwner(handle);
    // A dialog sized after it was centred (its views placed in it) is centred again.
    const bool unplaced = (r.left == 0 && r.top == 0) || (centred && r.left == centredAt.x && r.top == centredAt.y);
    bool centring = false;
    if (unplaced && owner && platform::isWindow(owner)) {
        centring = true;
        const platform::WindowHandle top = platform::getTopLevel(owner);
        const platform::IPoint origin = platform::clientToScreen(top, {0, 0});
        const platform::IRect client = platform::getClientRect(top);
        r.left = origin.x + (client.right - w) / 2;
        r.top = origin.y + (client.bottom - h) / 2;
        r.right = r.left + w;
        r.bottom = r.top + h;
    }
    r = platform::slideOntoWorkArea(r);
    centred = centring;
    centredAt = {r.left, r.top};
    if (r.left == now.left && r.top == now.top)
        return;
    platform::moveWindow(handle, r);
    readNativeSize();
}

bool UModalDialog::runModal()
{
    if (!(windowFlags & kStateApplied))
        moveOnScreen();
    UController* c = UController::getInstance();
    if (!c)
        return false;
    addReference(); // a dialog released by what runs in its loop still ends it here
    const bool answer = c->runModal(this);
    removeReference();
    return answer;
}

void UModalDialog::sizeAroundViews(int32_t horizontal, int32_t vertical)
{
    const uint32_t before = flags & kNoAutoLayout;
    flags |= kNoAutoLayout;
    autoSize(horizontal, vertical);
    flags = (flags & ~kNoAutoLayout) | before;
}

void UModalDialog::setClientSizeKeepingViews(const UPoint& clientSize)
{
    const uint32_t before = flags & kNoAutoLayout;
    flags |= kNoAutoLayout;
    setWindowSize(clientSize);
    flags = (flags & ~kNoAutoLayout) | before;
}

void UModalDialog::setFocusControl(UControl* control)
{
    if (control == focusControl)
        return;
    if (control) {
        control->addReference();
        control->setDefaultButton(true);
    }
    if (UControl* old = std::exchange(focusControl, control)) {
        old->setDefaultButton(false);
        old->removeReference();
    }
}

UControl* UModalDialog::findControlByTag(UView* view, int32_t tag)
{
    if (!view)
        return nullptr;
    for (UView* v : view->getSubViews()) {
        if (v->isTypeOf("UControl") && static_cast<UControl*>(v)->getTag() == tag)
            return static_cast<UControl*>(v);
        if (UControl* found = findControlByTag(v, tag))
            return found;
    }
    return nullptr;
}

void UModalDialog::addButtons(int32_t okTag, int32_t cancelTag, UPoint* position)
{
    if (controller && controller->checkCondition("hasOwnButtons"))
        return;
    UScheme* scheme = UScheme::getDialogOrCurrent();
    if (!scheme)
        return;
    const int32_t m = UScheme::getDialogMetric("margin"), h = UScheme::getDialogMetric("buttonheight");
    const int32_t W = getWidth(), H = getHeight(); // the client area the views live in
    URect bar(2 * m, H - 2 * m - h, W - 2 * m, H);
    if (style & kSizeGrip)
        bar.right -= UScheme::getDialogMetric("scrollbarwidth");
    const bool skinned = style & (kNoFrame | kClientMovable | kNoErase);
    if (skinned)
        bar.offset(0, 2);
    else
        bar.offset(m, m);
    const int32_t spacing = skinned ? -2 : m;

    auto makeButton = [&](const char* parameter, const char* title, int32_t tag) {
        UValue* value = controller ? controller->getParameter(parameter) : nullptr;
        UControl* button = scheme->createControl(0, URect(), 0, value, translateText(title));
        if (!button)
            return button;
        button->autoSize(1, 0);
        if (!value)
            button->setTarget(this, tag);
        return button;
    };
    UControl* ok = makeButton("ok", "OK", okTag);
    if (!ok)
        return;
    setFocusControl(ok);
    UControl* cancel = cancelTag == -2 ? nullptr : makeButton("cancel", "Cancel", cancelTag);

    // The row lays the buttons side by side and sizes itself around them.
    auto* row = new URowColumn(URect(), URowColumnLayout::kHorizontal);
    row->setInsets(0, 0, spacing, spacing);
    for (UControl* button : {ok, cancel})
        if (button)
            row->addView(button);

    auto* align = new UAlignView(bar, UAlignView::kRight);
    align->setAttachment(kAttachLeft | kAttachRight | kAttachBottom);
    align->addView(row);
    addView(align);
    const int32_t rowWidth = row->getSize().getWidth();
    if (align->getSize().getWidth() < rowWidth + 4 * m) {
        URect grown = size;
        grown.right += rowWidth + 4 * m - align->getSize().getWidth();
        setSize(grown, true);
    }
    if (position) {
        const URect& first = ok->getSize();
        *position = UPoint(first.left + row->getSize().left + align->getSize().left,
                           first.top + row->getSize().top + align->getSize().top);
    }
}

void UModalDialog::addHelpButton(const char* topic)
{
    if (!UOnlineHelp::getInstance())
        return;
    UScheme* scheme = UScheme::getDialogOrCurrent();
    if (!scheme)
        return;
    const int32_t m = UScheme::getDialogMetric("margin"), h = UScheme::getDialogMetric("buttonheight"), w = UScheme::getDialogMetric("buttonwidth");
    const int32_t H = getHeight();
    UControl* help = scheme->createControl(1, URect(m, H - m - h, m + w, H - m), 0, nullptr, topic);
    if (!help)
        return;
    help->setAttachment(kAttachBottom);
    addView(help);
}
