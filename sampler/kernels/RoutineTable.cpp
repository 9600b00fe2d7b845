#include "sampler/kernels/RoutineTable.h"

namespace {

constexpr RoutineTable makeTable()
{
    RoutineTable table{};
    for (auto& entry : table)
        entry = &renderGeneric;
    return table;
}

} // namespace

constinit const RoutineTable kRenderRoutines = makeTable();

RenderRoutine findRenderRoutine(int32_t layout, int32_t filter, int32_t routings)
{
    if (layout < 0 || layout >= kRenderLayoutCount || filter < 0 || filter >= kRenderFilterCount || routings < 0 ||
        routings > kMaxRoutings)
        return nullptr;
    return kRenderRoutines[routineIndex(RenderLayout(layout), RenderFilter(filter), routings)];
}
