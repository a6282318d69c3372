// The dialog engine: modal dialogs drawn into the host surface with the
// built-in fonts, run by mouse, keyboard and joystick until an object ends
// them. Callers pause the emulation around a run; the engine pauses nothing.
#pragma once

#include <SDL.h>

#include <cstdint>

struct HostEvent;

// Object types
enum DialogObjectType : int32_t {
	SGBOX = 0,        // filled rectangle with a 3D edge
	SGTEXT = 1,       // text
	SGEDITFIELD = 2,  // editable text with an underline
	SGBUTTON = 3,     // box with centred text
	SGRADIOBUT = 4,   // radio glyph and text
	SGCHECKBOX = 5,   // check glyph and text
	SGPOPUP = 6,      // box with text and a down arrow
	SGSCROLLBAR = 7,  // slider of a scroll bar
	SGSTOP = -1,      // ends the array
};

// Object flags
constexpr uint32_t SG_TOUCHEXIT = 1; // ends the run as soon as the left button goes down on it
constexpr uint32_t SG_EXIT = 2;      // activation ends the run; focusable
constexpr uint32_t SG_DEFAULT = 4;   // takes the focus when the dialog opens
constexpr uint32_t SG_CANCEL = 8;    // chosen by Escape

// Object states
constexpr uint32_t SG_SELECTED = 1;  // ticked, chosen or pressed
constexpr uint32_t SG_MOUSEDOWN = 2; // a scroll bar held by the left button
constexpr uint32_t SG_FOCUSED = 4;   // keyboard focus
constexpr uint32_t SG_WASFOCUSED = 8; // only while an object that just lost the focus is redrawn

// One object; positions and sizes in character cells, object 0's position
// absolute, the others' relative to it. A scroll bar's h is its slider's
// offset from the track's top and w its length, both in pixels.
struct DialogObject {
	int32_t type;
	uint32_t flags;
	uint32_t state;
	int32_t x, y;
	int32_t w, h;
	char *text;        // not owned; may be null for boxes and scroll bars
	int32_t shortcut;  // upper-case shortcut character, 0 for none
};

// Results of SDLGUI_DoDialog other than an object's index
enum DialogResult : int {
	SDLGUI_ERROR = -1,           // the surface is too small, or no event can arrive any more
	SDLGUI_QUIT = -2,            // a quit of the host (the window closed, a signal); the quit request is set
	SDLGUI_UNKNOWNEVENT = -3,    // an event the engine does not handle (copied out)
	SDLGUI_NOTFOUND = -4,        // quitting, or no object chosen
};

// Fonts and target surface
int SDLGUI_InitFonts();
int SDLGUI_FreeFonts();
int SDLGUI_SetScreen(SDL_Surface *surface);
void SDLGUI_GetCellSize(int *w, int *h);
// The dialog surface's pixel under a window position (the pointer's)
void SDLGUI_ToSurface(int wx, int wy, int *x, int *y);
void SDLGUI_CenterDialog(DialogObject *dialog);
void SDLGUI_DrawText(int x, int y, const char *text);

// Drawing and running
void SDLGUI_DrawDialog(const DialogObject *dialog);
int SDLGUI_DoDialog(DialogObject *dialog, HostEvent *event_out, bool keep_current);

// A dialog waits for the user's events while one of these lives: the
// engine's runs (a field being edited included) and the windows that read
// a key themselves. The machine stands where the dialog's owner left it,
// with what the dialog holds not yet applied or undone (the settings'
// edits): the auto-save of a quit taken meanwhile waits until it has gone.
class SDLGUI_Modal {
public:
	SDLGUI_Modal();
	~SDLGUI_Modal();
	SDLGUI_Modal(const SDLGUI_Modal &) = delete;
	SDLGUI_Modal &operator=(const SDLGUI_Modal &) = delete;
};
bool SDLGUI_DialogRunning();
// For a dialog's event loop: whether `event`, a quit of the host (the
// window's close, a signal), ends it. The program takes it at once, as its
// own event loop would (Main_TakeHostQuit: no question for a signal; for a
// close the auto-save, or the quit question over the dialog, or the quit):
// true when the program now ends, and so the dialog and every dialog after
// it (the quit request is set); false for any other event and for a close
// whose question the user declined (the dialog goes on).
bool SDLGUI_EndsForQuit(const HostEvent &event);

// Whether a dialog can ask anyone: false in a headless run (no window),
// where nobody could answer and the callers take their defined answer
// instead, unless dialogs were asked for there (tests that script the
// user's events); false too for a guest's remote line, in a window as
// headless.
bool SDLGUI_CanAsk();
void SDLGUI_AskWhenHeadless(bool ask);

// The pointer's visibility, read and set around dialogs
bool SDLGUI_ShowPointer(bool show);

// For the engine's tests: the object under a surface position (-4: none)
int SDLGui_ObjectAt(const DialogObject *dialog, int x, int y);
