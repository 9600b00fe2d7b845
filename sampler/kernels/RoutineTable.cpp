/*
 * Instantiates one kernel per combination of layout, filter and routing count, places their
 * addresses in a table at compile time, and looks them up by the same index formula.
 */
#include "sampler/kernels/RoutineTable.h"

#include <cstddef>
#include <utility>

#include "sampler/kernels/KernelFamily.h"

namespace {

template <RenderLayout L, RenderFilter F, int32_t... N>
constexpr void placeGroup(RoutineTable& table, std::integer_sequence<int32_t, N...>)
{
    ((table[std::size_t(routineIndex(L, F, N))] = &render::renderKernel<L, F, N>), ...);
}

template <RenderLayout L>
constexpr void placeLayout(RoutineTable& table)
{
    constexpr auto counts = std::make_integer_sequence<int32_t, kRoutingsPerGroup>{};
    placeGroup<L, RenderFilter::none>(table, counts);
    placeGroup<L, RenderFilter::twoPole>(table, counts);
    placeGroup<L, RenderFilter::ladder>(table, counts);
    placeGroup<L, RenderFilter::object>(table, counts);
}

constexpr RoutineTable makeTable()
{
    // Entries start null, so a layout or filter missing from the calls below would stay null.
    RoutineTable table{};
    placeLayout<RenderLayout::mono>(table);
    placeLayout<RenderLayout::stereo>(table);
    placeLayout<RenderLayout::multichannel>(table);
    return table;
}

} // namespace

constinit const RoutineTable kRenderRoutines = makeTable();

RenderRoutine findRenderRoutine(int32_t layout, int32_t filter, int32_t routings)
{
    // Each value is checked by itself: a routing count of kMaxRoutings + 1 could still index
    // inside the table, at the next filter's first kernel.
    if (layout < 0 || layout >= kRenderLayoutCount || filter < 0 || filter >= kRenderFilterCount || routings < 0 ||
        routings > kMaxRoutings)
        return nullptr;
    return kRenderRoutines[routineIndex(RenderLayout(layout), RenderFilter(filter), routings)];
}
