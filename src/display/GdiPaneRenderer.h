#pragma once

#include <QImage>

#include "display/PaneRenderer.h"

// The raster path: the picture (24-bit, as the decoder wrote it) is copied
// out under the pane's lock and stretched while painting, nearest pixel, as a
// plain bitmap stretch would. Works for 32-bit pictures too.
class GdiPaneRenderer : public PaneRenderer {
  public:
    RendererKind kind() const override { return RendererKind::Gdi; }
    const char* name() const override { return "GDI"; }
    int bitsPerPixel() const override { return 24; }
    void capture(const media::PanePicture& picture, const display::PaneZoom::SourceRect& source,
                 const QRect& dest) override;
    bool draw(QPainter& painter, const QRect& dest) override;
    void release() override { image_ = QImage(); }

  private:
    QImage image_;  // the captured part of the picture; user-interface thread only
};
