// Status bar below the emulated screen: messages, drive lights, the machine
// text, the floppy controller's state, frame skips and the recording light;
// without a bar, a small drive light over the picture's top-right corner.
#pragma once

#include <SDL.h>

enum DriveLedState : int { LED_STATE_OFF = 0, LED_STATE_ON = 1, LED_STATE_ON_BUSY = 2 };

// Layout
int Statusbar_GetHeightForSize(int width, int height);
int Statusbar_SetHeight(int width, int height);
int Statusbar_GetHeight();
void Statusbar_Init(SDL_Surface *surface);
// Frees the queued messages and the overlay backup (at shut-down).
void Statusbar_UnInit();

// What the bar shows
void Statusbar_AddMessage(const char *text, int milliseconds); // 0 ms: 2500 ms
void Statusbar_SetFloppyLed(int drive, DriveLedState state); // drive 0 = A, 1 = B
void Statusbar_EnableHDLed(DriveLedState state);             // lit now, out 500 ms later
void Statusbar_UpdateInfo();                                 // recompose the machine text
const char *Statusbar_GetMachineText();

// Once per converted frame: redraws what changed and returns its rectangle
// (null when nothing changed); with updateNow shows it at once and returns null.
const SDL_Rect *Statusbar_Update(SDL_Surface *surface, bool updateNow);
// The picture under the corner light, around each ST frame
void Statusbar_SaveOverlay(SDL_Surface *surface);
void Statusbar_RestoreOverlay(SDL_Surface *surface);
