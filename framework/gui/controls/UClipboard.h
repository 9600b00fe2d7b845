#pragma once
// The system clipboard as a data package: what is added is kept in the
// package and, when a filter can write it as plain text, also put on the
// system clipboard, so other programs can paste it. Clearing the package
// empties the system clipboard too. The static operations put, test and read
// text (plain or rich) straight on the system clipboard. GUI thread only.

#include "framework/core/CmString.h"
#include "framework/gui/controls/UDataPackage.h"

class UClipboard : public UDataPackage
{
    CM_DECLARE_CLASS(UClipboard, UDataPackage)

public:
    // The kinds of the static operations.
    static constexpr int32_t kPlainText = 0;
    static constexpr int32_t kRichText = 1;
    static constexpr int32_t kBitmap = 2; // only hasFormat takes it

    UClipboard() = default;
    UClipboard(const UClipboard& other) = default;

    void removeAll() override;
    bool add(CmObject* object) override;

    // A "CmString" as plain or rich text, beside what the clipboard holds.
    static bool putObject(CmObject* object, int32_t kind);
    static bool hasFormat(int32_t kind);
    // A new string (the caller owns it) or null; text kinds only.
    static CmString* getText(int32_t kind);
};
