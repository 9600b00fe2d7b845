#pragma once
// The import page's filter: the file types of the browser's filter, and a
// program category. Program files and the programs inside them pass only
// when their category (and sub-category, when one is chosen) is the chosen
// one; banks, folders and everything without a category test pass the
// category choice. -1 chooses any.

#include <cstdint>

#include "sampler/browser/BrowserNodeFilter.h"

class ImportNodeFilter : public BrowserNodeFilter
{
    CM_DECLARE_CLASS(ImportNodeFilter, BrowserNodeFilter)

public:
    ImportNodeFilter() = default;
    ImportNodeFilter(const ImportNodeFilter& other) = default;

    bool acceptNode(BrowserNode* node) override;

    int16_t getCategory() const { return category; }
    int16_t getSubCategory() const { return subCategory; }
    // Announce the change (changed) after setting.
    void setCategory(int16_t value) { category = value; }
    void setSubCategory(int16_t value) { subCategory = value; }

private:
    int16_t category = -1;
    int16_t subCategory = -1;
};
