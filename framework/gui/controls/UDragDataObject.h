#pragma once
// What crosses the program's border in a drag: the data object offering a
// drag's objects to other programs, as a file list when it holds native paths
// and as text when a file filter writes one of its objects as text, and the
// enumerator of those formats. (The package of another program's drag is
// built by UDragPack's foreign-drag constructor, in UDragDataObject.cpp.)

#include <vector>

#include "platform/gui/DragDrop.h"

class UDragPack;

class UDragDataObject final : public platform::IDataObject
{
public:
    // The package is not referenced.
    explicit UDragDataObject(UDragPack* pack) : pack(pack) {}

    platform::HResult queryInterface(const platform::Guid& iid, void** object) override;
    uint32_t addRef() override { return uint32_t(++count); }
    uint32_t release() override;

    platform::HResult getData(const platform::FormatEtc* format, platform::StgMedium* medium) override;
    platform::HResult getDataHere(const platform::FormatEtc*, platform::StgMedium*) override;
    platform::HResult queryGetData(const platform::FormatEtc* format) override;
    platform::HResult getCanonicalFormatEtc(const platform::FormatEtc*, platform::FormatEtc*) override;
    platform::HResult setData(const platform::FormatEtc*, platform::StgMedium*, int32_t) override;
    platform::HResult enumFormatEtc(uint32_t direction, platform::IEnumFormatEtc** formats) override;
    platform::HResult dAdvise(const platform::FormatEtc*, uint32_t, platform::IUnknown*, uint32_t*) override;
    platform::HResult dUnadvise(uint32_t) override;
    platform::HResult enumDAdvise(platform::IUnknown**) override;

    UDragPack* getPack() const { return pack; }
    // The formats offered, in order: text first, then the file list.
    void collectFormats(std::vector<uint16_t>& formats) const;

private:
    platform::HResult getFileList(platform::StgMedium* medium);
    platform::HResult getText(platform::StgMedium* medium);

    UDragPack* pack;
    int32_t count = 1;
};

class UDragFormatEnumerator final : public platform::IEnumFormatEtc
{
public:
    UDragFormatEnumerator(UDragDataObject* dataObject, const std::vector<uint16_t>& formats, int32_t position = 0);

    platform::HResult queryInterface(const platform::Guid& iid, void** object) override;
    uint32_t addRef() override { return uint32_t(++count); }
    uint32_t release() override;

    platform::HResult next(uint32_t count, platform::FormatEtc* formats, uint32_t* fetched) override;
    platform::HResult skip(uint32_t count) override;
    platform::HResult reset() override;
    platform::HResult clone(platform::IEnumFormatEtc** copy) override;

private:
    UDragDataObject* dataObject; // not referenced
    int32_t position;
    std::vector<uint16_t> formats;
    int32_t count = 1;
};
