// Samplers here are made in process, without the plug-in's start-up.
#include "tests/support/NoPluginGlobals.h"
