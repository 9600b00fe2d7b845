/*
 * Shows a message with up to three buttons in a modal dialog and returns the number of the one
 * pressed. install puts showAlertInGui behind the framework's alert hook; it chooses between the
 * headless answer, the hand-over to the GUI thread and a dialog run in place, either a plain
 * UAlert or one dressed by UAlertController. The UAlert constructor measures the text and lays out
 * the parts, insertContent or applyTemplate may rearrange them, and then runAlert blocks. Answers
 * travel through pointers: a button's tag reaches update, which writes it to the caller's variable
 * before closing the window.
 */
#include "framework/gui/controls/UAlert.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "framework/core/FInitializer.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/foundation/FLanguage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/foundation/FUrlHttpHandler.h"
#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/controls/UAlignView.h"
#include "framework/gui/controls/UCheckBox.h"
#include "framework/gui/controls/UCommonDialog.h"
#include "framework/gui/controls/UFrame.h"
#include "framework/gui/controls/UImage.h"
#include "framework/gui/controls/UMainThreadReceiver.h"
#include "framework/gui/controls/URowColumn.h"
#include "framework/gui/controls/UStandardDialog.h"
#include "framework/gui/controls/UTextView.h"
#include "framework/gui/window/UApplication.h"
#include "platform/gui/Window.h"
#include "framework/gui/draw/UIconBitmap.h"
#include "framework/gui/draw/UTextLayout.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UScheme.h"
#include "framework/persistence/FAlertHook.h"
#include "platform/gui/CommonDialogs.h"

namespace {

// Atomic because the setting may be written on one thread while runAlert reads it on the GUI
// thread.
std::atomic<bool> alertsTopmost{false};

constexpr int32_t kAlertAddedStyle = 0x20f2;

bool isButtonView(UView* v)
{
    return v->isTypeOf("UTextSwitch") || v->isTypeOf("UTextButton") || v->isTypeOf("UBmpTextButton");
}

// Buttons come out in the order of the views, which the constructor makes 1 to 3. With deep false
// only direct children count; a button itself is not searched for further ones.
void collectButtons(UView* view, std::vector<UView*>& out, bool deep)
{
    for (UView* v : view->getSubViews()) {
        if (isButtonView(v))
            out.push_back(v);
        else if (deep)
            collectButtons(v, out, deep);
    }
}

// For values from zero up: 53 in steps of 8 gives 60 / 8 = 7, times 8 = 56, while 56 stays 56. A
// step of zero or less returns the value and avoids the division.
int32_t roundUp(int32_t value, int32_t step) { return step > 0 ? (value + step - 1) / step * step : value; }

bool doubleByteLanguage() { return isDoubleByteLanguage(getUILanguageIndex()); }

// The widest run of the text between spaces and line ends.
int32_t widestWord(const char* text, const UFont& font)
{
    const std::string s = text ? text : "";
    int32_t widest = 0;
    for (size_t start = 0; start < s.size();) {
        // npos is the largest size_t, so the smaller of the two results is the nearer break, and
        // npos comes out only when neither is left.
        const size_t end = std::min(s.find(' ', start), s.find('\n', start));
        const std::string word = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
        UPoint size;
        if (!word.empty() && UTextLayout::measureTextSize(word.c_str(), font, size))
            widest = std::max(widest, size.x);
        if (end == std::string::npos)
            break;
        // Two breaks in a row give an empty word, skipped above; a break at the very end puts
        // start at the size and ends the loop.
        start = end + 1;
    }
    return widest;
}

// The widest line and the wrapped height of the message in the font, whole.
UPoint measureMessage(const char* text, const UFont& font, int32_t margin, int32_t buttonsWidth, int32_t& width)
{
    UPoint unbroken;
    UTextLayout::measureTextSize(text, font, unbroken);
    // With a margin of 8, a line of 300 gives 324 and stays; 500 gives 524 and becomes 450, so it
    // wraps; 1000 gives 1024 and becomes 450 too, unless its widest word is, say, 600 wide, which
    // makes it 624.
    width = unbroken.x + 3 * margin;
    if (width >= 451 && width <= 599)
        width = UAlert::kMaxTextWidth;
    // A longer message wraps at that width too: one line of a thousand pixels
    // runs off a small screen. Only a word wider than that (a long path)
    // widens the box, so that no word is cut.
    if (width > 599)
        width = std::min(width, std::max(int32_t(UAlert::kMaxTextWidth), widestWord(text, font) + 3 * margin));
    // Such text may run without spaces, so widestWord can take a whole sentence for one word; this
    // cap holds regardless.
    if (doubleByteLanguage())
        width = std::min(width, int32_t(UAlert::kMaxTextWidth));
    // The buttons come last, so their width wins over the caps above.
    width = std::max(width, buttonsWidth);
    return UPoint(width, UTextLayout::measureTextHeight(text, width - 10, font));
}

// ---- the service other modules find by class id ----

class AlertService : public IAlertService
{
public:
    tresult queryInterface(const FUID& iid, void** object) override
    {
        if (!object)
            return kNoInterface;
        if (iid == kFUnknownIID || iid == IAlertService::kIID) {
            addRef();
            *object = static_cast<IAlertService*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // The one instance is a function-local static, so counting has no effect: a release never
    // deletes it.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    int32_t showAlert(const char* message, const char* button1, const char* button2, const char* button3) override
    {
        return ::showAlert(message, button1, button2, button3, nullptr);
    }
    int32_t showQuestionAlert(const char* message, const char* button1, const char* button2, const char* button3,
                              bool* dontAskFlag) override
    {
        return ::showQuestionAlert(message, button1, button2, button3, dontAskFlag);
    }
};

AlertService& alertService()
{
    // Built on the first call, so its users do not depend on the order in which the statics of
    // different files are initialised.
    static AlertService service;
    return service;
}

FUnknown* createAlertService() { return &alertService(); }

void registerAlertService() { registerHostClass(IAlertService::kIID, &createAlertService); }

// The variable is there for its initialiser, which calls registerInitFunction during static
// initialisation; the FInitializer and FTerminator objects below likewise work through their
// constructors. Removing one as unused would lose that registration.
[[maybe_unused]] const char* const alertServiceInit = registerInitFunction("UAlert", &registerAlertService);

// The HTTP client asks from the thread that delivers its messages; with no
// GUI to show the dialog the challenge counts as cancelled.
bool askLoginForHttp(const char* title, FString& user, FString& password)
{
    // Unlike an alert, a login asked for on another thread is not handed over: the answer is
    // false, with user and password untouched.
    UController* c = UController::getInstance();
    if (!c || !c->isGuiThread() || !platform::commonDialogsInteractive())
        return false;
    return showLoginDialog(title, nullptr, nullptr, nullptr, user, password);
}

bool installAlertsAtStart()
{
    UAlert::install();
    return true;
}

bool uninstallAlertsAtEnd()
{
    UAlert::uninstall();
    return true;
}

[[maybe_unused]] FInitializer alertInitializer(&installAlertsAtStart, "UAlert");
[[maybe_unused]] FTerminator alertTerminator(&uninstallAlertsAtEnd, "UAlert");

} // namespace

// ---- UAlert ----

// A plug-in's question belongs to its editor, wherever the host placed it
// on the screen: it opens centred there (and on that screen), the host's
// window its owner, rather than in the middle of the first screen.
void UAlert::centreOverHostedEditor(UController& c)
{
    // Without a window handle there is nothing to give an owner or to move; in other modes the
    // position from the constructor stands.
    if (c.getMode() != UController::kHostedMode || !getHandle())
        return;
    UWindow* editor = c.getActiveWindow();
    if (!editor && c.getDesktop())
        editor = c.getDesktop()->getFrontDocWindow();
    platform::WindowHandle over = editor ? editor->getHandle() : nullptr;
    // An editor may be a child window inside the host's, while an owner has to be a top-level
    // window, so the climb goes on until the child bit is gone.
    while (over && (platform::getStyle(over) & platform::WS_CHILD))
        over = platform::getParent(over);
    // Leaving here keeps the place already set on the screen: the alert cannot own itself, and a
    // hidden window gives no useful centre.
    if (!over || over == getHandle() || !platform::isVisible(over))
        return;
    platform::setOwner(getHandle(), over);
    centreOver(over);
}

UAlert::UAlert(int32_t* resultVariable, const char* text, const char* button1, const char* button2,
               const char* button3, bool* flag, int32_t style)
    : UModalDialog(URect(150, 150, 450, 300), style | kAlertAddedStyle, nullptr), result(resultVariable),
      message(text), dontAskFlag(flag)
{
    // Before an application object names the program, the window manager
    // shows the program's own name rather than the placeholder.
    setName(UApplication::getInstance() ? UController::getApplicationName()
                                        : FString(platform::getApplicationName().c_str()));
    buttonTitle[0] = button1 ? button1 : translateText("OK");
    buttonTitle[1] = button2;
    buttonTitle[2] = button3;
    UScheme* scheme = UScheme::getDialogOrCurrent();
    const int32_t m = UScheme::getDialogMetric("margin");
    const int32_t buttonHeight = UScheme::getDialogMetric("buttonheight");

    // The icon: the warning, unless the caller's variable asked for the question.
    const bool question = result && *result != 0;
    // The value on entry has to be read before it is zeroed below; that zero is also the answer
    // when the alert closes without a button.
    auto* icon = new UIconBitmap(question ? UIconBitmap::kQuestionIcon : UIconBitmap::kWarningIcon);
    const int32_t iw = icon->getWidth(), ih = icon->getHeight();
    // The icon is centred in a cell of 48 by 48: at margin 8 an icon 32 wide starts at 8 + 8 = 16.
    const int32_t ix = m + (48 - iw) / 2, iy = m + (48 - ih) / 2;
    addView(new UImage(URect(ix, iy, ix + iw, iy + ih), icon));
    // The image view holds a reference of its own, so the one from new is given back.
    icon->release();
    if (result)
        *result = 0;

    // The text area: as wide as the widest line (450 for the middle widths),
    // at least as wide as the buttons, as high as the wrapped text.
    for (int32_t i = 0; i < 3; ++i)
        buttonWidth[i] = measureButtonWidth(buttonTitle[i]);
    // Kept in a member beside the raw message: applyTemplate measures this text again, while
    // insertContent tests the raw one for being empty.
    shownMessage = lineBrokenMessage(message);
    const UFont font = scheme ? scheme->getFont(UScheme::findFontIndex("message")) : UFont();
    int32_t w = 0;
    const UPoint measured =
        measureMessage(shownMessage.text(), font, m, buttonWidth[0] + buttonWidth[1] + buttonWidth[2], w);
    // For m 8, w 200 and a text height of 30 this gives left 64, top 8, right 264 and bottom 8 +
    // max(48, 54) = 62. The next two lines move bottom to 78 and right to 272, a frame of 208 by
    // 70.
    textRect = URect(2 * m + 48, m, 2 * m + 48 + w, m + std::max(48, 3 * m + measured.y));
    textRect.bottom += 2 * m;
    textRect.right += m;

    const int32_t checkBoxHeight = UScheme::getDialogMetric("checkboxheight");
    // With the same numbers cw is 208 + 24 + 48 = 280, which leaves one margin to the right of the
    // frame. The height takes in the check box only when there is a flag.
    const int32_t cw = textRect.getWidth() + 3 * m + 48;
    const int32_t ch = textRect.getHeight() + 3 * m + buttonHeight + (dontAskFlag ? m / 2 + checkBoxHeight : 0);
    setClientSizeKeepingViews(UPoint(cw, ch));
    if (UController* c = UController::getInstance(); c && c->getDesktop()) {
        // The size is settled by now, so it can be centred; for a plug-in centreOverHostedEditor
        // then overrides this place.
        const URect centred = c->getDesktop()->fitToScreen(getSize());
        setFrame(UPoint(centred.left, centred.top));
        centreOverHostedEditor(*c);
    }

    auto* frame = new UFrame(textRect, UFrame::kGroupFrame, FString(""));
    frame->setAttachment(kAttachLeft | kAttachRight);
    // The view wraps at the width the height was measured for, w - 10: reaching
    // the frame's right edge, its last letters were cut by the frame.
    auto* textView = new UTextView(URect(m, m, m + w - 10, textRect.getHeight() - m), shownMessage.text(), 1);
    textView->setFont(font);
    textView->setAttachment(kAttachMask);
    frame->addView(textView);
    addView(frame);

    if (dontAskFlag) {
        const int32_t top = textRect.bottom + m / 2;
        auto* box = new UCheckBox(URect(textRect.left, top, cw - m, top + checkBoxHeight), nullptr,
                                  translateText("Do not show this message again"));
        // Tag 4 lies just past the button numbers 1 to 3, which is how update tells the box from
        // an answer.
        box->setTarget(this, kCheckBoxTag);
        box->setAttachment(kAttachBottom);
        addView(box);
    }

    // The buttons in one row at the foot, 1 to 3 from left to right, the last m from the right edge.
    UControl* first = nullptr;
    int32_t right = cw - m;
    std::vector<UControl*> buttons;
    int32_t count = 0;
    for (int32_t i = 0; i < 3; ++i)
        if (buttonTitle[i])
            count = i + 1;
    // Placed from the right edge leftwards, so a missing title leaves no gap: with m 8, cw 280 and
    // two buttons 80 wide, button 2 stands at 192 to 272 and button 1 at 104 to 184.
    for (int32_t i = count - 1; i >= 0; --i) {
        if (!buttonTitle[i])
            continue;
        const URect r(right - buttonWidth[i], ch - m - buttonHeight, right, ch - m);
        UControl* button = scheme ? scheme->createControl(0, r, 1, nullptr, buttonTitle[i]) : nullptr;
        right -= buttonWidth[i] + m;
        if (!button)
            continue;
        button->setSize(r, false);
        button->setTarget(this, i + 1);
        button->setAttachment(kAttachRight | kAttachBottom);
        // Inserting at the front undoes the backward loop, so the views are added as 1, 2, 3, the
        // order in which collectButtons later finds them.
        buttons.insert(buttons.begin(), button);
        if (i == 0)
            first = button;
    }
    for (UControl* button : buttons)
        addView(button);
    if (first) {
        setFocusControl(first);
        if (UController* c = UController::getInstance())
            c->setFocusView(first);
        setFocusView(first);
    }
    setAttachment(kAttachMask);
}

FString UAlert::lineBrokenMessage(const char* text)
{
    std::string s = text ? text : "";
    // The search resumes one past the newline just written. The four characters a, backslash, n, b
    // become three, and real newlines pass through in any language.
    if (doubleByteLanguage())
        for (size_t at = s.find("\\n"); at != std::string::npos; at = s.find("\\n", at + 1))
            s.replace(at, 2, "\n");
    return FString(s.c_str());
}

int32_t UAlert::measureButtonWidth(const char* title)
{
    if (!title)
        return 0;
    UScheme* scheme = UScheme::getDialogOrCurrent();
    const int32_t m = UScheme::getDialogMetric("margin");
    UPoint size;
    if (scheme)
        UTextLayout::measureTextSize(title, scheme->getFont(UScheme::findFontIndex("label")), size);
    if (m == 0)
        return size.x + 20;
    // With margin 8 and a minimum of 80, a title 45 wide gives 65, rounded up to 72, then 80; one
    // 75 wide gives 95, then 96. A margin of zero takes the branch above, without rounding or
    // minimum.
    return std::max(roundUp(size.x + 20, m), UScheme::getDialogMetric("buttonwidth"));
}

void UAlert::update(CmObject* sender, int32_t)
{
    auto* value = cmCast<UValue>(sender);
    if (!value)
        return;
    const int32_t tag = value->getTag();
    if (tag == kCheckBoxTag) {
        // Ticking the box writes the flag at once and leaves the alert open, so the flag counts
        // even if the alert is then closed without a button.
        if (dontAskFlag)
            *dontAskFlag = value->getValue() != 0;
        return;
    }
    // A notification with the value zero is no press: nothing is written and the alert stays open.
    if (value->getValue() == 0)
        return;
    // Stored before the window closes, because the caller reads the answer once the modal run has
    // returned.
    if (result)
        *result = tag;
    closeWindow();
}

void UAlert::runAlert()
{
    UController* c = UController::getInstance();
    const bool waiting = c && c->isWaitCursor();
    if (waiting)
        c->setWaitCursor(false);
    // The old state is saved rather than taken to be false, so an alert raised while the program
    // is already busy does not clear the flag on its way out.
    const bool busy = c ? c->setInProgress(true) : false;
    // Above a window of ours kept on top (a panel) too: it would hide the alert.
    setTopmost(areAlertsTopmost() || platform::otherTopmostShown(getHandle()));
    runModal();
    if (c)
        c->setInProgress(busy);
    if (waiting)
        c->setWaitCursor(true);
}

void UAlert::insertContent(UView* view)
{
    if (!view)
        return;
    std::vector<UView*> buttons;
    // Gathered before the view is added, so that buttons inside the view are not moved. If the
    // buttons or the frame are missing nothing is added, and UAlertController::run recognises that
    // by the view having no parent.
    collectButtons(this, buttons, true);
    UView* frame = nullptr;
    for (UView* v : getSubViews())
        if (v->isTypeOf("UFrame")) {
            frame = v;
            break;
        }
    if (buttons.empty() || !frame)
        return;
    const int32_t m = UScheme::getDialogMetric("margin");
    const URect frameRect = frame->getSize();
    // With a frame of 208 by 70, a view of 300 by 100 and margin 8, the buttons go right by 92 and
    // down by 108. With an empty message the hidden frame's height is taken off and they go down
    // by 38. A narrower view never pulls them left.
    const int32_t dx = std::max(0, view->getSize().getWidth() - frameRect.getWidth());
    int32_t dy = view->getSize().getHeight();
    UPoint at;
    if (!message || !*message) {
        frame->hide();
        dy -= frameRect.getHeight();
        at = UPoint(frameRect.left, frameRect.top);
    } else {
        // The view takes the top of the button row, which has to be read before the loop below
        // moves the buttons.
        at = UPoint(frameRect.left, buttons.front()->getSize().top);
    }
    for (UView* b : buttons) {
        URect r = b->getSize();
        r.offset(dx, m + dy);
        b->setSize(r, false);
    }
    // A view narrower than the frame is widened to it; its height stays.
    const int32_t width = std::max(view->getSize().getWidth(), frameRect.getWidth());
    view->setSize(URect(at.x, at.y, at.x + width, at.y + view->getSize().getHeight()), false);
    addView(view);
    sizeAroundViews(m, m);
}

void UAlert::applyTemplate(UView* view)
{
    if (!view)
        return;
    const int32_t m = UScheme::getDialogMetric("margin");
    const int32_t buttonHeight = UScheme::getDialogMetric("buttonheight");
    const UFont systemFont(0, 12);
    int32_t w = 0;
    // The width of the buttons is passed as 0, because the finished row is checked on its own at
    // the end.
    const UPoint text = measureMessage(shownMessage.text(), systemFont, m, 0, w);
    view->setSize(URect(0, 0, text.x + 14 * m, text.y + 10 * m + buttonHeight), false);

    std::vector<UView*> buttons;
    collectButtons(this, buttons, false);
    bool bitmapButton = false;
    for (UView* b : buttons) {
        bitmapButton = bitmapButton || b->isTypeOf("UBmpTextButton");
        // removeView leaves the parent's reference with the caller, as the release in the next
        // loop shows. The extra one taken here keeps the button alive through the move and is
        // released once the row has it.
        b->addReference();
        removeView(b);
    }
    // Walks a copy, since removeView changes the list itself. Icon, message frame and check box
    // all go, so the template has to show the text itself, from the value "message" that
    // UAlertController::run adds.
    for (UView* v : std::vector<UView*>(getSubViews())) {
        removeView(v);
        v->release();
    }
    addView(view);
    sizeAroundViews(0, 0);
    view->setAttachment(kAttachMask);

    const int32_t W = getWidth(), H = getHeight();
    URect bar(2 * m, H - 2 * m - buttonHeight, W - 2 * m, H);
    if (bitmapButton)
        bar.offset(0, 2);
    const int32_t spacing = bitmapButton ? -2 : m;
    auto* row = new URowColumn(URect(), URowColumnLayout::kHorizontal);
    row->setInsets(0, 0, spacing, spacing);
    for (UView* b : buttons) {
        b->setAttachment(0);
        b->autoSize(1, 0);
        row->addView(b);
        b->release();
    }
    auto* align = new UAlignView(bar, UAlignView::kRight);
    align->setAttachment(kAttachLeft | kAttachRight | kAttachBottom);
    align->addView(row);
    addView(align);
    const int32_t rowWidth = row->getSize().getWidth();
    // With m 8 and a width of 300 the bar is 268 wide; a row of 260 asks for 292, so the alert
    // grows by 24.
    if (align->getSize().getWidth() < rowWidth + 4 * m) {
        URect grown = getSize();
        grown.right += rowWidth + 4 * m - align->getSize().getWidth();
        setSize(grown, true);
    }
    if (view->isTypeOf("UWindow") && (static_cast<UWindow*>(view)->getStyle() & (kNoFrame | 0x8000 | 0x200)))
        setTransparentColorName("windowTransparency");
}

void UAlert::setAlertsTopmost(bool state) { alertsTopmost.store(state); }
bool UAlert::areAlertsTopmost() { return alertsTopmost.load(); }

void UAlert::install()
{
    setQuestionAlertFunction(&UAlert::showAlertInGui);
    FUrlHttpHandler::setLoginFunction(&askLoginForHttp);
}

void UAlert::uninstall()
{
    // A function that someone else has put into the hook since install stays in place.
    if (getQuestionAlertFunction() == &UAlert::showAlertInGui)
        setQuestionAlertFunction(nullptr);
    FUrlHttpHandler::setLoginFunction(nullptr);
}

int32_t UAlert::showAlertInGui(const char* message, const char* button1, const char* button2, const char* button3,
                               bool* dontAskFlag)
{
    UController* c = UController::getInstance();
    // Tested before the thread, so that a call from a worker is not handed to a GUI that cannot
    // show it.
    if (!c || !platform::commonDialogsInteractive())
        return answerAlertHeadless(message, button1, button2, button3, dontAskFlag);
    if (!c->isGuiThread())
        return postQuestionAlertToMainThread(message, button1, button2, button3, dontAskFlag);
    if (dontAskFlag) {
        // Only the built-in alert has the check box.
        *dontAskFlag = false;
        int32_t answer = 0;
        // The answer starts at 0, which picks the warning icon, and it lives on this stack frame
        // beyond the alert's release, so the pointer stays valid throughout.
        auto* alert = new UAlert(&answer, message, button1, button2, button3, dontAskFlag, 0);
        alert->runAlert();
        alert->release();
        return answer;
    }
    UDialogTemplate custom;
    if (UDialogTemplate::find(IViewTemplateBuilder::getCurrent(), "CustomAlert", custom)) {
        auto* controller = new UAlertController("CustomAlert");
        // Has to be set before run, which passes the style to the UAlert constructor.
        controller->style = custom.style;
        const int32_t answer = controller->run(message, button1, button2, button3, nullptr);
        controller->release();
        return answer;
    }
    int32_t answer = 0;
    auto* alert = new UAlert(&answer, message, button1, button2, button3, nullptr, 0);
    alert->runAlert();
    alert->release();
    return answer;
}

// ---- UAlertController ----

UAlertController::UAlertController(UView* view) : contentView(view)
{
    // This reference is the controller's own until its destructor; run takes a separate one for
    // the alert.
    if (contentView)
        contentView->addReference();
}

UAlertController::UAlertController(const char* name) : templateName(name ? name : "") {}

UAlertController::UAlertController(const char* source, const char* name)
    : templateSource(source ? source : ""), templateName(name ? name : "")
{
}

UAlertController::~UAlertController()
{
    if (contentView)
        contentView->release();
}

// A view goes before description text, and that before a bare template name. If no view can be
// built from a template, the standard alert is shown as it is. A null result variable is allowed
// and makes the return value 0.
int32_t UAlertController::run(int32_t* resultVariable, const char* message, const char* button1,
                              const char* button2, const char* button3, bool* dontAskFlag)
{
    alert = new UAlert(resultVariable, message, button1, button2, button3, dontAskFlag, style);
    if (contentView) {
        contentView->addReference(); // the alert takes one
        alert->insertContent(contentView);
        // No parent means that insertContent turned the view down, so the reference meant for the
        // alert is given back.
        if (!contentView->getParent())
            contentView->release();
    } else if (!templateSource.isEmpty() && !templateName.isEmpty()) {
        IViewTemplateBuilder* builder = IViewTemplateBuilder::getCurrent();
        if (UView* view = builder ? builder->createViewFromDescriptionText(templateSource.text(), templateName.text(),
                                                                           this)
                                  : nullptr) {
            alert->insertContent(view);
            if (!view->getParent())
                view->release();
        }
    } else if (!templateName.isEmpty()) {
        // Added before the build, so that the value exists when the template asks for it by name.
        if (UValue* text = addStringValue(nullptr, 0, "message"))
            text->setText(message ? message : "");
        if (UView* view = IViewTemplateBuilder::build(templateName.text(), this, nullptr))
            alert->applyTemplate(view);
    }
    // Set once the content is in, so that the limits come from the finished size and not from the
    // plain alert's.
    alert->setSizeLimits(URect(alert->getWidth(), alert->getHeight(), 0, 0));
    alert->runAlert();
    alert->release();
    // The pointer lasts for the run alone: getAlert gives null before and after it.
    alert = nullptr;
    return resultVariable ? *resultVariable : 0;
}

int32_t UAlertController::run(const char* message, const char* button1, const char* button2, const char* button3,
                              bool* dontAskFlag)
{
    // Starting at 0 gives the warning icon; for the question a caller passes a variable that is
    // not zero to the other overload.
    int32_t answer = 0;
    return run(&answer, message, button1, button2, button3, dontAskFlag);
}
