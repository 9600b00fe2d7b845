#pragma once
// What the drawing layer needs of the skin: the skin wizard lives in a higher
// layer, so it reaches the pictures through this interface. The wizard
// installs itself as the skin source when it is made and tells the observers
// after every (re)load of its description; skin bitmaps and skin collections
// observe and fetch their pictures anew.

#include <cstdint>

class UBitmap;
class UBitmapCollection;

// The current skin description as bitmaps and collections see it.
class USkinSource
{
public:
    // The skin's bitmap resource of that name, kept by the description; null
    // for an empty or unknown name. The caller takes its own reference.
    virtual UBitmap* getBitmap(const char* name, int32_t variant) = 0;
    // The bitmaps of the skin's "collection" resource of that name, made once
    // and kept by the description; null when there is none. The caller takes
    // its own reference.
    virtual UBitmapCollection* getBitmapCollection(const char* name) = 0;

    // The current skin wizard's source, or null while there is no wizard.
    static USkinSource* getCurrent();
    static void setCurrent(USkinSource* source);

protected:
    ~USkinSource() = default;
};

// Objects told after the wizard has loaded a skin description. Construction
// registers, destruction unregisters; observers are told in the order they
// registered.
class UIWizardObserver
{
public:
    UIWizardObserver();
    UIWizardObserver(const UIWizardObserver&);
    UIWizardObserver& operator=(const UIWizardObserver&) { return *this; }
    virtual ~UIWizardObserver();

    // A description was loaded or reloaded.
    virtual void descriptionLoaded() = 0;
    // Not called by loading; for the observer's own use.
    virtual void handleDefault() {}

    // Told by the wizard after each load; an observer may register or
    // unregister others while being told.
    static void notifyObservers();
    static int32_t countObservers();
};
