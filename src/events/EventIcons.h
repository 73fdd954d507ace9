#pragma once

#include <QIcon>
#include <array>

// The 16 x 16 icons of the event list rows, drawn from the program's own SVG
// pictures: 0 alarm input, 1 both, 2 motion, 3 log entry, 4 neither bit.
namespace events {

// Made afresh on each call (keep them: rendering takes a moment).
std::array<QIcon, 5> eventIcons();

}  // namespace events
