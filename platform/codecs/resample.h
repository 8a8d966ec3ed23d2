#pragma once
// Filtered rescaling of a picture with a box filter (Schumacher's general
// filtered rescale, box of radius 0.5), done separably: first the rows into
// an intermediate picture of the new width and the old height, then the
// columns. Reducing, each output pixel is the average of the source pixels
// within half an output pixel of its centre.
#include "common/image.h"

namespace codecs {

// Returns the picture scaled to newWidth x newHeight (each at least 1; an
// empty source or a size below 1 gives an empty picture). The colour
// channels are resampled, the result is opaque.
Image BoxResample(const Image& source, int newWidth, int newHeight);

}  // namespace codecs
