#include "sampler/kernels/RenderPipeline.h"
