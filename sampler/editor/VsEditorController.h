#pragma once
// The base of the editor's page controllers, and the value kinds several pages
// share. A page controller answers the skin's questions for its page, turns a
// user's change of one of its values into an operation on the sampler (through
// its single update entry, dispatched by tag) and refreshes its values when
// the editor announces a change (codes 1000 to 1004).

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"
#include "framework/gui/value/UFloatValue.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UValueContainer.h"
#include "framework/gui/window/UMenuValue.h"
#include "sampler/editor/CControlListener.h"

class CPresetController;
class TesselEditor;
class UMenu;

// Reads a number a user typed the way "%lf" would (leading blanks, a prefix
// that is a number, the rest ignored) but never by the process locale, and
// only finite numbers: "nan" and "inf" are no numbers.
bool readFiniteNumber(const char* text, double& number);

class VsEditorController : public CmObject, public UValueContainer, public CControlListener
{
    CM_DECLARE_CLASS(VsEditorController, CmObject)
public:
    // Registers with the editor, so its change announcements reach update.
    explicit VsEditorController(TesselEditor* editor);
    // A copy shares the values (one more reference each) and the editor.
    VsEditorController(const VsEditorController& other);
    ~VsEditorController() override;

    TesselEditor* getEditor() const { return editor; }

    // A key command offered to the page; true when the page took it.
    virtual bool onNavigate(const char* category, const char* command) { return false; }
    // Run before the menu of a quick-control menu value opens; the quick
    // controls page retitles the menu's entries there.
    virtual void prepareMenu(UMenu* menu, int32_t tag) {}

    // IController
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* getObject() override { return this; }
    int32_t notify(FMessage& message) override { return CmObject::notify(message); }
    UValue* getParameter(const char* name) override { return UValueContainer::getParameter(name); }

    // CControlListener
    void valueChanged(CControl* control) override {}

    // The single entry: values of the page by tag, the editor's change codes,
    // and code 2 from a watched object that goes away (forgotten here; pages
    // that override call this for codes they do not take).
    void update(CmObject* sender, int32_t code) override;

    // A menu with one item per text; an item's tag counts the items before it
    // that are not separators ("~-~").
    static UMenu* makeTextMenu(const char* const* texts, int32_t count);
    // The first occurrence of the pattern becomes the number ("%d").
    static void replaceWithNumber(FString& text, const char* pattern, int32_t number);

protected:
    // Objects the page listens to: the destructor leaves them all, and one that
    // announces its destruction is forgotten first.
    void watch(CmObject* object);
    void unwatch(CmObject* object);
    bool isWatched(const CmObject* object) const;
    // A watched object announced its destruction (after it was forgotten).
    virtual void onWatchedGone(CmObject* object) {}
    // How a page with presets answers update: the editor's edited-zone change
    // runs `refresh` and clears the preset choice, a value of the page's own
    // goes to `onValue`, a watched object's end to the base; nothing else.
    void updatePage(CmObject* sender, int32_t code, CPresetController* presets, const std::function<void()>& refresh,
                    const std::function<void(UValue*)>& onValue);

    TesselEditor* editor;

private:
    std::vector<CmObject*> watched;
};

// A menu value that follows its menu: when the menu announces a change, the
// range is computed again.
class VsMenuValue : public UMenuValue
{
public:
    VsMenuValue(UMenu* menu, bool useTags);
    VsMenuValue(const VsMenuValue& other);
    ~VsMenuValue() override;
    // Answers as the framework's menu value (its class name is UMenuValue's).
    CmObject* clone() const override { return new VsMenuValue(*this); }
    void update(CmObject* sender, int32_t code) override;
};

// The menu value of a quick control: it does not follow its menu; before the
// menu opens the quick-controls page may retitle it.
class VsQuickMenuValue : public UMenuValue
{
public:
    VsQuickMenuValue(UMenu* menu, bool useTags) : UMenuValue(menu, useTags) {}
    CmObject* clone() const override { return new VsQuickMenuValue(*this); }
    void beginMenu() override;
};

// A MIDI key 0 to 127, shown as a note name ("C  3") or, in number mode, as
// its number. Edits send "BeginEdit" and "EndEdit" to the target.
class VsKeyValue : public UIntDefValue
{
public:
    static constexpr const char* kClassName = "VsKeyValue";
    static constexpr int32_t kNoteNames = 0;
    static constexpr int32_t kNumbers = 1;

    explicit VsKeyValue(int32_t defaultKey = 60);
    VsKeyValue(const VsKeyValue& other) = default;

    // Its own name; its type test leaves out UIntDefValue.
    bool isA(const char* name) const override { return cmNameEquals(name, kClassName); }
    const char* getClassName() const override { return kClassName; }
    bool isTypeOf(const char* name) const override;
    CmObject* clone() const override { return new VsKeyValue(*this); }

    void toString(FString& out) const override;
    void setText(const char* text) override;

    int32_t getMode() const { return mode; }
    void setMode(int32_t newMode) { mode = newMode; }

private:
    int32_t mode = kNoteNames;
};

// A gain shown in decibels: 0 to 100 stands for a gain of 0 to maxGain.
class VsDbValue : public UFloatDefValue
{
public:
    explicit VsDbValue(float maxGain = 2.0f);
    CmObject* clone() const override { return new VsDbValue(*this); }

    void toString(FString& out) const override;
    void setText(const char* text) override;
    void decrement() override;
    void increment() override;

    float getMaxGain() const { return maxGain; }

private:
    void setGain(double gain);

    float maxGain;
};

// A pan position 0 to 100, shown as "<C>", "L64" ... "R64".
class VsPanValue : public UFloatDefValue
{
public:
    VsPanValue();
    CmObject* clone() const override { return new VsPanValue(*this); }

    void toString(FString& out) const override;
    void setText(const char* text) override;
};
