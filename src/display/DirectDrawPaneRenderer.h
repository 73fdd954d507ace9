#pragma once

#include <QImage>
#include <string>
#include <vector>

#include "display/PaneRenderer.h"

struct SwsContext;

// The fast path: the 32-bit picture is scaled once, by libswscale, into an
// image of exactly the size it is drawn at, which painting then copies as it
// is. When the picture shrinks (a wall of panes) it is scaled straight out of
// the picture memory under the pane's lock, which costs less than copying it
// out; when it grows, the visible part is copied out under the lock and
// scaled after the lock is released.
class DirectDrawPaneRenderer : public PaneRenderer {
  public:
    DirectDrawPaneRenderer() = default;
    ~DirectDrawPaneRenderer() override;

    // Checks that libswscale scales between the 32-bit formats here; false
    // with the reason when it does not.
    bool start(std::string* whyNot);

    RendererKind kind() const override { return RendererKind::DirectDraw; }
    const char* name() const override { return "DirectDraw"; }
    int bitsPerPixel() const override { return 32; }
    void capture(const media::PanePicture& picture, const display::PaneZoom::SourceRect& source,
                 const QRect& dest) override;
    bool draw(QPainter& painter, const QRect& dest) override;
    void release() override;

  private:
    bool scale(const uint8_t* from, int pitch, int bitsPerPixel, int width, int height,
               const QSize& to);

    // User-interface thread only.
    SwsContext* sws_ = nullptr;
    QImage frame_;                 // the picture at the size it is drawn
    std::vector<uint8_t> staged_;  // the visible part, copied out when it grows
    int stagedWidth_ = 0, stagedHeight_ = 0, stagedBits_ = 0;
    QSize stagedTo_;
    bool pendingScale_ = false;
};
