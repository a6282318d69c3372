// The alert box: the text laid out in four centred lines of 50 characters,
// run modally with the emulation paused.
#include "gui/dlgalert.h"

#include "gui/sdlgui.h"
#include "host/hostevents.h"
#include "main.h"
#include "video/screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace {

constexpr int MAX_LINE = 50;
constexpr int LINES = 4;

char Lines[LINES][MAX_LINE + 1];
char OkText[] = "OK";
char CancelText[] = "Cancel";
char NoText[] = "";

DialogObject AlertDialog[] = {
	{SGBOX, 0, 0, 0, 0, 52, 7, nullptr, 0},
	{SGTEXT, 0, 0, 1, 1, 50, 1, Lines[0], 0},
	{SGTEXT, 0, 0, 1, 2, 50, 1, Lines[1], 0},
	{SGTEXT, 0, 0, 1, 3, 50, 1, Lines[2], 0},
	{SGTEXT, 0, 0, 1, 4, 50, 1, Lines[3], 0},
	{SGBUTTON, SG_DEFAULT, 0, 5, 5, 8, 1, OkText, 0},
	{SGBUTTON, SG_CANCEL, 0, 24, 5, 8, 1, CancelText, 0},
	{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
};
constexpr int OK_BUTTON = 5, CANCEL_BUTTON = 6;

bool IsBreak(char c) { return c == ' ' || c == '\t' || c == '/' || c == '\\' || c == '\n'; }

// An alert may come up over another (the quit question that the window's
// close asks over the question whether to overwrite a file): the one under
// it gets its lines and objects back.
int AlertsUp = 0;
class AlertUnder {
public:
	AlertUnder() : over_(AlertsUp++ > 0)
	{
		std::copy(std::begin(AlertDialog), std::end(AlertDialog), dialog_);
		memcpy(lines_, Lines, sizeof lines_);
	}
	~AlertUnder()
	{
		AlertsUp--;
		if (!over_)
			return;
		std::copy(std::begin(dialog_), std::end(dialog_), AlertDialog);
		memcpy(Lines, lines_, sizeof Lines);
	}
	AlertUnder(const AlertUnder &) = delete;
	AlertUnder &operator=(const AlertUnder &) = delete;

private:
	bool over_; // another alert is up under this one
	DialogObject dialog_[std::size(AlertDialog)];
	char lines_[LINES][MAX_LINE + 1];
};

bool Show(const char *text)
{
	DlgAlert_Layout(text);
	if (SDLGUI_SetScreen(HostScreen.Surface) != 0)
		return false;
	SDLGUI_CenterDialog(AlertDialog);
	const bool was_running = Main_Pause(true);
	int x, y;
	HostEvents_GetMouseState(&x, &y);
	const bool pointer = SDLGUI_ShowPointer(true);
	const int result = SDLGUI_DoDialog(AlertDialog, nullptr, false);
	Screen_UpdateArea(nullptr, true);
	SDLGUI_ShowPointer(pointer);
	Main_WarpMouse(x, y, true);
	if (was_running)
		Main_Resume();
	return result == OK_BUTTON;
}

} // namespace

void DlgAlert_Layout(const char *text)
{
	const std::string t = text ? text : "";
	const int length = static_cast<int>(t.size());
	for (auto &line : Lines)
		line[0] = '\0';
	if (length <= MAX_LINE) {
		snprintf(Lines[0], sizeof(Lines[0]), "%*s%s", (MAX_LINE - length) / 2, "", t.c_str());
		return;
	}
	// Split at break characters; a break that ends a line is not shown.
	struct Span {
		int start, length;
	};
	Span spans[LINES];
	int count = 0, widest = 0;
	int start = 0;
	while (start < length) {
		int last_break = -1, end = -1, next = -1;
		for (int pos = start;; pos++) {
			while (pos < length && !IsBreak(t[pos]))
				pos++;
			if (pos - start > MAX_LINE) {
				if (last_break >= 0) {
					end = last_break;
					next = last_break + 1;
				} else {
					end = start + MAX_LINE;
					next = end;
				}
				break;
			}
			if (pos >= length) {
				end = next = length;
				break;
			}
			if (t[pos] == '\n') {
				end = pos;
				next = pos + 1;
				break;
			}
			last_break = pos;
		}
		if (end - start > widest)
			widest = end - start;
		if (count < LINES)
			spans[count] = {start, end - start};
		count++;
		start = next;
	}
	const int pad = (MAX_LINE - widest) / 2;
	for (int i = 0; i < count && i < LINES; i++)
		snprintf(Lines[i], sizeof(Lines[i]), "%*s%.*s", pad, "", spans[i].length, t.c_str() + spans[i].start);
}

const char *DlgAlert_Line(int n) { return Lines[n]; }

bool DlgAlert_Notice(const char *text)
{
	// Nobody to show it to: the message already went to the log.
	if (!SDLGUI_CanAsk())
		return false;
	const AlertUnder under;
	DialogObject &cancel = AlertDialog[CANCEL_BUTTON];
	cancel = {SGTEXT, 0, 0, cancel.x, cancel.y, 0, 0, NoText, 0};
	AlertDialog[OK_BUTTON].x = (52 - 8) / 2;
	return Show(text);
}

bool DlgAlert_Query(const char *text)
{
	// A headless run has nobody to ask: it takes the answer "yes", as an
	// unattended run that was told what to do expects.
	if (!SDLGUI_CanAsk())
		return true;
	const AlertUnder under;
	constexpr int gap = (52 - 8 - 8) / 3;
	DialogObject &cancel = AlertDialog[CANCEL_BUTTON];
	cancel = {SGBUTTON, SG_CANCEL, cancel.state, 8 + 2 * gap, cancel.y, 8, 1, CancelText, 0};
	AlertDialog[OK_BUTTON].x = gap;
	return Show(text);
}
