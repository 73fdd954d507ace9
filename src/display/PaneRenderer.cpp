/*
 * Builds the renderer asked for; a DirectDraw one is handed out only once its start succeeds, else
 * null is returned.
 */
#include "display/PaneRenderer.h"

#include "display/DirectDrawPaneRenderer.h"
#include "display/GdiPaneRenderer.h"

std::unique_ptr<PaneRenderer> makePaneRenderer(RendererKind kind, std::string* whyNot) {
    if (kind == RendererKind::Gdi) return std::make_unique<GdiPaneRenderer>();
    auto fast = std::make_unique<DirectDrawPaneRenderer>();
    if (!fast->start(whyNot)) return nullptr;
    return fast;
}
