/*
 * Instantiates the render kernels for mono layout with no filter.
 */
#include "sampler/kernels/KernelFamilyImpl.h"

TESSEL_INSTANTIATE_KERNELS(RenderLayout::mono, RenderFilter::none)
