// A stand-in for the optional sample-conversion module: it answers the
// version it was built with and hands out a converter that tells itself apart.

#include "sampler/files/IntFloatConverterGeneric.h"

namespace {

class MarkedConverter : public IntFloatConverterGeneric
{
public:
    int32_t query1() override { return 7; }
};

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t CheckIntFloatConverter()
{
    return CONVERTER_MODULE_VERSION;
}

extern "C" __attribute__((visibility("default"))) BaseModule* CreateIntFloatConverter(BaseModule* generic,
                                                                                      int32_t argument)
{
    if (argument != 0)
        return nullptr;
    // The caller releases only what it gets back.
    if (generic)
        generic->release();
    return new MarkedConverter();
}
