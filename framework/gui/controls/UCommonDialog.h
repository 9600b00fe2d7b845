#pragma once
// The ready-made dialogs that ask for one value: a text or password, an
// integer, a float and a name with a password. They carry named values
// ("title", "type", "prompt" and the proxy "userinput") so that a skin's
// template "CommonDialog" can give them all one look; without it each builds
// a simple layout of its own. Titles, prompts and labels are shown as given.
//
// Also the native one-line prompt of places where no framework window can
// be used, and the login dialog of the HTTP client.

#include <cstddef>
#include <cstdint>

#include "framework/core/FString.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/value/UValueContainer.h"

class UView;

class UCommonDialog : public UModalDialog
{
    CM_DECLARE_CLASS(UCommonDialog, UModalDialog)

public:
    enum : int32_t { kTitleTag = 2000, kTypeTag = 2001, kPromptTag = 2002, kUserInputTag = 2003 };
    enum : int32_t { kTypeOther = 0, kTypeText = 2, kTypePassword = 4 };

    UCommonDialog(const URect& size, const char* title, int32_t style, int32_t type, const char* prompt);
    UCommonDialog(const UCommonDialog& other);
    ~UCommonDialog() override;

    // The style the constructor uses: the template's | 0x80000000, else the given one | 0x800420f2.
    static int32_t getStyle(int32_t style);
    using UWindow::getStyle;
    // The value the "userinput" proxy stands for; the template's "userinput"
    // view, when there is one, becomes the focus view.
    void setUserInputValue(UValue* value);

    // OK (tag 1) accepts and closes, Cancel (-1) closes.
    void update(CmObject* sender, int32_t code) override;

    bool isAccepted() const { return accepted; }
    bool hasTemplateContent() const { return templateContent; }
    UView* getUserInputView() const { return userInputView; }
    UValueContainer& getValues();

    static bool askText(const char* title, const char* prompt, const char* initial, FString& result,
                        bool password = false);
    static bool askPassword(const char* title, const char* prompt, const char* initial, FString& result);
    // 0 when cancelled.
    static int32_t askInt(const char* title, const char* label, int32_t initial, int32_t minimum, int32_t maximum);
    static float askFloat(const char* title, const char* label, float initial, float minimum, float maximum);
    // A choice from the texts (null-terminated), or a text typed into the
    // field; on OK the result holds it.
    static bool askChoice(const char* title, const char* label, const char* initial, FString& result,
                          const char* const* texts);
    static bool askLogin(const char* title, const char* message, const char* initialName,
                         const char* initialPassword, FString& name, FString& password);

private:
    class Values;
    // A frame filling the dialog above the button row, inset by the margin.
    UView* addInputFrame();

    Values* values = nullptr;
    bool accepted = false;
    bool templateContent = false;
    UView* userInputView = nullptr;
};

// A one-line text prompt of the platform, owned by the window. The buffer
// holds the starting text and receives the field's text (at most size - 1
// bytes, cut at a character boundary, and the terminating zero) when the
// prompt closes, also when it is cancelled. True when the user pressed OK.
bool showNativeTextPrompt(platform::WindowHandle owner, const char* title, const char* prompt, char* buffer,
                          size_t size);

// The login dialog: true when confirmed, the two texts then in the out
// strings; false leaves them as they were.
bool showLoginDialog(const char* title, const char* message, const char* initialUser, const char* initialPassword,
                     FString& user, FString& password);
