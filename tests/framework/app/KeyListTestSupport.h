#pragma once
// The scheme of the key-command list tests: the data fields' own colours,
// black rows on white and the selection in a colour of its own, so that X
// shows fields, rows and selection apart.

#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UScheme.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"

namespace keylisttest {

class ListScheme : public fieldtest::DataFieldScheme
{
public:
    ListScheme()
    {
        setEntryColor(findColorIndex("listback"), fieldtest::rgb(0xFFFFFF));
        setEntryColor(findColorIndex("listfore"), fieldtest::rgb(0x000000));
        setEntryColor(findColorIndex("listselect"), fieldtest::rgb(0x3050A0));
        setEntryColor(findColorIndex("listselecttext"), fieldtest::rgb(0xFFFFFF));
    }
};

// With the shared offscreen the dialogs draw through.
inline void useListScheme()
{
    ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(512, 512));
    auto* scheme = new ListScheme;
    UScheme::setDefault(scheme);
    scheme->release();
}

inline void dropListScheme()
{
    UScheme::setDefault(nullptr);
    UOffscreen::releaseSharedOffscreenBitmap();
}

} // namespace keylisttest
