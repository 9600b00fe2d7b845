#pragma once
// For test programs that make samplers in their own process with a GUI of
// their own: the editor layer's process-wide start-up for plug-in instances
// (its application, released only at a module's unload) stays out of them.
// Included by one source file of such a program.

#include <gtest/gtest.h>

#include "sampler/plugin/VstSampler.h"

namespace testsupport {

class NoPluginGlobals : public testing::Environment
{
public:
    void SetUp() override { Tessel::setGlobalsHooks(nullptr); }
};

inline testing::Environment* const noPluginGlobals = testing::AddGlobalTestEnvironment(new NoPluginGlobals);

} // namespace testsupport
