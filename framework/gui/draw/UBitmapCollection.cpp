/*
 * Keeps an ordered list of bitmaps with one current, and a second kind that holds none itself and
 * forwards each request to the collection of the loaded skin. In the plain collection the array
 * carries the references, while the current pointer is borrowed from it. The skin kind answers as
 * empty until descriptionLoaded has found a collection, and holds a reference to it from then on.
 */
#include "framework/gui/draw/UBitmapCollection.h"

#include "framework/gui/draw/UBitmapResource.h"

// While the collection lives its array takes no references of its own: each
// bitmap brings one in, and the destructor gives them back.
UBitmapCollection::UBitmapCollection() = default;

UBitmapCollection::UBitmapCollection(UBitmap* first)
{
    add(first);
    current = first;
}

UBitmapCollection::UBitmapCollection(int32_t firstId, int32_t n, platform::ModuleHandle module)
{
    // The ids are consecutive: firstId 100 with n 3 loads 100, 101 and 102. With n at 0 or below
    // nothing is added and select leaves current null.
    for (int32_t i = 0; i < n; ++i)
        addResource(firstId + i, module);
    select(0);
}

UBitmapCollection::UBitmapCollection(const int32_t* ids, platform::ModuleHandle module)
{
    for (; ids && *ids; ++ids)
        addResource(*ids, module);
    select(0);
}

UBitmapCollection::UBitmapCollection(const UBitmapCollection& other) : CmObject(), current(other.current)
{
    // References are added by hand because the array takes none; without them both destructors
    // would release the same one.
    for (int32_t i = 0; i < other.bitmaps.count(); ++i) {
        CmObject* b = other.bitmaps.at(i);
        b->addRef();
        bitmaps.add(b);
    }
}

UBitmapCollection::~UBitmapCollection()
{
    // Ownership must be switched on before removeAll, which then releases the bitmaps as it drops
    // them.
    bitmaps.setOwnership(CmContainer::kOwned);
    bitmaps.removeAll();
}

bool UBitmapCollection::addResource(int32_t id, platform::ModuleHandle module)
{
    auto* bitmap = new UBitmapResource(id, module);
    // When the array refuses the bitmap, its creation reference is given back here; the result is
    // true either way.
    if (!bitmaps.add(bitmap))
        bitmap->release();
    return true;
}

bool UBitmapCollection::add(UBitmap* bitmap)
{
    if (bitmap && !bitmaps.add(bitmap))
        bitmap->release();
    return true;
}

bool UBitmapCollection::select(int32_t index)
{
    current = at(index);
    return true;
}

int32_t UBitmapCollection::count() { return bitmaps.count(); }

UBitmap* UBitmapCollection::at(int32_t index)
{
    if (index < 0 || index >= bitmaps.count())
        return nullptr;
    return static_cast<UBitmap*>(bitmaps.at(index));
}

UBitmap* UBitmapCollection::getCurrent() { return current; }

USkinBitmapCollection::USkinBitmapCollection(const char* text) : name(text) {}

// The base is default-constructed, so its own array stays empty; the copy shares the skin's
// collection and needs a reference of its own.
USkinBitmapCollection::USkinBitmapCollection(const USkinBitmapCollection& other)
    : UBitmapCollection(), UIWizardObserver(other), skinCollection(other.skinCollection), name(other.name)
{
    if (skinCollection)
        skinCollection->addRef();
}

USkinBitmapCollection::~USkinBitmapCollection()
{
    if (skinCollection)
        skinCollection->release();
}

void USkinBitmapCollection::descriptionLoaded()
{
    USkinSource* skin = USkinSource::getCurrent();
    if (!skin)
        return;
    // Without a current skin the earlier collection stays in use. With one, the old reference is
    // dropped first, and a name the skin does not know leaves the pointer null, hence an empty
    // collection.
    if (skinCollection)
        skinCollection->release();
    skinCollection = skin->getBitmapCollection(name);
    if (skinCollection)
        skinCollection->addRef();
}

bool USkinBitmapCollection::addResource(int32_t id, platform::ModuleHandle module)
{
    return skinCollection && skinCollection->addResource(id, module);
}

bool USkinBitmapCollection::add(UBitmap* bitmap) { return skinCollection && skinCollection->add(bitmap); }
bool USkinBitmapCollection::select(int32_t index) { return skinCollection && skinCollection->select(index); }
int32_t USkinBitmapCollection::count() { return skinCollection ? skinCollection->count() : 0; }
UBitmap* USkinBitmapCollection::at(int32_t index) { return skinCollection ? skinCollection->at(index) : nullptr; }
UBitmap* USkinBitmapCollection::getCurrent() { return skinCollection ? skinCollection->getCurrent() : nullptr; }
