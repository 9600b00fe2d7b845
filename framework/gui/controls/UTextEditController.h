#pragma once
// The controller of a text file window: a viewer of the shown stream with
// "openFile" and "saveFile" buttons; the window title follows the file.

#include "framework/core/CmLinkedList.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UValueContainer.h"

class FPath;
class URect;
class FStream;
class UTextStreamViewer;

class UTextEditController : public FController
{
    CM_DECLARE_CLASS(UTextEditController, FController)

public:
    explicit UTextEditController(FStream* stream);
    UTextEditController(const UTextEditController& other);
    ~UTextEditController() override;

    UValue* getParameter(const char* name) override { return values.getValue(name); }
    // "editView": the viewer of the shown stream inside a scroll view.
    UView* createView(UIViewElement* element, UIDescription* description) override;
    UView* createView(const FString& name, const URect& rect);
    int32_t notify(FMessage& message) override;
    // "openFile" and "saveFile" pressed: the file dialogs, then openFile or saveFile.
    void update(CmObject* sender, int32_t code) override;

    void setStream(FStream* stream);
    FStream* getStream() const { return stream; }
    // Null: the file's name, else "Untitled".
    void updateTitle(const char* title);
    const CmLinkedList& getFileTypes() const { return fileTypes; }

    // What follows the dialogs once the user chose a file: the file is shown;
    // false when it cannot be opened (the shown stream stays).
    bool openFile(FPath* path);
    // The shown text is written under a temporary name beside the file and
    // renamed over it, so the file (even the one shown) is never cut short; a
    // failure is reported to the user, leaves the file as it was and keeps the
    // title.
    bool saveFile(FPath* path);

private:
    UValueContainer values;
    FStream* stream = nullptr;
    UTextStreamViewer* viewer = nullptr;
    CmLinkedList fileTypes;
};
