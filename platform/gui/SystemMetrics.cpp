#include "platform/gui/SystemMetrics.h"

#include <algorithm>
#include <array>

#include "platform/gui/WindowSystem.h"

namespace platform {

namespace {

constexpr std::array<ColorRef, kSystemColorCount> kStandardColors = {
    makeColorRef(200, 200, 200), // scroll bar
    makeColorRef(0, 0, 0),       // background
    makeColorRef(153, 180, 209), // active caption
    makeColorRef(191, 205, 219), // inactive caption
    makeColorRef(240, 240, 240), // menu
    makeColorRef(255, 255, 255), // window
    makeColorRef(100, 100, 100), // window frame
    makeColorRef(0, 0, 0),       // menu text
    makeColorRef(0, 0, 0),       // window text
    makeColorRef(0, 0, 0),       // caption text
    makeColorRef(180, 180, 180), // active border
    makeColorRef(244, 247, 252), // inactive border
    makeColorRef(171, 171, 171), // application workspace
    makeColorRef(0, 120, 215),   // highlight
    makeColorRef(255, 255, 255), // highlight text
    makeColorRef(240, 240, 240), // button face
    makeColorRef(160, 160, 160), // button shadow
    makeColorRef(109, 109, 109), // gray text
    makeColorRef(0, 0, 0),       // button text
    makeColorRef(0, 0, 0),       // inactive caption text
    makeColorRef(255, 255, 255), // button highlight
    makeColorRef(105, 105, 105), // 3D dark shadow
    makeColorRef(227, 227, 227), // 3D light
    makeColorRef(0, 0, 0),       // info text
    makeColorRef(255, 255, 225), // info background
    makeColorRef(181, 181, 181), // (unused slot 25)
    makeColorRef(0, 102, 204),   // hot light
    makeColorRef(185, 209, 234), // gradient active caption
    makeColorRef(215, 228, 242), // gradient inactive caption
    makeColorRef(51, 153, 255),  // menu highlight
    makeColorRef(240, 240, 240), // menu bar
};

std::array<ColorRef, kSystemColorCount>& colors()
{
    static std::array<ColorRef, kSystemColorCount> table = kStandardColors;
    return table;
}

struct MetricEntry
{
    int32_t index, value;
};

// Frames and captions agree with the window system's own non-client sizes.
constexpr MetricEntry kMetrics[] = {
    {SM_CXVSCROLL, 17}, {SM_CYHSCROLL, 17}, {SM_CYCAPTION, 19},  {SM_CXBORDER, 1},    {SM_CYBORDER, 1},
    {SM_CXDLGFRAME, 3}, {SM_CYDLGFRAME, 3}, {SM_CYVTHUMB, 17},   {SM_CXHTHUMB, 17},   {SM_CXICON, 32},
    {SM_CYICON, 32},    {SM_CXCURSOR, 32},  {SM_CYCURSOR, 32},   {SM_CYMENU, 19},     {SM_CYVSCROLL, 17},
    {SM_CXHSCROLL, 17}, {SM_CXMIN, 112},    {SM_CYMIN, 27},      {SM_CXSIZE, 19},     {SM_CYSIZE, 19},
    {SM_CXFRAME, 4},    {SM_CYFRAME, 4},    {SM_CXDOUBLECLK, 4}, {SM_CYDOUBLECLK, 4}, {SM_CXSMICON, 16},
    {SM_CYSMICON, 16},  {SM_CXDRAG, 4},     {SM_CYDRAG, 4},      {SM_CXMENUCHECK, 15}, {SM_CYMENUCHECK, 15},
};

IRect primaryScreen()
{
    for (const Monitor& m : getMonitors())
        if (m.primary)
            return m.rect;
    std::vector<Monitor> all = getMonitors();
    return all.empty() ? IRect{0, 0, 1024, 768} : all.front().rect;
}

} // namespace

ColorRef getSysColor(int32_t index)
{
    return index >= 0 && index < kSystemColorCount ? colors()[size_t(index)] : 0;
}

void setSysColors(int32_t count, const int32_t* indexes, const ColorRef* values)
{
    for (int32_t i = 0; i < count; ++i)
        if (indexes[i] >= 0 && indexes[i] < kSystemColorCount)
            colors()[size_t(indexes[i])] = values[i] & 0xFFFFFF;
    // Sent, not posted: the system tells every top-level window before it returns.
    std::vector<WindowObject*> tops = detail::sys().topLevels;
    for (WindowObject* w : tops)
        if (detail::alive(w))
            sendMessage(w, WM_SYSCOLORCHANGE, 0, 0);
}

void resetSysColors() { colors() = kStandardColors; }

int32_t getSystemMetrics(int32_t index)
{
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN: {
        IRect r = primaryScreen();
        return r.right - r.left;
    }
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN: {
        IRect r = primaryScreen();
        return r.bottom - r.top;
    }
    case SM_CMONITORS:
        return std::max<int32_t>(1, int32_t(getMonitors().size()));
    default:
        break;
    }
    for (const MetricEntry& e : kMetrics)
        if (e.index == index)
            return e.value;
    return 0;
}

} // namespace platform
