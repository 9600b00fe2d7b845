#pragma once
// The controller of the text editor's find dialog (the class name is spelled
// so): the values the dialog's controls bind to, the search through the view
// that shows the buffer, and the options and searched texts kept in a
// settings group from one run of the program to the next.

#include "framework/core/FString.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UValueContainer.h"

class CmLinkedList;
class FDefaults;
class UStringListValue;
class UStringValue;
class UTextEditorBuffer;
class UWindow;

class UTextFindConroller : public FController
{
    CM_DECLARE_CLASS(UTextFindConroller, FController)

public:
    static constexpr int32_t kMaxHistoryShown = 31;
    static constexpr int32_t kMaxInitialSelection = 49;

    UTextFindConroller(UTextEditorBuffer* model, const char* settingsName);
    UTextFindConroller(const UTextFindConroller& other);
    ~UTextFindConroller() override;

    UValue* getParameter(const char* name) override { return values.getValue(name); }
    int32_t notify(FMessage& message) override;
    void update(CmObject* sender, int32_t code) override;

    // The find dialog, a floating panel built from the named template (the
    // built-in "FindTextDialog" without a name) as a child window of the
    // parent or of the desktop; null when nothing could be built or shown.
    UWindow* openFindDialog(UWindow* parentWindow = nullptr, const char* templateName = nullptr);

    UTextEditorBuffer* getModel() const { return model; }
    const FString& getSettingsName() const { return settingsName; }

private:
    void search(int32_t tag);
    void close();
    UStringValue* findTextValue() const;
    UStringListValue* historyValue() const;
    UWindow* findWindow() const;

    UValueContainer values;
    UTextEditorBuffer* model;
    FString settingsName;
    CmLinkedList* history = nullptr;
};
