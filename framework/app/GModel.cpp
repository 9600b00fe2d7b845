#include "framework/app/GModel.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"

CM_REGISTER_CLASS(GModel);

bool GModel::save(FArchive& archive)
{
    if (archive.getStatus() != FArchive::kOk)
        return false;
    name.writeToArchive(archive);
    return archive.getStatus() == FArchive::kOk;
}

bool GModel::load(FArchive& archive)
{
    if (archive.getStatus() != FArchive::kOk)
        return false;
    FString read;
    if (!read.readFromArchive(archive) || archive.getStatus() != FArchive::kOk)
        return false;
    name = read;
    return true;
}

bool GModel::storeAttributes(FAttributes& attributes)
{
    attributes.setFString("Name", name);
    return true;
}

bool GModel::restoreAttributes(FAttributes& attributes)
{
    FString read;
    if (!attributes.getFString("Name", read))
        return false;
    name = read;
    return true;
}
