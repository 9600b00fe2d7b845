/*
 * Each block type copies itself through one helper that clones all its fields.
 */
#include "sampler/import/UsfBloc.h"

namespace {

template <class T>
T* copyBloc(const T& bloc)
{
    T* copy = new T(bloc);
    // A kept link would let two lists delete the same blocks.
    copy->next = nullptr;
    return copy;
}

} // namespace

UsfLfo* UsfLfo::copy() const
{
    return copyBloc(*this);
}

UsfMod* UsfMod::copy() const
{
    return copyBloc(*this);
}

UsfDim* UsfDim::copy() const
{
    return copyBloc(*this);
}

UsfGroup* UsfGroup::copy() const
{
    return copyBloc(*this);
}
