/*
 * Instantiates the render kernels for multichannel layout with no filter.
 */
#include "sampler/kernels/KernelFamilyImpl.h"

TESSEL_INSTANTIATE_KERNELS(RenderLayout::multichannel, RenderFilter::none)
