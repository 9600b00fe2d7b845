/*
 * Registers two value classes and orders addresses by comparison, since a 64-bit difference might
 * not fit the int32_t result.
 */
#include "framework/core/FPointer.h"

#include "framework/core/CmClassRecord.h"

CM_REGISTER_CLASS(FPointer);
CM_REGISTER_CLASS(FIndex);

int32_t FPointer::compare(const CmObject* other) const
{
    auto mine = reinterpret_cast<uintptr_t>(address);
    auto theirs = reinterpret_cast<uintptr_t>(static_cast<const FPointer*>(other)->address);
    return mine == theirs ? 0 : (mine > theirs ? 1 : -1);
}
