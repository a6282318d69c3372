// The two bitmap fonts of the status bar and the dialogs: 5 x 8 and 10 x 16
// pixel cells for the printable ASCII characters and the dialogs' symbols. The small one is drawn in
// this project; the big one is made from it by doubling with smoothed
// diagonals.
#pragma once

#include <SDL.h>

#include <cstdint>

enum class TextFontSize { Small, Big };

struct TextFontCell {
	int w, h;
};
TextFontCell TextFont_CellSize(TextFontSize size);
// The font for a surface: the big one from 640 x 400 up
TextFontSize TextFont_ForSurface(const SDL_Surface *surface);
// True when pixel (x, y) of the character's cell is set. Codes 1-5 and 12-15
// are the dialogs' symbols (arrows up, down, right, left, directory mark;
// radio circle empty and filled, check box empty and ticked); other codes
// outside the printable range are blank.
bool TextFont_Pixel(TextFontSize size, unsigned char c, int x, int y);
// Draws the text's set pixels in the colour at (x, y), clipped to the surface.
void TextFont_DrawText(SDL_Surface *surface, TextFontSize size, int x, int y, const char *text, uint32_t colour);
