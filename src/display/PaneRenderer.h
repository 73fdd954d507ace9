#pragma once

#include <QRect>
#include <functional>
#include <memory>
#include <string>

#include "display/PaneZoom.h"
#include "display/RendererKind.h"

class QPainter;

namespace media {
class PanePicture;
}

// How a video pane puts its picture on screen. Painting runs in two steps on
// the user-interface thread: `capture` with the pane's lock held takes what
// it needs from the picture memory (kept as short as it can be: decoders of
// that pane wait meanwhile), then `draw` with the lock released puts it into
// the pane.
class PaneRenderer {
  public:
    virtual ~PaneRenderer() = default;

    virtual RendererKind kind() const = 0;
    // "GDI" or "DirectDraw", for diagnostic lines.
    virtual const char* name() const = 0;
    // Bits per pixel of the picture memory this renderer wants: 24 or 32.
    virtual int bitsPerPixel() const = 0;

    // Takes the `source` part of `picture` (picture pixels) for drawing into
    // `dest` (pane pixels). Called with the pane's lock held.
    virtual void capture(const media::PanePicture& picture,
                         const display::PaneZoom::SourceRect& source, const QRect& dest) = 0;
    // Draws what the last capture took into `dest`; false when there was
    // nothing to draw. Called without the lock.
    virtual bool draw(QPainter& painter, const QRect& dest) = 0;
    // Frees what was captured (the pane was reset).
    virtual void release() = 0;
};

// Makes a renderer of `kind`, or null with the reason in `whyNot` when that
// kind cannot be used here. The pane manager tries the fast path first and
// falls back to GDI; tests give their own factory to see the fallback.
using PaneRendererFactory =
    std::function<std::unique_ptr<PaneRenderer>(RendererKind kind, std::string* whyNot)>;

// The factory of the program: GDI always; DirectDraw when the screen has at
// least 24 bits per pixel.
std::unique_ptr<PaneRenderer> makePaneRenderer(RendererKind kind, std::string* whyNot);
