#pragma once

// The two ways a video pane draws its picture: "GDI" keeps a 24-bit picture
// and stretches it while painting; "DirectDraw" keeps a 32-bit picture and
// scales it once to the pane's size (the fast path).
enum class RendererKind { Gdi, DirectDraw };
