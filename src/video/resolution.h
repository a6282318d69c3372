// Host desktop size and the host video modes a window may take.
#pragma once

extern int DesktopWidth, DesktopHeight; // measured once at start-up

void Resolution_Init();
void Resolution_GetDesktopSize(int *width, int *height);
void Resolution_GetMaxSize(int *width, int *height, int bitsPerPixel, bool keep);
void Resolution_PickMode(int *width, int *height, int bitsPerPixel, bool keep);
