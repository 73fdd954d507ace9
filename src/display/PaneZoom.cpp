/*
 * Keeps a zoom factor and the window's top left corner as fractions, and turns them into picture
 * pixels on request. zoomAt and pan change the window and finish in clampWindow, which holds it
 * inside the picture. pictureAt is the pane-to-picture mapping that zoomAt builds on.
 */
#include "display/PaneZoom.h"

#include <algorithm>
#include <cmath>

namespace display {

namespace {

// Where `v` lies along [start, start + length), as a fraction held to 0..1.
double along(double v, int start, int length) {
    if (length <= 0) return 0.5;
    return std::clamp((v - start) / length, 0.0, 1.0);
}

}  // namespace

PaneZoom::SourceRect PaneZoom::source(int width, int height) const {
    if (width <= 0 || height <= 0) return {};
    SourceRect s;
    s.width = std::clamp(int(std::lround(width / factor_)), 1, width);
    s.height = std::clamp(int(std::lround(height / factor_)), 1, height);
    // Size and corner are rounded separately, so the corner is held back: width 3 at factor 2 and
    // x_ 0.5 gives size 2 and corner 2, which becomes 1.
    s.x = std::clamp(int(std::lround(x_ * width)), 0, width - s.width);
    s.y = std::clamp(int(std::lround(y_ * height)), 0, height - s.height);
    return s;
}

void PaneZoom::pictureAt(double x, double y, const PaneRect& dest, double* fx, double* fy) const {
    *fx = x_ + along(x, dest.x, dest.width) / factor_;
    *fy = y_ + along(y, dest.y, dest.height) / factor_;
}

void PaneZoom::zoomAt(double notches, double x, double y, const PaneRect& dest) {
    if (!std::isfinite(notches)) return;
    double fx = 0, fy = 0;
    pictureAt(x, y, dest, &fx, &fy);
    const double u = along(x, dest.x, dest.width), v = along(y, dest.y, dest.height);
    factor_ = std::clamp(factor_ * std::pow(kStepFactor, notches), 1.0, kMaxFactor);
    // Solves pictureAt for the corner: one notch in at the centre from factor 1 gives 0.5 - 0.5 /
    // 1.25 = 0.1.
    x_ = fx - u / factor_;
    y_ = fy - v / factor_;
    clampWindow();
}

void PaneZoom::pan(double dx, double dy, const PaneRect& dest) {
    if (!zoomed() || dest.width <= 0 || dest.height <= 0) return;
    x_ -= dx / dest.width / factor_;
    y_ -= dy / dest.height / factor_;
    clampWindow();
}

void PaneZoom::reset() {
    factor_ = 1.0;
    x_ = y_ = 0;
}

void PaneZoom::clampWindow() {
    const double span = 1.0 / factor_;
    x_ = std::clamp(x_, 0.0, 1.0 - span);
    y_ = std::clamp(y_, 0.0, 1.0 - span);
    if (factor_ <= 1.0) x_ = y_ = 0;
}

}  // namespace display
