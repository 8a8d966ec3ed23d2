#pragma once
// Toolkit side of the graphics API, for the other Qt files of platform/.
#include <QImage>

#include "platform/graphics.h"

namespace platform {

struct Bitmap::Impl {
    // Premultiplied ARGB (or RGB32 for pictures without alpha): what QPainter
    // composes fastest.
    QImage image;
};

inline const QImage& QImageOf(const Bitmap& b) { return b.impl()->image; }

}  // namespace platform
