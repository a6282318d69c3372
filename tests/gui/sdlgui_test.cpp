// The dialog engine, the alert box and the halt dialog, run headless from
// the scripted host event queue.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "configuration.h"
#include "cpu/exceptions.h"
#include "cpu/m68k.h"
#include "file.h"
#include "gui/dlgalert.h"
#include "gui/dlghalt.h"
#include "gui/sdlgui.h"
#include "support/guiscript.h"
#include "support/tempfolder.h"
#include "support/testdata.h"
#include "host/hostdisplay.h"
#include "host/hostevents.h"
#include "host/hostjoystick.h"
#include "log.h"
#include "main.h"
#include "memory.h"
#include "support/display.h"
#include "video/screen.h"
#include "video/textfont.h"

namespace {

char T_OK[] = "_OK", T_CANCEL[] = "_Cancel", T_ONE[] = "O_ne", T_TWO[] = "_Two", T_THREE[] = "T_hree";
char T_TEXT[] = "a_b";

// A small dialog: a title, three radio buttons (two groups), a check box,
// an edit field and the two buttons.
struct TestDialog {
	char field[16] = "abc";
	char title[8] = "Title";
	DialogObject d[10] = {
		{SGBOX, 0, 0, 10, 5, 30, 12, nullptr, 0},
		{SGTEXT, 0, 0, 1, 1, 10, 1, title, 0},
		{SGRADIOBUT, 0, SG_SELECTED, 1, 3, 8, 1, T_ONE, 0},
		{SGRADIOBUT, 0, 0, 1, 4, 8, 1, T_TWO, 0},
		{SGTEXT, 0, 0, 1, 5, 1, 1, nullptr, 0},
		{SGRADIOBUT, 0, SG_SELECTED, 1, 6, 8, 1, T_THREE, 0},
		{SGEDITFIELD, 0, 0, 1, 8, 11, 1, field, 0},
		{SGBUTTON, SG_DEFAULT, 0, 2, 10, 8, 1, T_OK, 0},
		{SGBUTTON, SG_CANCEL, 0, 18, 10, 8, 1, T_CANCEL, 0},
		{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
	};
};

TEST_F(GuiTest, FontsHaveTheirCellsAndDistinctInterfaceSymbols)
{
	int w, h;
	SDLGUI_GetCellSize(&w, &h);
	EXPECT_EQ(w, 10);
	EXPECT_EQ(h, 16);
	SDL_Surface *small = HostDisplay_CreateSurface(320, 200);
	ASSERT_EQ(SDLGUI_SetScreen(small), 0);
	SDLGUI_GetCellSize(&w, &h);
	EXPECT_EQ(w, 5);
	EXPECT_EQ(h, 8);
	SDL_FreeSurface(small);
	// Every symbol code has a glyph of its own in both sizes.
	for (TextFontSize size : {TextFontSize::Small, TextFontSize::Big}) {
		const TextFontCell cell = TextFont_CellSize(size);
		std::vector<std::string> seen;
		for (int c : {1, 2, 3, 4, 5, 12, 13, 14, 15}) {
			std::string g;
			for (int y = 0; y < cell.h; y++)
				for (int x = 0; x < cell.w; x++)
					g += TextFont_Pixel(size, static_cast<unsigned char>(c), x, y) ? '#' : '.';
			EXPECT_NE(g.find('#'), std::string::npos) << c;
			for (const std::string &other : seen)
				EXPECT_NE(g, other) << c;
			seen.push_back(g);
		}
		EXPECT_FALSE(TextFont_Pixel(size, 6, 1, 1));
	}
}

// The big dialog font doubles the small one and smooths its diagonals, but
// keeps right angles: D keeps its square left corners (it would read as O,
// "Quit Oovrin"), E its inner corners, and "+" stays a cross, no diamond.
TEST_F(GuiTest, BigFontKeepsTheCornersOfLettersAndTheCrossOfPlus)
{
	SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 255));
	SDLGUI_DrawText(0, 0, "DO+E");
	auto set = [&](int cell, int x, int y) { return Display_Pixel(surface, cell * 10 + x, y) == Rgb{0, 0, 0}; };
	struct Case {
		const char *what;
		int cell, x, y;
		bool black;
	} cases[] = {
		{"D top left corner", 0, 0, 0, true},     {"D bottom left corner", 0, 0, 13, true},
		{"D inner top left", 0, 2, 2, false},     {"D rounded top right", 0, 6, 2, true},
		{"O rounded top left", 1, 0, 0, false},   {"O rounded bottom left", 1, 0, 13, false},
		{"+ centre", 2, 2, 6, true},              {"+ between arms, top left", 2, 1, 5, false},
		{"+ between arms, bottom right", 2, 4, 8, false}, {"+ left arm", 2, 0, 6, true},
		{"E top left corner", 3, 0, 0, true},     {"E inner corner", 3, 2, 2, false},
		{"E middle inner corner", 3, 2, 8, false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(set(c.cell, c.x, c.y), c.black) << c.what;
}

TEST_F(GuiTest, TextDrawsBlackGlyphsAndButtonsUnderlineTheirShortcut)
{
	SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 255));
	SDLGUI_DrawText(0, 0, "_");
	// Without shortcut processing "_" is the underscore glyph: black on its
	// last row, the blue background elsewhere.
	bool black = false;
	for (int x = 0; x < 10; x++)
		black |= Display_Pixel(surface, x, 15) == Rgb{0, 0, 0} || Display_Pixel(surface, x, 14) == Rgb{0, 0, 0};
	EXPECT_TRUE(black);
	EXPECT_EQ(Display_Pixel(surface, 5, 2), (Rgb{0, 0, 255}));

	DialogObject d[] = {
		{SGBOX, 0, 0, 0, 0, 20, 3, nullptr, 0},
		{SGBUTTON, 0, 0, 1, 1, 5, 1, T_TEXT, 0},
		{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
	};
	SDLGUI_DrawDialog(d);
	// "a_b": 2 visible characters centred in 5 cells from cell 2; the line
	// under "b" (cell 3) lies on row 16 + 14 in the big font.
	for (int x = 30; x < 40; x++)
		EXPECT_EQ(Display_Pixel(surface, x, 30), (Rgb{0, 0, 0})) << x;
	EXPECT_EQ(Display_Pixel(surface, 25, 30), (Rgb{192, 192, 192}));
	// The frame of object 0 is raised: light top-left, dark bottom-right.
	EXPECT_EQ(Display_Pixel(surface, 5, 0), (Rgb{255, 255, 255}));
	EXPECT_EQ(Display_Pixel(surface, 5, 47), (Rgb{128, 128, 128}));
}

TEST_F(GuiTest, HitTestPrefersLaterObjectsAndScrollBarsTheirSlider)
{
	DialogObject d[] = {
		{SGBOX, 0, 0, 2, 1, 20, 10, nullptr, 0},
		{SGBOX, 0, 0, 1, 1, 10, 5, nullptr, 0},
		{SGBUTTON, 0, 0, 2, 2, 4, 1, T_OK, 0},
		{SGSCROLLBAR, 0, 0, 15, 2, 20, 8, nullptr, 0}, // slider rows 8 to 27 below the track top
		{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
	};
	const struct {
		int x, y, object;
	} cases[] = {
		{0, 0, SDLGUI_NOTFOUND},       // outside the dialog
		{25, 20, 0},                   // the frame
		{35, 36, 1},                   // the inner box
		{45, 50, 2},                   // the button over the box
		{175, 48 + 8, 3},              // the slider's first row
		{175, 48 + 27, 3},             // its last row
		{175, 48 + 28, 0},             // below it: the frame
		{175, 48 + 7, 0},              // above it
	};
	for (const auto &c : cases)
		EXPECT_EQ(SDLGui_ObjectAt(d, c.x, c.y), c.object) << c.x << "," << c.y;
}

TEST_F(GuiTest, TooHighDialogFailsAndTheWidthIsNotTested)
{
	DialogObject d[] = {
		{SGBOX, 0, 0, 0, 0, 200, 25, nullptr, 0},
		{SGBUTTON, SG_DEFAULT, 0, 1, 1, 4, 1, T_OK, 0},
		{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
	};
	Push({Key(SDLK_RETURN)});
	EXPECT_EQ(SDLGUI_DoDialog(d, nullptr, false), 1);
	d[0].h = 26;
	testing::internal::CaptureStderr();
	EXPECT_EQ(SDLGUI_DoDialog(d, nullptr, false), SDLGUI_ERROR);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Screen size too small for dialog!\n");
}

TEST_F(GuiTest, KeyboardMovesTheFocusAndActivates)
{
	TestDialog t;
	SDLGUI_CenterDialog(t.d);
	EXPECT_EQ(t.d[0].x, (64 - 30) / 2);
	EXPECT_EQ(t.d[0].y, (25 - 12) / 2);
	// OK has the focus first; Tab goes to Cancel, Tab again wraps past the
	// unfocusable objects to the first radio button; Up comes back to Cancel.
	Push({Key(SDLK_TAB), Key(SDLK_RETURN)});
	EXPECT_EQ(SDLGUI_DoDialog(t.d, nullptr, false), 8);
	Push({Key(SDLK_TAB), Key(SDLK_SPACE), Key(SDLK_UP), Key(SDLK_UP), Key(SDLK_RETURN)});
	EXPECT_EQ(SDLGUI_DoDialog(t.d, nullptr, false), 7);
	// Space on the first radio button (not an exit) selected it again.
	EXPECT_TRUE(t.d[2].state & SG_SELECTED);
	// Home: the first candidate is object 2; End: the last object.
	Push({Key(SDLK_HOME), Key(SDLK_ESCAPE)});
	EXPECT_EQ(SDLGUI_DoDialog(t.d, nullptr, false), 8);
	EXPECT_TRUE(t.d[2].state & SG_FOCUSED);
	Push({Key(SDLK_END), Key(SDLK_RETURN)});
	EXPECT_EQ(SDLGUI_DoDialog(t.d, nullptr, false), 8);
	// An unhandled key ends the run only with an event buffer.
	HostEvent out;
	Push({Key(SDLK_x, 'x'), Key(SDLK_ESCAPE)});
	EXPECT_EQ(SDLGUI_DoDialog(t.d, nullptr, false), 8);
	Push({Key(SDLK_x, 'x')});
	EXPECT_EQ(SDLGUI_DoDialog(t.d, &out, false), SDLGUI_UNKNOWNEVENT);
	EXPECT_EQ(out.key, SDLK_x);
}

TEST_F(GuiTest, AltShortcutsAndRadioGroups)
{
	TestDialog t;
	// Alt+T selects "_Two" and clears "O_ne" but not "T_hree" (another
	// group behind the text object); Alt+H toggles nothing else; Alt+Z
	// (no such shortcut) does nothing; Alt+C chooses Cancel.
	Push({Key(SDLK_t, 't', HOSTMOD_LALT), Key(SDLK_z, 'z', HOSTMOD_LALT), Key(SDLK_c, 'c', HOSTMOD_RALT)});
	EXPECT_EQ(SDLGUI_DoDialog(t.d, nullptr, false), 8);
	EXPECT_FALSE(t.d[2].state & SG_SELECTED);
	EXPECT_TRUE(t.d[3].state & SG_SELECTED);
	EXPECT_TRUE(t.d[5].state & SG_SELECTED);
	EXPECT_EQ(t.d[5].shortcut, 'H');
}

TEST_F(GuiTest, MouseReleaseActivatesTheObjectUnderThePointer)
{
	TestDialog t;
	SDLGUI_CenterDialog(t.d);
	// Pressed on OK, released on Cancel: Cancel is not the pressed object
	// and has no Exit flag, so the run goes on; OK is drawn unpressed again.
	Click(t.d, 7, 8);
	Click(t.d, 8, 8);
	EXPECT_EQ(SDLGUI_DoDialog(t.d, nullptr, false), 8);
	EXPECT_FALSE(t.d[7].state & SG_SELECTED);
	// A press and release on the same button ends with it; other buttons
	// with an event buffer are unhandled.
	Click(t.d, 7, 7);
	EXPECT_EQ(SDLGUI_DoDialog(t.d, nullptr, false), 7);
	HostEvent out;
	int x, y;
	CellCentre(t.d, 7, 0, 0, &x, &y);
	Push({Button(HostEventType::MouseButtonDown, x, y, HOSTBUTTON_RIGHT)});
	EXPECT_EQ(SDLGUI_DoDialog(t.d, &out, false), SDLGUI_UNKNOWNEVENT);
	EXPECT_EQ(out.button, HOSTBUTTON_RIGHT);
}

TEST_F(GuiTest, EditFieldKeepsItsBoundsAndAllowedCharacters)
{
	TestDialog t;
	SDLGUI_CenterDialog(t.d);
	int x, y;
	CellCentre(t.d, 6, 0, 0, &x, &y);
	// Click into the field, then type: the backslash is refused, Backspace
	// removes the "c", Left and Delete remove the "b", Right stops at the
	// end; the text may grow to the field's width of 11 and no further.
	Push({Button(HostEventType::MouseButtonDown, x, y), Button(HostEventType::MouseButtonUp, x, y),
	      Key(SDLK_BACKSLASH, '\\'), Key(SDLK_BACKSPACE), Key(SDLK_LEFT), Key(SDLK_DELETE),
	      Key(SDLK_RIGHT), Key(SDLK_x, 'x')});
	for (int i = 0; i < 12; i++)
		HostEvents_Push(Key(SDLK_0 + i % 10, '0' + i % 10));
	Push({Key(SDLK_RETURN), Key(SDLK_ESCAPE)});
	EXPECT_EQ(SDLGUI_DoDialog(t.d, nullptr, false), 8);
	EXPECT_STREQ(t.field, "ax012345678");
}

TEST_F(GuiTest, JoystickMovesAndActivatesBeyondItsDeadZone)
{
	TestDialog t;
	char left[] = "<", right[] = ">";
	DialogObject d[] = {
		{SGBOX, 0, 0, 0, 0, 30, 5, nullptr, 0},
		{SGBUTTON, SG_DEFAULT, 0, 1, 1, 4, 1, T_OK, 0},
		{SGBUTTON, 0, 0, 6, 1, 4, 1, T_CANCEL, 0},
		{SGTEXT, SG_EXIT, 0, 12, 1, 1, 1, left, '<'},
		{SGTEXT, SG_EXIT, 0, 14, 1, 1, 1, right, '>'},
		{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
	};
	HostEvent button;
	button.type = HostEventType::JoyButtonDown;
	// +-3200 lies in the dead zone; axis 1 moves the focus; a button press
	// activates the focused object; axis 0 takes the arrow shortcuts.
	Push({Axis(1, 3200), Axis(1, -3200), Axis(1, 3201), button});
	EXPECT_EQ(SDLGUI_DoDialog(d, nullptr, false), 2);
	Push({Axis(0, -20000)});
	EXPECT_EQ(SDLGUI_DoDialog(d, nullptr, false), 3);
	Push({Axis(0, 20000)});
	EXPECT_EQ(SDLGUI_DoDialog(d, nullptr, false), 4);
}

// The window's close is the program's quit, taken in the dialog: at once,
// or, where the quit asks first, once the question over the dialog has its
// answer (a No goes back to the dialog; a second close is the answer
// "quit").
TEST_F(GuiTest, WindowCloseEndsTheRunWithQuit)
{
	HostEvent close;
	close.type = HostEventType::Quit;
	const struct {
		const char *name;
		bool confirm;
		std::vector<HostEvent> events;
		int result;
	} cases[] = {
		{"the quit at once", false, {close}, SDLGUI_QUIT},
		{"the question's OK", true, {close, Key(SDLK_RETURN)}, SDLGUI_QUIT},
		{"the question's Cancel: the dialog goes on", true, {close, Key(SDLK_ESCAPE), Key(SDLK_ESCAPE)}, 8},
		{"a second close answers the question", true, {close, close}, SDLGUI_QUIT},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		QuitRequested = false;
		Config.Memory.bAutoSave = false;
		Config.Log.bConfirmQuit = c.confirm;
		TestDialog t;
		for (const HostEvent &e : c.events)
			HostEvents_Push(e);
		EXPECT_EQ(SDLGUI_DoDialog(t.d, nullptr, false), c.result);
		EXPECT_EQ(QuitRequested, c.result == SDLGUI_QUIT);
		HostEvent left;
		EXPECT_FALSE(HostEvents_Poll(&left));
	}
	// The quit question over another question: declined, the one under it
	// shows its own lines again, and its OK is taken
	QuitRequested = false;
	Push({close, Key(SDLK_ESCAPE), Key(SDLK_RETURN)});
	EXPECT_TRUE(DlgAlert_Query("Under the quit question"));
	EXPECT_NE(std::string(DlgAlert_Line(0)).find("Under the quit question"), std::string::npos) << DlgAlert_Line(0);
	EXPECT_FALSE(QuitRequested);
	HostEvent left;
	EXPECT_FALSE(HostEvents_Poll(&left));

	// With the quit already requested a run chooses nothing.
	QuitRequested = true;
	Push({Key(SDLK_RETURN)});
	EXPECT_EQ(SDLGUI_DoDialog(TestDialog().d, nullptr, false), SDLGUI_NOTFOUND);
}

TEST_F(GuiTest, TheDialogPutsBackThePictureUnderIt)
{
	SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 10, 20, 30));
	TestDialog t;
	SDLGUI_CenterDialog(t.d);
	Push({Key(SDLK_ESCAPE)});
	EXPECT_EQ(SDLGUI_DoDialog(t.d, nullptr, false), 8);
	for (int y = 0; y < surface->h; y += 7)
		for (int x = 0; x < surface->w; x += 7)
			ASSERT_EQ(Display_Pixel(surface, x, y), (Rgb{10, 20, 30})) << x << "," << y;
}

TEST_F(GuiTest, DuplicateShortcutEndsTheProgram)
{
	char save[] = "_Save", stop[] = "_Stop";
	DialogObject d[] = {
		{SGBOX, 0, 0, 0, 0, 30, 5, nullptr, 0},
		{SGBUTTON, 0, 0, 1, 1, 6, 1, save, 0},
		{SGBUTTON, 0, 0, 8, 1, 6, 1, stop, 0},
		{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
	};
	EXPECT_EXIT(SDLGUI_DoDialog(d, nullptr, false), testing::ExitedWithCode(1),
		    "ERROR: Duplicate Dovrin SDL GUI shortcut in '_Stop'!");
}

// ---- Alert box ----

TEST(DlgAlertLayout, LinesBreakAtTheirBreakCharactersAndCentre)
{
	const std::string fifty_nl = std::string(24, 'a') + "\n" + std::string(25, 'b');
	const std::string word120(120, 'w');
	const std::string path = "C:\\some\\longer\\directory\\names\\here\\and\\a\\file_name.st";
	const std::string six = "first line\nsecond\nthird\nfourth\nfifth\nthe sixth line is the widest of all, see?";
	const struct {
		std::string text;
		std::vector<std::string> lines;
	} cases[] = {
		{"Hello", {std::string(22, ' ') + "Hello", "", "", ""}},
		{fifty_nl, {fifty_nl, "", "", ""}},
		{word120, {std::string(50, 'w'), std::string(50, 'w'), std::string(20, 'w'), ""}},
		// Broken at the last backslash that fits, which is not shown.
		{path, {"    C:\\some\\longer\\directory\\names\\here\\and\\a", "    file_name.st", "", ""}},
		// The pad comes from the widest line, shown or not.
		{six, {"    first line", "    second", "    third", "    fourth"}},
	};
	for (const auto &c : cases) {
		DlgAlert_Layout(c.text.c_str());
		for (int i = 0; i < 4; i++)
			EXPECT_EQ(DlgAlert_Line(i), c.lines[i]) << c.text << " line " << i;
	}
}

TEST_F(GuiTest, QueryAnswersByItsButtonsAndNoticeHasNoCancel)
{
	Push({Key(SDLK_RETURN)});
	EXPECT_TRUE(DlgAlert_Query("Really?"));
	Push({Key(SDLK_ESCAPE)});
	EXPECT_FALSE(DlgAlert_Query("Really?"));
	// Cancel kept the focus from a Tab: Return now chooses it.
	Push({Key(SDLK_TAB), Key(SDLK_ESCAPE)});
	EXPECT_FALSE(DlgAlert_Query("Really?"));
	Push({Key(SDLK_RETURN)});
	EXPECT_FALSE(DlgAlert_Query("Really?"));
	Push({Key(SDLK_TAB), Key(SDLK_RETURN)}); // back to OK
	EXPECT_TRUE(DlgAlert_Query("Really?"));
	// A notice: Escape does nothing, Return is OK.
	Push({Key(SDLK_ESCAPE), Key(SDLK_RETURN)});
	EXPECT_TRUE(DlgAlert_Notice("Done."));
	// The emulation was paused for the question and runs again afterwards.
	EmulationActive = true;
	Push({Key(SDLK_RETURN)});
	EXPECT_TRUE(DlgAlert_Query("Really?"));
	EXPECT_TRUE(EmulationActive);
}

TEST_F(GuiTest, HeadlessRunsTakeTheDefinedAnswer)
{
	SDLGUI_AskWhenHeadless(false);
	ASSERT_FALSE(SDLGUI_CanAsk());
	EXPECT_TRUE(DlgAlert_Query("Really?"));
	EXPECT_FALSE(DlgAlert_Notice("Nobody sees this."));
	EXPECT_FALSE(DlgHalt_Show());
}

TEST_F(GuiTest, OverwriteAndQuitAskThroughTheAlert)
{
	const TempFolder folder("gui_overwrite");
	const std::string path = folder / "saved.cfg";
	ASSERT_TRUE(std::ofstream(path) << "x");
	testing::internal::CaptureStderr();
	Push({Key(SDLK_ESCAPE)});
	EXPECT_FALSE(File_ConfirmOverwrite(path.c_str()));
	Push({Key(SDLK_RETURN)});
	EXPECT_TRUE(File_ConfirmOverwrite(path.c_str()));
	EXPECT_NE(testing::internal::GetCapturedStderr().find("exists, overwrite?"), std::string::npos);
	unlink(path.c_str());
	EXPECT_TRUE(File_ConfirmOverwrite(path.c_str())); // nothing there: no question

	Config.Memory.bAutoSave = false;
	Config.Log.bConfirmQuit = true;
	Push({Key(SDLK_ESCAPE)});
	Main_AskQuit(3);
	EXPECT_FALSE(QuitRequested);
	Push({Key(SDLK_RETURN)});
	Main_AskQuit(3);
	EXPECT_TRUE(QuitRequested);
	EXPECT_EQ(QuitExitValue, 3);
	QuitExitValue = 0;
	regs.SpecialFlags &= ~SPCFLAG_BRK;
}

// ---- Halt dialog ----

TEST_F(GuiTest, HaltDialogQuitsWithTheCpuHalted)
{
	for (int key : {SDLK_ESCAPE, SDLK_q}) {
		QuitRequested = false;
		regs.halted = 0;
		Push({Key(key, key, key == SDLK_q ? HOSTMOD_LALT : 0)});
		EXPECT_TRUE(DlgHalt_Show());
		EXPECT_TRUE(QuitRequested);
		EXPECT_EQ(regs.halted, 1);
		EXPECT_TRUE(regs.SpecialFlags & SPCFLAG_BRK);
		regs.SpecialFlags &= ~SPCFLAG_BRK;
	}
	// Its Quit is the program's quit request: the question, declined, goes
	// back to the dialog
	Config.Memory.bAutoSave = false;
	Config.Log.bConfirmQuit = true;
	QuitRequested = false;
	Push({Key(SDLK_ESCAPE), Key(SDLK_ESCAPE), Key(SDLK_ESCAPE), Key(SDLK_RETURN)});
	EXPECT_TRUE(DlgHalt_Show());
	EXPECT_TRUE(QuitRequested);
	EXPECT_EQ(regs.halted, 1);
	HostEvent rest;
	EXPECT_FALSE(HostEvents_Poll(&rest)) << "the question's answers taken";
	regs.SpecialFlags &= ~SPCFLAG_BRK;
	// During the shut-down nothing is asked.
	Push({Key(SDLK_RETURN)});
	EXPECT_TRUE(DlgHalt_Show());
	EXPECT_TRUE(regs.SpecialFlags & SPCFLAG_BRK);
	HostEvent left;
	EXPECT_TRUE(HostEvents_Poll(&left)); // the Return was not taken
	regs.halted = 0;
	regs.SpecialFlags &= ~SPCFLAG_BRK;
	// The console debugger looks at the halted CPU; leaving it without a
	// reset keeps the halt.
	QuitRequested = false;
	const std::string input = TestData_ScratchDir("halt_debugger") + "/input.txt";
	FILE *commands = fopen(input.c_str(), "w");
	ASSERT_NE(commands, nullptr);
	fputs("c\n", commands);
	fclose(commands);
	ASSERT_NE(freopen(input.c_str(), "r", stdin), nullptr);
	Memory_InitMap(1 << 20, 0, 0xE00000); // the console shows the instruction at the PC
	testing::internal::CaptureStderr();
	Push({Key(SDLK_d, 'd', HOSTMOD_LALT)});
	EXPECT_FALSE(DlgHalt_Show());
	const std::string console = testing::internal::GetCapturedStderr();
	EXPECT_NE(console.find("Returning to emulation"), std::string::npos) << console;
	EXPECT_EQ(regs.halted, 1);
	regs.halted = 0;
	EXPECT_FALSE(QuitRequested);
	ASSERT_NE(freopen("/dev/null", "r", stdin), nullptr);
}

} // namespace

namespace {

// The CPU core's double fault with the halt dialog as the program installs it
TEST_F(GuiTest, DoubleFaultAsksTheHaltDialogOrStaysHalted)
{
	bool (*saved)() = m68k_halt_hook;
	m68k_halt_hook = DlgHalt_Show;
	regs.halted = 0;
	testing::internal::CaptureStderr();
	Push({Key(SDLK_q, 'q', HOSTMOD_LALT)});
	m68k_double_fault(3);
	EXPECT_TRUE(QuitRequested);
	EXPECT_EQ(regs.halted, 1);
	// Headless, nobody is asked: the CPU halts.
	QuitRequested = false;
	SDLGUI_AskWhenHeadless(false);
	m68k_double_fault(3);
	EXPECT_EQ(regs.halted, 1);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("CPU halted: double fault"), std::string::npos);
	regs.halted = 0;
	regs.SpecialFlags &= ~(SPCFLAG_BRK | SPCFLAG_STOP);
	m68k_halt_hook = saved;
}

} // namespace

namespace {

// Messages at or above the alert level are shown as notices; the others
// only go to the log.
TEST_F(GuiTest, LogAlertsAtTheAlertLevelShowANotice)
{
	const int saved = AlertDlgLogLevel;
	AlertDlgLogLevel = LOG_ERROR;
	HostEvent left;
	Push({Key(SDLK_RETURN)});
	Log_AlertDlg(LOG_INFO, "Only in the log");
	EXPECT_TRUE(HostEvents_Poll(&left)); // no notice took the Return
	Push({Key(SDLK_RETURN)});
	Log_AlertDlg(LOG_ERROR, "Shown: %d", 42);
	EXPECT_FALSE(HostEvents_Poll(&left));
	EXPECT_NE(std::string(DlgAlert_Line(0)).find("Shown: 42"), std::string::npos);
	AlertDlgLogLevel = saved;
}

} // namespace
