// The dialog engine: fonts, drawing of the objects, hit test, focus,
// activation, the edit loop and the modal run.
#include "gui/sdlgui.h"

#include "gui/control.h"
#include "host/hostdisplay.h"
#include "host/hostevents.h"
#include "host/hostjoystick.h"
#include "main.h"
#include "video/screen.h"
#include "video/textfont.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

SDL_Surface *SmallFont = nullptr; // 80 x 128: 16 x 16 cells of 5 x 8
SDL_Surface *BigFont = nullptr;   // 160 x 256: 16 x 16 cells of 10 x 16
// The surface that the drawing functions write to, set by SDLGUI_SetScreen. It is borrowed:
// nothing here frees it.
SDL_Surface *Target = nullptr;
SDL_Surface *Font = nullptr;      // the one selected for the target
// Size of one character cell in pixels. Dialog coordinates count in these cells. Both stay 0 until
// SDLGUI_SetScreen has succeeded once.
int CellW = 0, CellH = 0;
bool PointerShown = true;
bool AskWhenHeadless = false; // dialogs run without a window too (scripted tests)

// Pixel values already mapped to the target's format. They are valid for that format only, so
// SDLGUI_SetScreen computes them again for each new surface.
struct Colours {
	Uint32 background, focus, light, dark, editfield, cursor, slider, slider_top, slider_bottom, underline;
} Colour{};

// The object found under the pointer at the start of the last run
int CurrentObject = SDLGUI_NOTFOUND;

// A mouse press that ended an edit: it goes on to the dialog as well, so
// the first click on a button after typing presses that button
HostEvent EditEndingPress{};
// Tells whether the stored press is still waiting. SDLGUI_DoDialog clears it when it takes the
// press, so one click is delivered once.
bool EditEndingPressPending = false;

// How many dialogs wait for the user's events now (nested: an alert over a
// dialog's action, a field edited in a run)
int ModalDepth = 0;

// Draws the 256 characters into one 8-bit surface, 16 to a row. Character 65 lies in row 4, column
// 1, which in the small font is pixel (5, 32). The surface belongs to the caller; null is returned
// if it cannot be created.
SDL_Surface *BuildFont(TextFontSize size)
{
	const TextFontCell cell = TextFont_CellSize(size);
	SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, 16 * cell.w, 16 * cell.h, 8, 0, 0, 0, 0);
	if (!s) {
		fprintf(stderr, "Failed to allocate bitmap: %s", SDL_GetError());
		return nullptr;
	}
	// Index 0 is the paper and index 1 the ink. The colour key set below makes index 0
	// transparent, so text is drawn over whatever background is already there.
	SDL_Color palette[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
	SDL_SetColors(s, palette, 0, 2);
	SDL_LockSurface(s);
	auto *pixels = static_cast<uint8_t *>(s->pixels);
	for (int c = 0; c < 256; c++)
		for (int y = 0; y < cell.h; y++)
			for (int x = 0; x < cell.w; x++)
				pixels[((c / 16) * cell.h + y) * s->pitch + (c % 16) * cell.w + x] =
					TextFont_Pixel(size, static_cast<unsigned char>(c), x, y) ? 1 : 0;
	SDL_UnlockSurface(s);
	SDL_SetColorKey(s, SDL_SRCCOLORKEY | SDL_RLEACCEL, 0);
	return s;
}

// Copies pixels between two surfaces of one format as they are (a blit
// would blend by the alpha channel of the host surface's format).
void CopyPixels(SDL_Surface *from, int fx, int fy, SDL_Surface *to, int tx, int ty, int w, int h)
{
	// One pixel size is used for both sides, so the two surfaces must have the same format.
	const int bpp = from->format->BytesPerPixel;
	for (int row = 0; row < h; row++) {
		const int sy = fy + row, dy = ty + row;
		if (sy < 0 || sy >= from->h || dy < 0 || dy >= to->h)
			continue;
		// Columns outside either surface are left out. With fx = -3, tx = 0 and w = 10 the copy
		// starts at column 3 and moves 7 pixels, provided both surfaces are wide enough on the
		// right.
		const int x0 = std::max({0, -fx, -tx});
		const int x1 = std::min({w, from->w - fx, to->w - tx});
		if (x1 > x0)
			memcpy(static_cast<uint8_t *>(to->pixels) + dy * to->pitch + (tx + x0) * bpp,
			       static_cast<const uint8_t *>(from->pixels) + sy * from->pitch + (fx + x0) * bpp,
			       static_cast<size_t>(x1 - x0) * bpp);
	}
}

void Present()
{
	// Drawing into another surface than the host's changes only that surface; nothing has to be
	// brought to the window.
	if (Target && Target == HostScreen.Surface)
		Screen_PresentGl();
}

void FillRect(int x, int y, int w, int h, Uint32 colour)
{
	// Negative sizes become 0, because converting them to Uint16 would turn them into very large
	// ones.
	SDL_Rect r = {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w > 0 ? w : 0),
		      static_cast<Uint16>(h > 0 ? h : 0)};
	SDL_FillRect(Target, &r, colour);
}

// Draws a text at a pixel position; with shortcuts, "_" underlines the
// next character's cell instead of being drawn.
void PaintString(int x, int y, const char *text, bool shortcuts)
{
	if (!text)
		return;
	for (; *text; text++) {
		const auto c = static_cast<unsigned char>(*text);
		if (shortcuts && c == '_') {
			// The line is drawn before its character, which is then blitted over it with a
			// transparent background, so both remain visible. In the 16-pixel font it lies one row
			// above the bottom of the cell, in the 8-pixel font on the last row.
			FillRect(x, CellH > 15 ? y + CellH - 2 : y + CellH - 1, CellW, 1, Colour.underline);
			continue;
		}
		SDL_Rect src = {static_cast<Sint16>((c % 16) * CellW), static_cast<Sint16>((c / 16) * CellH),
				static_cast<Uint16>(CellW), static_cast<Uint16>(CellH)};
		SDL_Rect dst = {static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
		SDL_BlitSurface(Font, &src, Target, &dst);
		x += CellW;
	}
}

// Counts the cells that PaintString will fill, so the two have to treat underscores alike:
// "_Enabled" gives 7 with shortcuts and 8 without. A null text gives 0.
int TextLength(const char *text, bool shortcuts)
{
	int n = 0;
	for (; text && *text; text++)
		if (!shortcuts || *text != '_')
			n++;
	return n;
}

// An object's rectangle in surface pixels
SDL_Rect ObjectRect(const DialogObject *dialog, int i)
{
	// Object 0 holds the position of the whole dialog; the others are relative to it. With
	// 10-pixel cells, a dialog at x = 15 and an object at x = 4 give pixel 190.
	int x = dialog[i].x * CellW, y = dialog[i].y * CellH;
	if (i > 0) {
		x += dialog[0].x * CellW;
		y += dialog[0].y * CellH;
	}
	return {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(dialog[i].w * CellW),
		static_cast<Uint16>(dialog[i].h * CellH)};
}

void PaintFrame(const DialogObject *dialog, int i)
{
	const SDL_Rect r = ObjectRect(dialog, i);
	const DialogObject &o = dialog[i];
	FillRect(r.x, r.y, r.w, r.h, (o.state & SG_FOCUSED) ? Colour.focus : Colour.background);
	// Light above and dark below looks raised. Swapping them for a selected object makes it look
	// pressed in.
	const Uint32 upper = (o.state & SG_SELECTED) ? Colour.dark : Colour.light;
	const Uint32 lower = (o.state & SG_SELECTED) ? Colour.light : Colour.dark;
	// The outer frame is drawn inside the rectangle of object 0, because SDLGUI_DoDialog saves and
	// restores exactly that area; a line outside it would stay on the screen. Inner boxes draw
	// their edges one pixel outside, which leaves their cells free for text.
	if (i == 0) {
		FillRect(r.x, r.y, r.w, 1, upper);
		FillRect(r.x, r.y, 1, r.h, upper);
		FillRect(r.x, r.y + r.h - 1, r.w, 1, lower);
		FillRect(r.x + r.w - 1, r.y, 1, r.h, lower);
	} else {
		FillRect(r.x, r.y - 1, r.w, 1, upper);
		FillRect(r.x - 1, r.y, 1, r.h, upper);
		FillRect(r.x, r.y + r.h, r.w, 1, lower);
		FillRect(r.x + r.w, r.y, 1, r.h, lower);
	}
}

// Radio buttons and check boxes: state glyph, blank, text
void PaintToggle(const DialogObject *dialog, int i, char glyph)
{
	const SDL_Rect r = ObjectRect(dialog, i);
	const DialogObject &o = dialog[i];
	// An object that just lost the focus has to have the highlight erased. With neither flag set
	// nothing is filled, as the box below has already painted the background.
	if (o.state & SG_WASFOCUSED)
		FillRect(r.x, r.y, r.w, r.h, Colour.background);
	else if (o.state & SG_FOCUSED)
		FillRect(r.x, r.y, r.w, r.h, Colour.focus);
	char line[256];
	snprintf(line, sizeof(line), "%c %s", glyph, o.text ? o.text : "");
	PaintString(r.x, r.y, line, true);
}

void PaintObject(const DialogObject *dialog, int i)
{
	const DialogObject &o = dialog[i];
	const SDL_Rect r = ObjectRect(dialog, i);
	switch (o.type) {
	case SGBOX:
		PaintFrame(dialog, i);
		break;
	// Plain text is drawn without a background of its own. Text with SG_EXIT can take the focus,
	// so it needs the bar that shows or removes the highlight.
	case SGTEXT:
		if (o.flags & SG_EXIT)
			FillRect(r.x, r.y, r.w, r.h, (o.state & SG_FOCUSED) ? Colour.focus : Colour.background);
		PaintString(r.x, r.y, o.text, false);
		break;
	case SGEDITFIELD:
		PaintString(r.x, r.y, o.text, false);
		FillRect(r.x, r.y + r.h, r.w, 1, Colour.editfield);
		break;
	case SGBUTTON: {
		PaintFrame(dialog, i);
		const int n = TextLength(o.text, true);
		// Centres the visible characters in whole cells: "Back to main menu" has 17, so in a
		// button 20 wide it starts (20 - 17) / 2 = 1 cell in. A pressed button shifts its text by
		// one pixel each way.
		int x = r.x + ((o.w - n) / 2) * CellW, y = r.y + ((o.h - 1) / 2) * CellH;
		if (o.state & SG_SELECTED) {
			x++;
			y++;
		}
		PaintString(x, y, o.text, true);
		break;
	}
	case SGRADIOBUT:
		// Font characters 12 and 13 are the empty and filled radio button; 14 and 15 below are the
		// same for check boxes.
		PaintToggle(dialog, i, (o.state & SG_SELECTED) ? 13 : 12);
		break;
	case SGCHECKBOX:
		PaintToggle(dialog, i, (o.state & SG_SELECTED) ? 15 : 14);
		break;
	case SGPOPUP: {
		PaintFrame(dialog, i);
		PaintString(r.x, r.y, o.text, true);
		const char arrow[2] = {2, 0};
		PaintString(r.x + (o.w - 1) * CellW, r.y, arrow, false);
		break;
	}
	case SGSCROLLBAR: {
		// A scroll bar uses its fields differently: h is the distance of the slider from the top
		// of its row and w is its height, both in pixels. SDLGui_ObjectAt computes the same area
		// and has to agree with this.
		const int y = r.y + o.h;
		FillRect(r.x, y, CellW, o.w, Colour.slider);
		FillRect(r.x, y, CellW, 1, Colour.slider_top);
		FillRect(r.x, y + o.w - 1, CellW, 1, Colour.slider_bottom);
		break;
	}
	default:
		break;
	}
}

int Count(const DialogObject *dialog)
{
	int n = 0;
	while (dialog[n].type != SGSTOP)
		n++;
	return n;
}

// Edit fields, popups and scroll bars are skipped by the keyboard focus unless they carry SG_EXIT.
bool Focusable(const DialogObject &o)
{
	return o.type == SGBUTTON || o.type == SGRADIOBUT || o.type == SGCHECKBOX || (o.flags & SG_EXIT);
}

int FocusedObject(const DialogObject *dialog)
{
	for (int i = 0; dialog[i].type != SGSTOP; i++)
		if (dialog[i].state & SG_FOCUSED)
			return i;
	return -1;
}

// SG_WASFOCUSED is set just for this one repaint, so that toggles erase their highlight. A
// negative index means that nothing had the focus and is ignored.
void ClearFocus(DialogObject *dialog, int i)
{
	if (i < 0)
		return;
	dialog[i].state &= ~SG_FOCUSED;
	dialog[i].state |= SG_WASFOCUSED;
	PaintObject(dialog, i);
	dialog[i].state &= ~SG_WASFOCUSED;
}

// Moves the focus from `from` forward or backward; returns the new index or 0.
void FocusSearch(DialogObject *dialog, int from, bool forward)
{
	const int n = Count(dialog);
	// The old focus is removed first, wherever it is; `from` is merely where the search starts.
	ClearFocus(dialog, FocusedObject(dialog));
	int i = from;
	for (;;) {
		// Forwards the search wraps from the last object to object 0, backwards from object 1 to
		// the last one. Object 0 can therefore take the focus only when moving forwards.
		if (forward)
			i = i + 1 < n ? i + 1 : 0;
		else
			i = i - 1 > 0 ? i - 1 : n - 1;
		if (Focusable(dialog[i]) && !(i == 0 && !forward)) {
			dialog[i].state |= SG_FOCUSED;
			PaintObject(dialog, i);
			break;
		}
		// Back at the start without a hit: the search ends and no object has the focus.
		if (i == from)
			break;
	}
	Present();
}

void FocusMove(DialogObject *dialog, bool forward)
{
	const int focused = FocusedObject(dialog);
	if (focused >= 0)
		FocusSearch(dialog, focused, forward);
}

// Runs at the start of each dialog run, so labels swapped between runs are read again. Objects
// whose text has no underscore keep the shortcut given in the table, such as '<' on the arrow
// buttons. If a label has several underscores, the last one decides.
void CollectShortcuts(DialogObject *dialog)
{
	bool used[256] = {};
	for (int i = 0; dialog[i].type != SGSTOP; i++) {
		DialogObject &o = dialog[i];
		if ((o.type != SGBUTTON && o.type != SGRADIOBUT && o.type != SGCHECKBOX) || !o.text)
			continue;
		for (const char *p = o.text; *p; p++) {
			if (*p != '_' || !p[1])
				continue;
			// Letters are stored in upper case, as ShortcutCharacter delivers them, so the
			// shortcut works with or without Shift.
			const int c = toupper(static_cast<unsigned char>(p[1]));
			if (used[c]) {
				fprintf(stderr, "ERROR: Duplicate Dovrin SDL GUI shortcut in '%s'!\n", o.text);
				exit(1);
			}
			used[c] = true;
			o.shortcut = c;
		}
	}
}

// Repaints a toggle's glyph cell and shows it
void RepaintGlyph(DialogObject *dialog, int i)
{
	const SDL_Rect r = ObjectRect(dialog, i);
	// The glyphs have a transparent background. Without this fill, the empty mark would be drawn
	// over the filled one and the old state would still show.
	FillRect(r.x, r.y, CellW, CellH, Colour.background);
	PaintObject(dialog, i);
	Present();
}

// Accepts the codes 32 to 127 except the backslash, so each accepted character fits in one byte of
// the text.
bool IsPrintable(int c) { return c >= 32 && c <= 127 && c != '\\'; }

// Edits the field's text in place until Return, a mouse press or quitting
void EditField(DialogObject *dialog, int i)
{
	// The text is changed directly in the object's buffer, which must hold o.w characters and the
	// terminator.
	DialogObject &o = dialog[i];
	// The earlier setting is kept and restored on leaving, as an edit normally happens inside a
	// run that needs its own.
	const int unicode = HostEvents_EnableUnicode(1);
	int cursor = static_cast<int>(strlen(o.text));
	bool visible = true, editing = true;
	const SDL_Rect r = ObjectRect(dialog, i);
	while (editing) {
		HostEvent ev;
		if (!HostEvents_Poll(&ev)) {
			// A scripted queue that ran dry has nobody left to type.
			if (HostEvents_IsScripted())
				break;
			// Without events the cursor changes between shown and hidden every quarter of a
			// second.
			SDL_Delay(250);
			visible = !visible;
		} else {
			do {
				switch (ev.type) {
				case HostEventType::MouseButtonDown:
					// The press is kept for SDLGUI_DoDialog, which handles it before it waits for
					// new events. A click on a button thus ends the edit and presses the button as
					// well.
					EditEndingPress = ev;
					EditEndingPressPending = true;
					editing = false;
					break;
				case HostEventType::Quit:
				case HostEventType::Terminate:
					// If the quit is not accepted, editing goes on.
					if (SDLGUI_EndsForQuit(ev))
						editing = false;
					break;
				case HostEventType::KeyDown: {
					const int len = static_cast<int>(strlen(o.text));
					switch (ev.key) {
					case SDLK_BACKSPACE:
						if (cursor > 0) {
							// The terminator moves along with the rest. In "abcd" with the cursor
							// at 2, the three bytes "cd" and the zero move down by one and leave
							// "acd".
							memmove(o.text + cursor - 1, o.text + cursor, len - cursor + 1);
							cursor--;
						}
						break;
					case SDLK_DELETE:
						if (cursor < len)
							memmove(o.text + cursor, o.text + cursor + 1, len - cursor);
						break;
					case SDLK_LEFT:
						if (cursor > 0)
							cursor--;
						break;
					case SDLK_RIGHT:
						if (cursor < len)
							cursor++;
						break;
					case SDLK_RETURN:
					case SDLK_KP_ENTER:
						editing = false;
						break;
					default:
						// A full field ignores further characters, which keeps the text within o.w
						// characters.
						if (IsPrintable(ev.unicode) && len < o.w) {
							// Makes room at the cursor by moving the rest and the terminator up by
							// one byte.
							memmove(o.text + cursor + 1, o.text + cursor, len - cursor + 1);
							o.text[cursor++] = static_cast<char>(ev.unicode);
						}
						break;
					}
					break;
				}
				default:
					break;
				}
			} while (editing && HostEvents_Poll(&ev));
			// After input the cursor is shown at once instead of waiting for the next blink.
			visible = true;
		}
		// The erased area reaches past the field, because the cursor can stand behind the last of
		// o.w characters.
		FillRect(r.x, r.y, (o.w + 1) * CellW - 1, o.h * CellH, Colour.background);
		if (visible && editing)
			FillRect(r.x + cursor * CellW, r.y, CellW, o.h * CellH, Colour.cursor);
		PaintString(r.x, r.y, o.text, false);
		Present();
	}
	// A last drawing without the cursor, needed because the loop can also be left before it
	// repaints.
	FillRect(r.x, r.y, (o.w + 1) * CellW - 1, o.h * CellH, Colour.background);
	PaintString(r.x, r.y, o.text, false);
	Present();
	HostEvents_EnableUnicode(unicode);
}

// Does what a click or key does to an object and returns its index if that ends the run, otherwise
// SDLGUI_NOTFOUND. `pressed` is the object the mouse went down on; keyboard callers pass the
// object itself.
int ActivateObject(DialogObject *dialog, int i, int pressed)
{
	DialogObject &o = dialog[i];
	const int ends = (o.flags & SG_EXIT) ? i : SDLGUI_NOTFOUND;
	switch (o.type) {
	case SGEDITFIELD:
		EditField(dialog, i);
		return ends;
	case SGRADIOBUT: {
		// The group is the unbroken run of radio buttons around this one. Upwards the search stops
		// at index 1 at the latest, downwards the SGSTOP row ends it.
		for (int j = i - 1; j >= 1 && dialog[j].type == SGRADIOBUT; j--) {
			dialog[j].state &= ~SG_SELECTED;
			RepaintGlyph(dialog, j);
		}
		for (int j = i + 1; dialog[j].type == SGRADIOBUT; j++) {
			dialog[j].state &= ~SG_SELECTED;
			RepaintGlyph(dialog, j);
		}
		o.state |= SG_SELECTED;
		RepaintGlyph(dialog, i);
		return ends;
	}
	case SGCHECKBOX:
		o.state ^= SG_SELECTED;
		RepaintGlyph(dialog, i);
		return ends;
	case SGPOPUP:
		// The popup keeps SG_SELECTED when its index is returned, so it stays drawn as pressed;
		// this code does not clear it.
		o.state |= SG_SELECTED;
		PaintObject(dialog, i);
		Present();
		return i;
	case SGSCROLLBAR:
		o.state &= ~SG_MOUSEDOWN;
		[[fallthrough]];
	case SGBUTTON:
		// A button counts when the mouse was pressed and released on the same one. Sliding off
		// before the release cancels the click, and a release on another button has no effect
		// unless that one has SG_EXIT.
		return pressed == i ? i : ends;
	default:
		return ends;
	}
}

void ToSurface(int wx, int wy, int *x, int *y) { SDLGUI_ToSurface(wx, wy, x, y); }

int FindShortcut(const DialogObject *dialog, int c)
{
	for (int i = 0; dialog[i].type != SGSTOP; i++)
		if (dialog[i].shortcut == c)
			return i;
	return -1;
}

int ShortcutCharacter(const HostEvent &ev)
{
	switch (ev.key) {
	// With Alt held, the arrow keys reach the objects whose shortcut is '<', '>', '^' or '|', such
	// as the size buttons of the screen dialogs.
	case SDLK_LEFT: return '<';
	case SDLK_RIGHT: return '>';
	case SDLK_UP: return '^';
	case SDLK_DOWN: return '|';
	default: {
		// With Alt held the host may give no character: the key symbols of
		// the ASCII keys are their characters.
		const int c = ev.unicode ? ev.unicode : ev.key;
		return c >= 33 && c <= 126 ? toupper(c) : 0;
	}
	}
}

// Handles one event of a run: the run's result, or NOTFOUND to go on.
int HandleEvent(DialogObject *dialog, const HostEvent &ev, HostEvent *event_out, int *pressed, bool *unhandled)
{
	// The object is passed as pressed as well, because a key has no separate press and release on
	// a target.
	auto activate_focus = [&]() {
		const int f = FocusedObject(dialog);
		return f >= 0 ? ActivateObject(dialog, f, f) : SDLGUI_NOTFOUND;
	};
	auto activate_shortcut = [&](int c) {
		// 0 stands for "no shortcut" and is caught here, since FindShortcut would otherwise match
		// the first object without one.
		const int i = c ? FindShortcut(dialog, c) : -1;
		return i >= 0 ? ActivateObject(dialog, i, i) : SDLGUI_NOTFOUND;
	};
	switch (ev.type) {
	case HostEventType::Quit:
	case HostEventType::Terminate:
		// (A quit the user declined at its question: the run goes on.)
		return SDLGUI_NOTFOUND;
	case HostEventType::KeyDown:
		// Tested before the plain keys, so that Alt with an arrow acts on a button instead of
		// moving the focus.
		if (ev.modifiers & (HOSTMOD_LALT | HOSTMOD_RALT))
			return activate_shortcut(ShortcutCharacter(ev));
		switch (ev.key) {
		case SDLK_TAB:
		case SDLK_DOWN:
		case SDLK_RIGHT:
			FocusMove(dialog, true);
			return SDLGUI_NOTFOUND;
		case SDLK_UP:
		case SDLK_LEFT:
			FocusMove(dialog, false);
			return SDLGUI_NOTFOUND;
		case SDLK_HOME:
			FocusSearch(dialog, 1, true);
			return SDLGUI_NOTFOUND;
		case SDLK_END:
			// Going backwards from object 1 wraps at once, so the search begins at the last
			// object.
			FocusSearch(dialog, 1, false);
			return SDLGUI_NOTFOUND;
		case SDLK_RETURN:
		case SDLK_SPACE:
		case SDLK_KP_ENTER:
			return activate_focus();
		case SDLK_ESCAPE:
			// Escape returns the first object marked SG_CANCEL without activating it. A dialog
			// that has none ignores the key.
			for (int i = 0; dialog[i].type != SGSTOP; i++)
				if (dialog[i].flags & SG_CANCEL)
					return i;
			return SDLGUI_NOTFOUND;
		default:
			break;
		}
		break;
	case HostEventType::MouseButtonDown:
	case HostEventType::MouseButtonUp: {
		if (ev.button != HOSTBUTTON_LEFT)
			break;
		int x, y;
		ToSurface(ev.x, ev.y, &x, &y);
		const int i = SDLGui_ObjectAt(dialog, x, y);
		if (ev.type == HostEventType::MouseButtonDown) {
			if (i < 0)
				return SDLGUI_NOTFOUND;
			// The button is only shown as pressed and remembered here; whether it counts is
			// decided on release.
			if (dialog[i].type == SGBUTTON) {
				dialog[i].state |= SG_SELECTED;
				PaintObject(dialog, i);
				Present();
				*pressed = i;
			} else if (dialog[i].type == SGSCROLLBAR) {
				dialog[i].state |= SG_MOUSEDOWN;
				*pressed = i;
			}
			// These objects answer on the press itself, which lets the caller react while the
			// mouse is still held.
			if (dialog[i].flags & SG_TOUCHEXIT) {
				dialog[i].state |= SG_SELECTED;
				return i;
			}
			return SDLGUI_NOTFOUND;
		}
		int result = SDLGUI_NOTFOUND;
		if (i >= 0)
			result = ActivateObject(dialog, i, *pressed);
		// The button that was pressed is drawn raised again even if the pointer has left it. This
		// comes after the activation, which still needs the value of *pressed.
		if (*pressed >= 0 && dialog[*pressed].type == SGBUTTON) {
			dialog[*pressed].state &= ~SG_SELECTED;
			PaintObject(dialog, *pressed);
			Present();
		}
		*pressed = -1;
		return result;
	}
	case HostEventType::MouseMotion:
		return SDLGUI_NOTFOUND;
	case HostEventType::JoyAxis:
		// Small deflections are treated as rest, so a stick that is not quite centred does
		// nothing. Beyond that, the horizontal axis works the '<' and '>' objects and the vertical
		// one moves the focus.
		if (ev.value > -3200 && ev.value < 3200)
			return SDLGUI_NOTFOUND;
		if (ev.axis == 0)
			return activate_shortcut(ev.value < 0 ? '<' : '>');
		if (ev.axis == 1)
			FocusMove(dialog, ev.value > 0);
		return SDLGUI_NOTFOUND;
	case HostEventType::JoyButtonDown:
		return activate_focus();
	default:
		break;
	}
	// Events not used by the dialog end the run only if the caller gave a place to receive them;
	// otherwise they are dropped.
	if (event_out) {
		*unhandled = true;
		return SDLGUI_UNKNOWNEVENT;
	}
	return SDLGUI_NOTFOUND;
}

} // namespace

// May be called again: fonts that exist are kept and missing ones are built. If one fails, the
// other stays allocated until SDLGUI_FreeFonts.
int SDLGUI_InitFonts()
{
	if (SmallFont && BigFont)
		return 0;
	if (!SmallFont)
		SmallFont = BuildFont(TextFontSize::Small);
	if (!BigFont)
		BigFont = BuildFont(TextFontSize::Big);
	if (!SmallFont || !BigFont) {
		fputs("Error: Can not init font graphics!\n", stderr);
		return -1;
	}
	return 0;
}

int SDLGUI_FreeFonts()
{
	if (SmallFont)
		SDL_FreeSurface(SmallFont);
	if (BigFont)
		SDL_FreeSurface(BigFont);
	SmallFont = BigFont = nullptr;
	// Font points to one of the two surfaces just freed. Once it is null, SDLGUI_DoDialog refuses
	// to run until SDLGUI_SetScreen has selected a font again.
	if (Font)
		Font = nullptr;
	return 0;
}

int SDLGUI_SetScreen(SDL_Surface *surface)
{
	Target = surface;
	// Falls back to the small font when the surface does not call for the big one or the big one
	// is not built.
	Font = (surface && TextFont_ForSurface(surface) == TextFontSize::Big && BigFont) ? BigFont : SmallFont;
	if (!Font || !surface) {
		fputs("Error: A problem with the font occurred!\n", stderr);
		return -1;
	}
	// The font surface is 16 cells wide and 16 high, so the big font of 160 x 256 gives cells of
	// 10 x 16.
	CellW = Font->w / 16;
	CellH = Font->h / 16;
	const SDL_PixelFormat *f = surface->format;
	Colour.background = SDL_MapRGB(f, 192, 192, 192);
	Colour.focus = SDL_MapRGB(f, 212, 212, 212);
	Colour.light = SDL_MapRGB(f, 255, 255, 255);
	Colour.dark = SDL_MapRGB(f, 128, 128, 128);
	Colour.editfield = SDL_MapRGB(f, 160, 160, 160);
	Colour.cursor = SDL_MapRGB(f, 128, 128, 128);
	Colour.slider = SDL_MapRGB(f, 128, 128, 128);
	Colour.slider_top = SDL_MapRGB(f, 196, 196, 196);
	Colour.slider_bottom = SDL_MapRGB(f, 64, 64, 64);
	// The underline is black in the big font and magenta in the small one.
	Colour.underline = CellH > 15 ? SDL_MapRGB(f, 0, 0, 0) : SDL_MapRGB(f, 255, 0, 255);
	return 0;
}

// Converts window coordinates to surface pixels by undoing the offset and scale of the presented
// picture. With QuadLeft 40 and ScaleX 2, window x 200 becomes 80. A scale that is not positive
// leaves the coordinate unchanged.
void SDLGUI_ToSurface(int wx, int wy, int *x, int *y)
{
	const PresentGeometryRecord &g = HostScreen.PresentGeometry;
	*x = g.ScaleX > 0 ? static_cast<int>((wx - g.QuadLeft) / g.ScaleX) : wx;
	*y = g.ScaleY > 0 ? static_cast<int>((wy - g.QuadTop) / g.ScaleY) : wy;
}

void SDLGUI_GetCellSize(int *w, int *h)
{
	*w = CellW;
	*h = CellH;
}

// Needs a successful SDLGUI_SetScreen first, as it reads the target and divides by the cell size.
// A dialog 34 cells wide on a 640-pixel surface with 10-pixel cells gets x = (64 - 34) / 2 = 15.
void SDLGUI_CenterDialog(DialogObject *dialog)
{
	dialog[0].x = (Target->w / CellW - dialog[0].w) / 2;
	dialog[0].y = (Target->h / CellH - dialog[0].h) / 2;
}

void SDLGUI_DrawText(int x, int y, const char *text)
{
	PaintString(x, y, text, false);
}

void SDLGUI_DrawDialog(const DialogObject *dialog)
{
	// The table order is the drawing order, so a box has to come before the objects that lie on
	// it.
	for (int i = 0; dialog[i].type != SGSTOP; i++)
		PaintObject(dialog, i);
	Present();
}

int SDLGui_ObjectAt(const DialogObject *dialog, int x, int y)
{
	if (CellW <= 0 || CellH <= 0)
		return SDLGUI_NOTFOUND;
	const int cx = x / CellW, cy = y / CellH;
	// The search runs backwards through the drawing order, so the object on top is found before
	// the box under it.
	for (int i = Count(dialog) - 1; i >= 0; i--) {
		const DialogObject &o = dialog[i];
		int ox = o.x, oy = o.y;
		if (i > 0) {
			ox += dialog[0].x;
			oy += dialog[0].y;
		}
		if (o.type == SGSCROLLBAR) {
			// The slider is tested in pixels. In row 2 with 16-pixel cells, h = 10 and w = 20, it
			// covers y = 42 to 61.
			const int first = oy * CellH + o.h;
			if (cx == ox && y >= first && y < first + o.w)
				return i;
		} else if (cx >= ox && cx < ox + o.w && cy >= oy && cy < oy + o.h) {
			return i;
		}
	}
	return SDLGUI_NOTFOUND;
}

int SDLGUI_DoDialog(DialogObject *dialog, HostEvent *event_out, bool keep_current)
{
	// A run over another (a question the window's close asks) leaves the
	// other's current object as it found it.
	struct KeptCurrent {
		const int object = CurrentObject;
		// This has to be read before the SDLGUI_Modal below is created, which counts this run too;
		// afterwards the answer would be true even for an outermost run.
		const bool nested = SDLGUI_DialogRunning();
		~KeptCurrent()
		{
			if (nested)
				CurrentObject = object;
		}
	} const kept_current;
	if (!keep_current) {
		CurrentObject = 0;
		EditEndingPressPending = false; // a new dialog takes no click of an earlier one
	}
	// Also catches a missing target or font. It returns before anything is drawn or counted as
	// running.
	if (!Target || !Font || Target->h / CellH < dialog[0].h) {
		fputs("Screen size too small for dialog!\n", stderr);
		return SDLGUI_ERROR;
	}
	// Counts this run as active until the function returns, whichever way it does.
	const SDLGUI_Modal modal;

	// The picture under the dialog, put back at the end
	const SDL_Rect area = ObjectRect(dialog, 0);
	// Created in the target's own format, as CopyPixels moves raw bytes.
	SDL_Surface *background = SDL_CreateRGBSurface(SDL_SWSURFACE, area.w, area.h, Target->format->BitsPerPixel,
						       Target->format->Rmask, Target->format->Gmask,
						       Target->format->Bmask, Target->format->Amask);
	// Without the copy the dialog still runs; the picture below it is just not put back at the
	// end.
	if (!background) {
		fprintf(stderr, "SDLGUI_DoDialog: CreateRGBSurface failed: %s\n", SDL_GetError());
	} else {
		if (Target->format->palette)
			SDL_SetColors(background, Target->format->palette->colors, 0, Target->format->palette->ncolors);
		CopyPixels(Target, area.x, area.y, background, 0, 0, area.w, area.h);
	}

	// The first focus
	if (FocusedObject(dialog) < 0) {
		// An object that already has the focus keeps it, so a dialog run repeatedly by its loop
		// does not jump back to the default button.
		if (dialog[0].flags & SG_DEFAULT) {
			dialog[0].state |= SG_FOCUSED;
		} else {
			for (int i = 1; dialog[i].type != SGSTOP; i++)
				if (dialog[i].flags & SG_DEFAULT) {
					dialog[i].state |= SG_FOCUSED;
					break;
				}
		}
	}
	CollectShortcuts(dialog);
	SDLGUI_DrawDialog(dialog);

	// Events are collected first so that the mouse state read next is current.
	HostEvents_Pump();
	int wx, wy, x, y;
	const int buttons = HostEvents_GetMouseState(&wx, &wy);
	const bool left_down = buttons & 1;
	ToSurface(wx, wy, &x, &y);

	int result = SDLGUI_NOTFOUND;
	bool done = false;
	// Reached when the caller asked to keep the current object and that was a scroll bar. The run
	// ends at once with the same index, so the owner can follow the mouse. After the release it
	// reports the bar one last time and forgets it.
	if (CurrentObject >= 0 && dialog[CurrentObject].type == SGSCROLLBAR) {
		// A held scroll bar ends every run of its owner's loop until released.
		if (left_down) {
			dialog[CurrentObject].state |= SG_MOUSEDOWN;
		} else {
			dialog[CurrentObject].state &= ~SG_MOUSEDOWN;
		}
		result = CurrentObject;
		if (!left_down)
			CurrentObject = 0;
		done = true;
	} else {
		CurrentObject = SDLGui_ObjectAt(dialog, x, y);
		// A button still held over such an object ends the run immediately, which makes the action
		// repeat while the mouse stays down.
		if (CurrentObject >= 0 && (dialog[CurrentObject].flags & SG_TOUCHEXIT) && left_down) {
			dialog[CurrentObject].state |= SG_SELECTED;
			result = CurrentObject;
			done = true;
		}
	}

	HostEvent unhandled_event;
	bool unhandled = false;
	const int unicode = HostEvents_EnableUnicode(1);
	// The second call is made only if a joystick exists, and the result records whether there is
	// one to close at the end.
	const bool joystick = HostJoystick_Count() >= 1 && HostJoystick_Open(0);
	if (!done) {
		int pressed = (CurrentObject >= 0 && (dialog[CurrentObject].flags & SG_TOUCHEXIT)) ? CurrentObject : -1;
		while (!QuitRequested) {
			HostEvent ev;
			// A click that ended an edit goes before new events. If the field itself ended the
			// run, the click waits for the next one, which takes it only with keep_current set.
			if (EditEndingPressPending) {
				ev = EditEndingPress;
				EditEndingPressPending = false;
			} else if (!HostEvents_Wait(&ev)) {
				// Nothing more can arrive (a scripted queue ran dry, or the
				// host's wait failed): the run ends as an error, so that
				// the dialogs' loops end too instead of waiting forever.
				result = SDLGUI_ERROR;
				break;
			}
			// True only for a quit that was accepted. Other events, and a declined quit, go on to
			// HandleEvent.
			if (SDLGUI_EndsForQuit(ev)) {
				result = SDLGUI_QUIT;
				break;
			}
			result = HandleEvent(dialog, ev, event_out, &pressed, &unhandled);
			if (unhandled)
				unhandled_event = ev;
			if (result != SDLGUI_NOTFOUND)
				break;
		}
		// If the program is to end for another reason, a result reached in the meantime is
		// withheld, so the caller does not act on it.
		if (QuitRequested && result != SDLGUI_QUIT)
			result = SDLGUI_NOTFOUND;
	}

	if (background) {
		// The screen is restored before returning, so whatever the caller does next starts from
		// the picture without the dialog.
		CopyPixels(background, 0, 0, Target, area.x, area.y, area.w, area.h);
		SDL_FreeSurface(background);
	}
	Present();
	if (result == SDLGUI_UNKNOWNEVENT && event_out)
		*event_out = unhandled_event;
	HostEvents_EnableUnicode(unicode);
	if (joystick)
		HostJoystick_Close(0);
	return result;
}

// A count instead of a flag, because runs can be nested: when an inner one ends, the outer one
// still counts as running.
SDLGUI_Modal::SDLGUI_Modal() { ModalDepth++; }

SDLGUI_Modal::~SDLGUI_Modal() { ModalDepth--; }

bool SDLGUI_DialogRunning() { return ModalDepth > 0; }

// Other event types are turned away first, so that Main_TakeHostQuit is asked only about real quit
// events.
bool SDLGUI_EndsForQuit(const HostEvent &event)
{
	if (event.type != HostEventType::Quit && event.type != HostEventType::Terminate)
		return false;
	return Main_TakeHostQuit(event);
}

bool SDLGUI_CanAsk()
{
	// A guest's remote line does in a window what it does headless: it
	// never asks the user, whose keys a dialog would take.
	if (Control_RemoteActive())
		return false;
	return AskWhenHeadless || !HostDisplay_IsHeadless();
}

void SDLGUI_AskWhenHeadless(bool ask) { AskWhenHeadless = ask; }

// Returns the previous setting, so a caller can restore the pointer afterwards.
bool SDLGUI_ShowPointer(bool show)
{
	const bool previous = PointerShown;
	PointerShown = show;
	HostDisplay_ShowCursor(show);
	return previous;
}
