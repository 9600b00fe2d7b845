// The import tests make samplers in their own process with a GUI of their
// own: the editor layer's process-wide start-up for plug-in instances (its
// application, released only at a module's unload) stays out of them.

#include <gtest/gtest.h>

#include "sampler/plugin/VstSampler.h"

namespace {

class NoPluginGlobals : public testing::Environment
{
public:
    void SetUp() override { Tessel::setGlobalsHooks(nullptr); }
};

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(new NoPluginGlobals);

} // namespace
