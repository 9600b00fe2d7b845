#pragma once
// The alert: a modal dialog with a warning icon, the message, up to three
// buttons and, when the caller passes a flag, the check box "Do not show
// this message again". It answers the number of the pressed button (1 to 3)
// or 0 when closed without one. A skin's "CustomAlert" template may give it
// its look, and an alert controller may put a view of the caller's into it.
//
// The GUI installs it as the framework's alert at start-up. Called on another
// thread it is handed to the GUI thread (see UMainThreadReceiver); in a
// headless run, or while no GUI can show it, the headless answer stands.

#include <cstdint>

#include "framework/core/FString.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/value/UValueContainer.h"

class UController;

class UAlert : public UModalDialog
{
    CM_DECLARE_CLASS(UAlert, UModalDialog)

public:
    static constexpr int32_t kCheckBoxTag = 4;
    static constexpr int32_t kMaxTextWidth = 450;

    // The result variable is set to 0; its value on entry picks the icon
    // (0 the warning, else the question). The texts and the flag stay the
    // caller's and must live as long as the alert.
    UAlert(int32_t* result, const char* message, const char* button1, const char* button2, const char* button3,
           bool* dontAskFlag, int32_t style);
    UAlert(const UAlert& other) = default;

    // Buttons write their tag and close; the check box keeps the flag.
    void update(CmObject* sender, int32_t code) override;
    // A view of the caller's into the built alert: below the message, or in
    // its place when the message is empty.
    void insertContent(UView* view);
    // A template's view replaces the content; the buttons go into a row at its foot.
    void applyTemplate(UView* view);
    // Runs it as step of every alert: the busy flag set, topmost as asked,
    // the wait cursor off, all three as they were afterwards.
    void runAlert();

    const char* getMessage() const { return message; }
    int32_t getButtonWidth(int32_t index) const { return index >= 1 && index <= 3 ? buttonWidth[index - 1] : 0; }
    const URect& getTextRect() const { return textRect; }

    // Every alert a topmost window while it runs (the plug-in asks for it).
    static void setAlertsTopmost(bool state);
    static bool areAlertsTopmost();
    // The message split into its lines: at newlines, and in a double-byte
    // user-interface language also at a backslash followed by "n".
    static FString lineBrokenMessage(const char* message);
    // The width of a button with the title (0 without a title).
    static int32_t measureButtonWidth(const char* title);
    // The alert of the framework's hook (and the login function of the HTTP
    // client); uninstall gives the headless answers back.
    static void install();
    static void uninstall();
    // What the hook runs: the GUI alert, handed over from other threads, or
    // the headless answer when nothing can show it.
    static int32_t showAlertInGui(const char* message, const char* button1, const char* button2,
                                  const char* button3, bool* dontAskFlag);

protected:
    int32_t* result = nullptr;
    const char* message = nullptr;
    const char* buttonTitle[3] = {nullptr, nullptr, nullptr};
    int32_t buttonWidth[3] = {0, 0, 0};
    bool* dontAskFlag = nullptr;

private:
    void centreOverHostedEditor(UController& controller);

    FString shownMessage; // the message as the text view shows it
    URect textRect;
};

// Carries what a skinned or extended alert needs: a view of the caller's, or
// the name of a template of the application's skin.
class UAlertController : public CmValueContainer
{
public:
    // A view of the caller's (a reference is held), or null.
    explicit UAlertController(UView* contentView);
    // A template of the application's skin by name (e.g. "CustomAlert").
    explicit UAlertController(const char* templateName);
    // The named template of description text of the caller's, built into
    // the alert below the message (the text is copied).
    UAlertController(const char* templateSource, const char* templateName);
    UAlertController(const UAlertController&) = delete;
    ~UAlertController() override;

    int32_t run(int32_t* result, const char* message, const char* button1, const char* button2,
                const char* button3, bool* dontAskFlag);
    int32_t run(const char* message, const char* button1, const char* button2, const char* button3,
                bool* dontAskFlag);

    UAlert* getAlert() const { return alert; }
    int32_t style = 0;

private:
    UAlert* alert = nullptr;
    UView* contentView = nullptr;
    FString templateSource;
    FString templateName;
};

// The alert service other modules find by class id: showAlert and
// showQuestionAlert through an interface.
class IAlertService : public FUnknown
{
public:
    static constexpr FUID kIID{0xC0FD6F81, 0x9CA111D5, 0xBECC00A0, 0xC9A636BC};
    virtual int32_t showAlert(const char* message, const char* button1, const char* button2,
                              const char* button3) = 0;
    virtual int32_t showQuestionAlert(const char* message, const char* button1, const char* button2,
                                      const char* button3, bool* dontAskFlag) = 0;

protected:
    ~IAlertService() = default;
};
