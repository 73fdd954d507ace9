#pragma once

#include <QImage>
#include <string>

#include "display/PaneRenderer.h"

// The fast path: the decoder writes a 32-bit picture, whose visible part is
// copied out under the pane's lock (one row copy, the shortest hold there
// is) and scaled once, bilinear, straight into the pane while painting by
// the raster engine's vectorised scaler. Scaling it first into a pane-sized
// image with libswscale was measured 10 to 30 times slower for 32-bit
// pictures (bench/display).
class DirectDrawPaneRenderer : public PaneRenderer {
  public:
    // Checks that the screen can take the fast path; false with the reason
    // when it cannot (no screen, or fewer than 24 bits per pixel).
    bool start(std::string* whyNot);

    RendererKind kind() const override { return RendererKind::DirectDraw; }
    const char* name() const override { return "DirectDraw"; }
    int bitsPerPixel() const override { return 32; }
    void capture(const media::PanePicture& picture, const display::PaneZoom::SourceRect& source,
                 const QRect& dest) override;
    bool draw(QPainter& painter, const QRect& dest) override;
    void release() override { image_ = QImage(); }

  private:
    QImage image_;  // the captured part of the picture; user-interface thread only
};
