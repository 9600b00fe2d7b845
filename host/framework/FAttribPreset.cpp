#include "host/framework/FAttribPreset.h"

#include "framework/core/CmClassRecord.h"

CM_REGISTER_CLASS(FAttribPreset);

FAttribPreset::~FAttribPreset()
{
    changed(kDestroyed);
}
