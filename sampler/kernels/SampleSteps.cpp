#include "sampler/kernels/SampleSteps.h"
