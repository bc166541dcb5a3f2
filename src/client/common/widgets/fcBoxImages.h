#pragma once
// The pictures of the suite's boxes, drawn rather than shipped: the document images of the title
// panels (error, success, information, warning) and the small glyphs of the box buttons.
#include "client/common/ucPrompter.h"

#include <QIcon>
#include <QPixmap>

namespace vx::client {

// A document with a red cross, a blue tick, a blue "i" or a red "!", drawn into a 33 x 28 picture.
QPixmap BoxImagePixmap(TBoxImage image);

enum class TButtonGlyph { Close, Accept, Refuse, Cancel };
// A 16 x 16 glyph: a cross for Close and Refuse, a tick for Accept, a barred circle for Cancel.
QIcon ButtonGlyphIcon(TButtonGlyph glyph);

} // namespace vx::client
