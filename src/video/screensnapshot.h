// Screenshots: the host surface saved as a numbered PNG file in the working
// directory (a BMP file when the PNG cannot be written), and the PNG writer
// that AVI recording shares.
#pragma once

#include <SDL.h>

#include <cstdio>

void ScreenSnapShot_SaveScreen();
// Writes the surface, less the crops, as one PNG image at the file's
// position: the bytes it added, or -1 on any failure.
long ScreenSnapShot_WritePng(SDL_Surface *surface, FILE *file, int level, int filter, int left, int right,
			     int upper, int lower);
// The number the next screenshot in a directory gets (largest "grabNNNN" + 1).
int ScreenSnapShot_NextNumber(const char *directory);
