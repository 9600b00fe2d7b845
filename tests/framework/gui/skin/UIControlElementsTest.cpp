// The control elements and the displays built like them: what each reads,
// writes back and keeps through its binary form.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/gui/controls/UKnob.h"
#include "framework/gui/skin/UIControlElements.h"
#include "framework/gui/skin/UITagTable.h"
#include "tests/framework/gui/skin/ElementTestSupport.h"

namespace uicontrolelementstest {

using namespace elementtest;

// Attributes common to the control elements, written before their own. The button row spells them
// out because its title is not empty.
const std::string kView = "name=;data=;size=;attach=;title=;tip=;cursor=";
// What a text element writes after its style when nothing was given. A display width of -1 stands
// for an absent attribute, so 0 must not be used as its default.
const std::string kText = ";just=;bgcolor=;displaywidth=-1;units=";
// The switch's six handler attributes, written between "blink" and "offset" whether or not they
// are set.
const std::string kHandlers = ";onMouseover=;onMouseout=;onMousedown=;onMouseup=;onSwitchon=;onSwitchoff=";

// Rows pair the attributes read with the exact text written back. A switch with
// "style=rollover;offset=7" returns "push|rollover" and "offset=0,0": no mode word was given, so
// push is filled in, and a single number does not make an offset. An empty "style=" on an align
// element becomes "hcenter|vcenter". For a bitmap text naming both rotate-90 and rotate-180, only
// rotate-90 is kept. A segment size of "x" falls back to 1.
TEST(UIControlElements, ReadWriteAndBinaryRoundTripTable)
{
    struct Row
    {
        int32_t tag;
        const char* read;
        // Nearly every control is valid without attributes. The bitmap scale given only a bitmap
        // and the bitmap display given nothing are the invalid cases, and even these list the text
        // they write.
        bool valid;
        // Holds the complete output, so attributes that a kind reads but ignores show up by their
        // absence: the knob with a bitmap expects an empty handle and background although both
        // were given.
        std::string writes;
    } rows[] = {
        {UITag::kButton, "title=OK", true, "name=;data=;size=;attach=;title=OK;tip=;cursor="},
        {UITag::kHelpButton, "locator=help/page", true, kView + ";locator=help/page"},
        // No "style": on/off; a mode word that is no whole word: push.
        {UITag::kSwitch, "", true, kView + ";style=onoff;just=;bitmap=;icon=;blink=" + kHandlers + ";offset=0,0"},
        {UITag::kSwitch, "style=onoff immediate;just=center;offset=3,4;bitmap=b;onMousedown=script:s", true,
         kView + ";style=onoff|immediate;just=;bitmap=b;icon=;blink=;onMouseover=;onMouseout=;onMousedown=script:s;"
                 "onMouseup=;onSwitchon=;onSwitchoff=;offset=3,4"},
        {UITag::kSwitch, "style=rollover;just=right|top;offset=7", true,
         kView + ";style=push|rollover;just=right|top;bitmap=;icon=;blink=" + kHandlers + ";offset=0,0"},
        // Two option words share the bit.
        {UITag::kSwitch, "style=clickthrough", true,
         kView + ";style=push|clickthrough|edit;just=;bitmap=;icon=;blink=" + kHandlers + ";offset=0,0"},
        {UITag::kCheckBox, "style=push cross", true, kView + ";style=cross|push;bitmap="},
        {UITag::kCheckBox, "style=radio;bitmap=box", true, kView + ";style=radio;bitmap=box"},
        {UITag::kRadioGroup, "align=vert;spacing=4;style=respectValue;bitmaps=b", true,
         kView + ";align=vert;style=respectValue;bitmaps=b;spacing=4"},
        // A spacing without a number keeps the field's value.
        {UITag::kRadioGroup, "align=sideways;spacing=x", true, kView + ";align=;style=;bitmaps=;spacing=0"},
        {UITag::kScrollBar, "", true, kView + ";style=horizontal;bitmaps="},
        {UITag::kScrollBar, "style=vertical;bitmaps=bar", true, kView + ";style=vertical;bitmaps=bar"},
        // "vertical" stands as a word before "-small".
        {UITag::kSlider, "style=vertical-small jump;bitmap=strip;handle=h;offset=1,2;stripcolor=#102030", true,
         kView + ";style=vertical|vertical-small|jump;bitmap=strip;handle=h;background=;offset=1,2;stripcolor=#102030"},
        // "bitmap" leaves out the handle, the background and the offset.
        {UITag::kKnob, "bitmap=film;handle=h;background=g;offset=1,1;style=showvalue popup-slider", true,
         kView + ";bitmap=film;handle=;background=;offset=0,0;style=popup-slider|showvalue"},
        {UITag::kKnob, "handle=h;background=g;offset=5,6", true,
         kView + ";bitmap=;handle=h;background=g;offset=5,6;style="},
        {UITag::kEdit, "style=immediate border", true, kView + ";style=border|immediate" + kText},
        {UITag::kValueBox, "style=no-updown led;displaywidth=12", true,
         kView + ";style=led|no-updown;just=;bgcolor=;displaywidth=12;units="},
        {UITag::kRationalBox, "style=border immediate", true, kView + ";style=border" + kText},
        {UITag::kOptToggle, "style=border popdown immediate", true, kView + ";style=border" + kText},
        // The option menu pops down unless its style names it, and is left-aligned.
        {UITag::kOptMenu, "", true, kView + ";style=popdown" + kText + ";popup-size=0,0,0,0"},
        {UITag::kOptMenu, "style=transparent;popup-size=1,2,30,40;just=center", true,
         kView + ";style=transparent|transparent|popdown;just=center;bgcolor=;displaywidth=-1;units=;popup-size=1,2,30,40"},
        {UITag::kOptMenu, "style=nopopdown", true, kView + ";style=" + kText + ";popup-size=0,0,0,0"},
        {UITag::kBitmapText, "style=border|rotate-90 rotate-180;bitmapfont=digits", true,
         kView + ";style=border|rotate-90" + kText + ";bitmapfont=digits"},
        {UITag::kUpDownBox, "style=up repeat", true, kView + ";style=up|repeat"},
        {UITag::kPathSelector, "style=files-only;bgcolor=#102030", true, kView + ";style=files-only;bgcolor=#102030"},
        {UITag::kPathSelector, "bgcolor=nocolour", true, kView + ";style=;bgcolor="},
        {UITag::kHoverPad, "style=modified", true, kView + ";style=modified"},
        {UITag::kAlign, "style=", true, kView + ";style=hcenter|vcenter"},
        {UITag::kAlign, "style=right", true, kView + ";style=right"},
        {UITag::kAlternative, "style=limitLast", true, kView + ";style=limitLast"},
        {UITag::kProgressBar, "style=border nodigits", true, kView + ";style=border|nodigits"},
        {UITag::kBitmapScale, "bitmap=a;background=b;maximum=peak;segmentsize=x;offset=2,3;style=vertical", true,
         kView + ";maximum=peak;style=vertical;bitmap=a;segmentsize=1;background=b;offset=2,3"},
        {UITag::kBitmapScale, "bitmap=a", false,
         kView + ";maximum=;style=;bitmap=a;segmentsize=1;background=;offset=0,0"},
        {UITag::kBitmapDisplay, "bitmap=d;style=inactive-nodraw", true, kView + ";bitmap=d;style=inactive-nodraw"},
        {UITag::kBitmapDisplay, "", false, kView + ";bitmap=;style="},
        {UITag::kRadioButton, "", true, kView},
        {UITag::kBitmapRadioButton, "", true, kView},
        {UITag::kSizeHandle, "", true, kView},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(getTagName(row.tag)) + " " + row.read);
        const std::unique_ptr<UIElement> e = expectRoundTrip(row.tag, row.read, row.valid, row.writes);
        // Without an element the checks below have nothing to look at; the loop goes on so the
        // remaining rows are still tested.
        if (!e)
            continue;
        // isTag would also accept a base kind, so the exact tag is compared separately. This
        // catches an element that was created as its base kind instead of its own.
        EXPECT_EQ(e->getTag(), row.tag);
        EXPECT_TRUE(e->isTag(UITag::kView));
    }
}

TEST(UIControlElements, TextKindsAreTextElementsWithTheirOwnDefaults)
{
    // Lists the kinds that share the text attributes. A new kind derived from the text element
    // belongs here as well as in the table.
    for (int32_t tag : {UITag::kEdit, UITag::kValueBox, UITag::kRationalBox, UITag::kOptMenu, UITag::kOptToggle,
                        UITag::kBitmapText}) {
        auto e = readElement(tag, "");
        // A dynamic_cast tests the real class, while isTag below tests what the element reports
        // about itself. Code that casts after asking isTag relies on both agreeing.
        auto* text = dynamic_cast<UITextElement*>(e.get());
        // Has to be an ASSERT, since the pointer is used further down.
        ASSERT_NE(text, nullptr) << tag;
        EXPECT_TRUE(e->isTag(UITag::kText));
        // The option menu alone starts with alignment 1, the others with 0. The table can't show
        // this, because the menu's written "just" is empty as well.
        EXPECT_EQ(text->getAlignment(), tag == UITag::kOptMenu ? 1 : 0) << tag;
    }
    // A new slider is horizontal until "style" is read.
    EXPECT_EQ(UISliderElement().getStyle(), 8);
    // As "style" is absent here, reading clears the constructor's 8 and leaves 0. A slider made in
    // code and one read from a skin without a style thus differ.
    EXPECT_EQ(static_cast<UISliderElement*>(readElement(UITag::kSlider, "").get())->getStyle(), 0);
}

// The knob mode is static state of UKnob, not a field of the element: reading one knob changes it
// for all. The test therefore saves the mode first and puts it back last, so tests that run later
// in the process see the old value.
TEST(UIControlElements, KnobModeIsSetForTheWholeProcessWhenRead)
{
    const int32_t before = UKnob::getKnobMode();
    // Only the first entry names std::pair. That fixes the type of the list, and the bare braces
    // after it could not be deduced without it. The word "fast" is unknown and gives 0, the same
    // mode as "circular".
    for (const auto& [text, mode] : {std::pair{"linear", 2}, {"relativ-circular", 1}, {"circular", 0}, {"fast", 0}}) {
        // Sets a known starting mode that differs from the saved one. If the saved mode is 0, each
        // pass starts at 1, so the 0 expected for "circular" and "fast" has to come from the read
        // itself.
        UKnob::setKnobMode(before == 1 ? 2 : 1);
        // The returned element is dropped at the end of this statement, yet the mode it set
        // remains.
        readElement(UITag::kKnob, std::string("knobmode=") + text);
        EXPECT_EQ(UKnob::getKnobMode(), mode) << text;
    }
    // Without the attribute the mode stays.
    UKnob::setKnobMode(2);
    readElement(UITag::kKnob, "style=showvalue");
    EXPECT_EQ(UKnob::getKnobMode(), 2);
    // Reached even when a check above fails, because EXPECT does not leave the function.
    UKnob::setKnobMode(before);
}

} // namespace uicontrolelementstest
