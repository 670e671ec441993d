// The loading and title screen: the title picture on black, a message in the
// top-left corner and the version label.
#pragma once

// Draws the screen over the whole view of the current projection; a
// non-empty message is also logged. The picture is a square half the
// view's height in its middle, or, when `picture` is given, the square
// {left, top, right, bottom} in fractions of the view (0,0 its top left).
void draw_loading_screen(const char *message, const float *picture = nullptr);
