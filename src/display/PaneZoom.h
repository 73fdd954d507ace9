#pragma once

#include "display/PaneRect.h"

namespace display {

// The digital zoom of one pane: which part of the picture is shown in the
// picture's place in the pane. At factor 1 the whole picture; at factor f a
// window of 1/f of its width and height, which the user pans by dragging.
// Positions are fractions of the picture, so a change of the picture size
// keeps the view.
class PaneZoom {
  public:
    static constexpr double kMaxFactor = 8.0;
    static constexpr double kStepFactor = 1.25;  // per wheel notch

    // The visible part of the picture, in fractions of its width and height.
    struct Window {
        double x = 0;
        double y = 0;
        double width = 1;
        double height = 1;
    };
    // The visible part in picture pixels.
    struct SourceRect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;

        bool operator==(const SourceRect&) const = default;
    };

    double factor() const { return factor_; }
    bool zoomed() const { return factor_ > 1.0; }
    Window window() const { return {x_, y_, 1.0 / factor_, 1.0 / factor_}; }
    // The visible part of a `width` x `height` picture, whole pixels, at least
    // one pixel each way.
    SourceRect source(int width, int height) const;

    // Zooms by `notches` wheel notches (positive: in), keeping the picture
    // point under (`x`, `y`) (pane pixels) where it is. `dest` is where the
    // picture is drawn; a point outside it counts as its nearest edge.
    void zoomAt(double notches, double x, double y, const PaneRect& dest);
    // Moves the picture with the pointer by (`dx`, `dy`) pane pixels.
    void pan(double dx, double dy, const PaneRect& dest);
    // Maps a pane point to the picture point shown there, in fractions of the
    // picture.
    void pictureAt(double x, double y, const PaneRect& dest, double* fx, double* fy) const;
    void reset();

  private:
    void clampWindow();

    double factor_ = 1.0;
    double x_ = 0;  // top left of the window, in fractions of the picture
    double y_ = 0;
};

}  // namespace display
