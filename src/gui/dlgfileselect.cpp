// The file selector: host folder listings sorted with folders first, zip
// archives entered like folders, 16 rows scrolled by arrows, the slider,
// the page keys and the mouse wheel.
#include "gui/dlgfileselect.h"

#include "file.h"
#include "gui/sdlgui.h"
#include "host/hostevents.h"
#include "host/hostfs.h"
#include "main.h"
#include "paths.h"
#include "zip.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Runs a modal chooser over one static object array, with the scroll state at file scope and the
// paths and listing in a Selection built for each call. SDLGui_FileSelect loops: it reloads the
// listing if asked, derives the slider and the top row, refills the rows if they are stale, runs
// the dialog and acts on the object index that comes back. Handlers change this state and raise
// the reload or RefreshRows flag, and the next pass redraws from it. Position leads and TopRow is
// recomputed from it on each pass, so code that moves TopRow must set Position too.
constexpr int ROWS = 16;          // visible entries
// A double, so that the scroll divisions keep their fractions.
constexpr double TRACK_ROWS = 14; // rows of the scroll-bar track
constexpr int FOLDER_WIDTH = 62, FILE_WIDTH = 56, ROW_WIDTH = 59;
constexpr char DIR_GLYPH = 5;

// Indices into FileSelectDialog, so both must change together. FIRST_ROW to LAST_ROW spans 16
// objects, the same number as ROWS.
enum {
	TITLE = 1,
	FOLDER_LINE = 3,
	FILE_LINE = 5,
	UP = 6,
	CWD = 7,
	HOME = 8,
	ROOT = 9,
	FIRST_ROW = 12,
	LAST_ROW = 27,
	SCROLLBAR = 28,
	ARROW_UP = 29,
	ARROW_DOWN = 30,
	HIDDEN = 31,
	OK = 32,
	CANCEL = 33,
};

char FolderLine[FOLDER_WIDTH + 1];
char FileLine[FILE_WIDTH + 1];
char RowText[ROWS][ROW_WIDTH + 1];
char FolderText[] = "Folder:", FileText[] = "File:", UpText[] = "_Up", CwdText[] = "_CWD", HomeText[] = "_Home",
     RootText[] = "_Root", UpArrow[] = "\001", DownArrow[] = "\002", HiddenText[] = "_Show hidden files",
     OkText[] = "OK", CancelText[] = "Cancel";

DialogObject FileSelectDialog[] = {
	{SGBOX, 0, 0, 0, 0, 64, 25, nullptr, 0},
	{SGTEXT, 0, 0, 13, 1, 40, 1, nullptr, 0},
	{SGTEXT, 0, 0, 1, 2, 7, 1, FolderText, 0},
	{SGTEXT, 0, 0, 1, 3, 62, 1, FolderLine, 0},
	{SGTEXT, 0, 0, 1, 4, 6, 1, FileText, 0},
	{SGTEXT, 0, 0, 7, 4, 56, 1, FileLine, 0},
	{SGBUTTON, 0, 0, 39, 1, 4, 1, UpText, 0},
	{SGBUTTON, 0, 0, 44, 1, 5, 1, CwdText, 0},
	{SGBUTTON, 0, 0, 50, 1, 6, 1, HomeText, 0},
	{SGBUTTON, 0, 0, 57, 1, 6, 1, RootText, 0},
	{SGBOX, 0, 0, 1, 6, 62, 16, nullptr, 0},
	{SGBOX, 0, 0, 62, 7, 1, 14, nullptr, 0},
	{SGTEXT, 0, 0, 2, 6, 59, 1, RowText[0], 0},
	{SGTEXT, 0, 0, 2, 7, 59, 1, RowText[1], 0},
	{SGTEXT, 0, 0, 2, 8, 59, 1, RowText[2], 0},
	{SGTEXT, 0, 0, 2, 9, 59, 1, RowText[3], 0},
	{SGTEXT, 0, 0, 2, 10, 59, 1, RowText[4], 0},
	{SGTEXT, 0, 0, 2, 11, 59, 1, RowText[5], 0},
	{SGTEXT, 0, 0, 2, 12, 59, 1, RowText[6], 0},
	{SGTEXT, 0, 0, 2, 13, 59, 1, RowText[7], 0},
	{SGTEXT, 0, 0, 2, 14, 59, 1, RowText[8], 0},
	{SGTEXT, 0, 0, 2, 15, 59, 1, RowText[9], 0},
	{SGTEXT, 0, 0, 2, 16, 59, 1, RowText[10], 0},
	{SGTEXT, 0, 0, 2, 17, 59, 1, RowText[11], 0},
	{SGTEXT, 0, 0, 2, 18, 59, 1, RowText[12], 0},
	{SGTEXT, 0, 0, 2, 19, 59, 1, RowText[13], 0},
	{SGTEXT, 0, 0, 2, 20, 59, 1, RowText[14], 0},
	{SGTEXT, 0, 0, 2, 21, 59, 1, RowText[15], 0},
	{SGSCROLLBAR, SG_TOUCHEXIT, 0, 62, 7, 0, 0, nullptr, 0},
	{SGBUTTON, SG_TOUCHEXIT, 0, 62, 6, 1, 1, UpArrow, '^'},
	{SGBUTTON, SG_TOUCHEXIT, 0, 62, 21, 1, 1, DownArrow, '|'},
	{SGCHECKBOX, SG_EXIT, 0, 2, 23, 19, 1, HiddenText, 0},
	{SGBUTTON, SG_DEFAULT, 0, 32, 23, 8, 1, OkText, 0},
	{SGBUTTON, SG_CANCEL, 0, 50, 23, 8, 1, CancelText, 0},
	{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
};

// Kept between calls: the selector reopens scrolled as it was closed until
// the folder changes.
int TopRow = -1;
// UpdateScrollbar turns this back into TopRow, which makes a lone change of TopRow last only until
// the next pass.
float Position = 0; // in track rows, 0 to 14
int EntryCount = 0;
bool RefreshRows = true;
int DragSide = 0; // 0 none, 1 above the track, 2 below it
int DragLastRow = 0;
bool Dragging = false;

// The folder the entry order classifies names in
char CompareDir[FILE_PATH_MAX];

// Gives 2 for a folder and 3 for anything else, including a path too long for the buffer. Only the
// order of the two numbers matters. The folder comes from CompareDir because a comparison function
// receives nothing but the two entries.
int EntryKind(const char *name)
{
	char path[FILE_PATH_MAX];
	if (snprintf(path, sizeof(path), "%s%c%s", CompareDir, PATHSEP, name) >= (int)sizeof(path))
		return 3;
	return HostFs_IsDirectory(path) ? 2 : 3;
}

// Folders before everything else, then names ignoring case
int CompareEntries(const ScanDirEntry **a, const ScanDirEntry **b)
{
	const int ka = EntryKind((*a)->d_name), kb = EntryKind((*b)->d_name);
	if (ka != kb)
		return ka - kb;
	return strcasecmp((*a)->d_name, (*b)->d_name);
}

void FreeList(ScanDirEntry **list, int count)
{
	ZIP_FreeFilesDir(list, count);
}

// Removes the entries whose names begin with "."; the others keep their order.
int DropHidden(ScanDirEntry **list, int count)
{
	// Compacts in place: kept never passes i, so no entry is overwritten before it is read. The
	// test also matches "..", or "../" inside an archive.
	int kept = 0;
	for (int i = 0; i < count; i++) {
		if (list[i]->d_name[0] == '.')
			free(list[i]);
		else
			list[kept++] = list[i];
	}
	// The caller must take this as the new count, because the slots beyond it still hold old
	// pointers, some of them already freed.
	return kept;
}

// With 140 entries one track row stands for 10 entries. It is 0 for an empty list, so divide by it
// only after checking the count, as PositionFromTop does.
double RowsPerTrackRow() { return EntryCount / TRACK_ROWS; }

// The position that shows the top row
void PositionFromTop()
{
	Position = EntryCount <= ROWS ? 0 : static_cast<float>(TopRow / RowsPerTrackRow());
}

// Keeps the last page full
void ClampTop()
{
	// With 20 entries the last full page starts at row 4, and a top row of 7 comes back to 4. A
	// list shorter than a page gets 0 instead of a negative row.
	if (TopRow + ROWS >= EntryCount) {
		TopRow = EntryCount - ROWS > 0 ? EntryCount - ROWS : 0;
		PositionFromTop();
	}
}

// For the scroll bar object, w holds the length of the slider and h its offset from the top of the
// track, both in pixels and not in cells.
void UpdateScrollbar()
{
	int cw, ch;
	SDLGUI_GetCellSize(&cw, &ch);
	DialogObject &bar = FileSelectDialog[SCROLLBAR];
	// The factor 0.0625 is 1/16, the share of one page. With 32 entries there are two pages, so
	// the slider takes 7 of the 14 track rows, or 112 pixels when a cell is 16 high.
	if (EntryCount <= ROWS)
		bar.w = static_cast<int>(TRACK_ROWS * ch);
	else
		bar.w = static_cast<int>((TRACK_ROWS / (EntryCount * 0.0625)) * ch);
	// Keeps a slider visible for very long lists; with 16-pixel cells this applies above 896
	// entries.
	if (bar.w < 4)
		bar.w = 4;
	// Adding 0.5 rounds to the nearest row. Without it, a Position stored slightly low as a float
	// would lose a row on the way back: row 31 of 140 is stored as about 3.1 and must give 31
	// again.
	TopRow = static_cast<int>(RowsPerTrackRow() * Position + 0.5);
	ClampTop();
	bar.h = static_cast<int>(Position * ch);
}

// The rows show the entries from the top row on; false when out of memory.
bool RefreshEntries(ScanDirEntry **list, const char *path, bool in_zip)
{
	char *candidate = static_cast<char *>(malloc(FILE_PATH_MAX));
	if (!candidate) {
		perror("DlgFileSelect_RefreshEntries");
		return false;
	}
	// Rows past the end of the list are blanked and lose SG_EXIT, while filled ones get it back,
	// since the same row objects serve every listing.
	for (int i = 0; i < ROWS; i++) {
		DialogObject &row = FileSelectDialog[FIRST_ROW + i];
		const int n = TopRow + i;
		if (n >= EntryCount) {
			RowText[i][0] = '\0';
			row.flags &= ~SG_EXIT;
			continue;
		}
		const char *name = list[n]->d_name;
		bool folder;
		// Archive members show that they are folders by a trailing separator; host entries have to
		// be looked up.
		if (in_zip) {
			folder = File_EndsWithSeparator(name);
		} else {
			// The two strings are joined with nothing between them, so path has to end in a
			// separator. A path that does not fit counts as no folder.
			folder = snprintf(candidate, FILE_PATH_MAX, "%s%s", path, name) < (int)FILE_PATH_MAX &&
				 HostFs_IsDirectory(candidate);
			folder = folder || ZIP_FileNameIsZIP(name);
		}
		RowText[i][0] = folder ? DIR_GLYPH : ' ';
		RowText[i][1] = ' ';
		// The name starts after the mark and a space, which leaves 57 characters plus the
		// terminator.
		File_ShrinkName(RowText[i] + 2, name, ROW_WIDTH - 2);
		row.flags |= SG_EXIT;
	}
	free(candidate);
	return true;
}

void ShowFolder(const char *folder) { File_ShrinkName(FolderLine, folder, FOLDER_WIDTH); }
void ShowFile(const char *name) { File_ShrinkName(FileLine, name, FILE_WIDTH); }

// One drag step of the slider; the pointer's row from the pointer state.
void DragStep()
{
	int wx, wy, x, y, cw, ch;
	HostEvents_GetMouseState(&wx, &wy);
	SDLGUI_ToSurface(wx, wy, &x, &y);
	SDLGUI_GetCellSize(&cw, &ch);
	DialogObject &bar = FileSelectDialog[SCROLLBAR];
	// With the button up the drag is over, and the next press starts afresh.
	if (!(bar.state & SG_MOUSEDOWN)) {
		Dragging = false;
		DragSide = 0;
		DragLastRow = y;
		return;
	}
	// The first step only notes where the pointer is, so the slider does not jump when it is
	// grabbed.
	if (!Dragging) {
		Dragging = true;
		DragSide = 0;
		DragLastRow = y;
		return;
	}
	if (y == DragLastRow)
		return;
	const DialogObject *d = FileSelectDialog;
	const int top = (d[0].y + bar.y) * ch;
	const int middle = top + bar.h + bar.w / 2;
	const int bottom = (d[0].y + d[ARROW_DOWN].y) * ch;
	// Leaving the track at either end parks the slider. It moves again once the pointer is back
	// past its middle, so that the two do not drift apart.
	if (y < top) {
		DragSide = 1;
	} else if (DragSide == 1 && y < middle) {
		// the slider waits until the pointer comes back to its middle
	} else if (y > bottom) {
		DragSide = 2;
	} else if (DragSide == 2 && y > middle) {
	} else {
		// Pixels become track rows: a move of 8 pixels with 16-pixel cells adds 0.5.
		Position += static_cast<float>(y - DragLastRow) / ch;
		if (Position < 0)
			Position = 0;
		DragSide = 0;
		// Uses the same rounding as UpdateScrollbar, so a drag past the last page pulls Position
		// back to where that page starts.
		if (static_cast<int>(Position * RowsPerTrackRow() + 0.5) + ROWS >= EntryCount) {
			TopRow = EntryCount - ROWS > 0 ? EntryCount - ROWS : 0;
			PositionFromTop();
		}
		RefreshRows = true;
	}
	// Updated while the slider is parked as well, so movement outside the track is not added
	// later.
	DragLastRow = y;
}

// Inside an archive the top level is the empty prefix, not "/".
void StripZipLevels(char *dir, int levels)
{
	File_StripDirLevels(dir, levels);
	if (strcmp(dir, "/") == 0)
		dir[0] = '\0';
}

// Working state of one call
struct Selection {
	// The host folder. It stays unchanged while an archive is open, and fname then holds the
	// archive's name; zipdir is the prefix inside it and zipfile the member chosen there.
	char path[FILE_PATH_MAX] = {};
	char fname[FILE_PATH_MAX] = {};
	char zipdir[FILE_PATH_MAX] = {};
	char zipfile[FILE_PATH_MAX] = {};
	ZipFileList *zip = nullptr; // the open archive's members
	ScanDirEntry **list = nullptr;
	int count = 0;
	bool reload = true;

	// Frees the listing and the archive on every way out of SDLGui_FileSelect.
	~Selection()
	{
		FreeList(list, count);
		ZIP_FreeFileList(zip);
	}
	// Does not ask for a new listing itself: each caller follows it with NewListing or
	// CommonReset.
	void LeaveZip()
	{
		ZIP_FreeFileList(zip);
		zip = nullptr;
		zipdir[0] = zipfile[0] = '\0';
		ShowFolder(path);
	}
	// A new folder (or archive level) is listed from its top, with no file chosen.
	void NewListing()
	{
		FileLine[0] = '\0';
		TopRow = 0;
		Position = 0;
		reload = true;
	}
	void CommonReset()
	{
		fname[0] = '\0';
		NewListing();
	}
	// A fresh listing; false after its message when it cannot be read.
	bool Load()
	{
		// The fields are cleared right after the release, so a failed load leaves nothing for the
		// destructor to free twice.
		FreeList(list, count);
		list = nullptr;
		count = 0;
		if (zip) {
			list = ZIP_GetFilesDir(zip, zipdir, &count);
			if (!list) {
				fputs("SDLGui_FileSelect: ZIP_GetFilesDir error!\n", stderr);
				return false;
			}
		} else {
			// Must be set before the scan, because CompareEntries reads it while sorting.
			snprintf(CompareDir, sizeof(CompareDir), "%s", path);
			count = HostFs_ScanDir(path, &list, nullptr, CompareEntries);
			// A folder that cannot be opened gives no list at all.
			if (count < 0 || !list) {
				count = 0;
				fputs("SDLGui_FileSelect: Path not found.\n", stderr);
				return false;
			}
		}
		if (!(FileSelectDialog[HIDDEN].state & SG_SELECTED))
			count = DropHidden(list, count);
		EntryCount = count;
		RefreshRows = true;
		// Focus on a lower row moves to the first one, as a shorter listing may leave the lower
		// row blank.
		for (int i = FIRST_ROW + 1; i <= LAST_ROW; i++) {
			if (FileSelectDialog[i].state & SG_FOCUSED) {
				FileSelectDialog[i].state &= ~SG_FOCUSED;
				FileSelectDialog[FIRST_ROW].state |= SG_FOCUSED;
			}
		}
		reload = false;
		return true;
	}
	// A row chosen; false when the selector must end with nothing.
	bool Choose(const char *name, bool zip_allowed)
	{
		char *candidate = static_cast<char *>(malloc(FILE_PATH_MAX));
		if (!candidate) {
			perror("Error while allocating temporary memory in SDLGui_FileSelect()");
			return false;
		}
		const char *base = zip ? zipdir : path;
		const size_t base_len = strlen(base), name_len = strlen(name);
		// Using >= keeps one byte for the terminator.
		if (base_len + name_len >= FILE_PATH_MAX) {
			fputs("SDLGui_FileSelect: Path name too long!\n", stderr);
			free(candidate);
			return false;
		}
		memcpy(candidate, base, base_len);
		memcpy(candidate + base_len, name, name_len + 1);
		if (zip) {
			if (File_EndsWithSeparator(candidate)) {
				if (strcmp(name, "../") == 0) {
					// A bare "../" means that the prefix was empty, so the user is at the top of
					// the archive and leaves it. Deeper down, "a/b/../" loses two levels, the ".."
					// and the folder before it, and becomes "a/".
					if (strcmp(candidate, "../") == 0) {
						LeaveZip();
						fname[0] = '\0';
						candidate[0] = '\0';
					} else {
						StripZipLevels(candidate, 2);
					}
				}
				// Tested again because LeaveZip may just have closed the archive.
				if (zip) {
					snprintf(zipdir, sizeof(zipdir), "%s", candidate);
					ShowFolder(zipdir);
				}
				zipfile[0] = '\0';
				NewListing();
			} else {
				snprintf(zipfile, sizeof(zipfile), "%s", name);
				ShowFile(zipfile);
			}
		} else if (HostFs_IsDirectory(candidate)) {
			// Resolves entries such as ".." and restores the trailing separator that later joins
			// with a name depend on.
			File_ResolveDotDirs(candidate);
			File_AppendSeparator(candidate);
			snprintf(path, sizeof(path), "%s", candidate);
			ShowFolder(path);
			CommonReset();
		} else if (zip_allowed && ZIP_FileNameIsZIP(name) && (zip = ZIP_GetFiles(candidate)) != nullptr) {
			// The condition above has already opened the archive; one that cannot be read leaves
			// zip null and is chosen as a plain file.
			zipdir[0] = '\0';
			zipfile[0] = '\0';
			ShowFolder(zipdir);
			NewListing();
			// Set after NewListing, which blanks the file line. The name is kept because OK
			// returns it as the archive, with the member passed separately.
			snprintf(fname, sizeof(fname), "%s", name);
			ShowFile(fname);
		} else {
			snprintf(fname, sizeof(fname), "%s", name);
			ShowFile(fname);
		}
		free(candidate);
		return true;
	}
	void Up()
	{
		if (zip) {
			if (zipdir[0]) {
				StripZipLevels(zipdir, 1);
				ShowFolder(zipdir);
				zipfile[0] = '\0';
			} else {
				LeaveZip();
			}
		} else {
			File_StripDirLevels(path, 1);
			ShowFolder(path);
		}
		CommonReset();
	}
	void GoTo(const char *folder)
	{
		// With no folder to go to, the current one stays.
		if (!folder || !*folder)
			return;
		if (zip)
			LeaveZip();
		snprintf(path, sizeof(path), "%s", folder);
		File_AppendSeparator(path);
		ShowFolder(path);
		CommonReset();
	}
};

// The top row moved by the page keys
void PageTo(int top)
{
	const int old = TopRow;
	TopRow = top;
	PositionFromTop();
	// Paging up from row 10 asks for -6 and ends at 0. Paging down in a list shorter than a page
	// also arrives here with a negative row.
	if (TopRow < 0) {
		TopRow = 0;
		Position = 0;
	}
	if (TopRow != old)
		RefreshRows = true;
}

void ArrowStep(int delta)
{
	// With 20 entries the top row stops at 4 going down and at 0 going up.
	if ((delta < 0 && TopRow > 0) || (delta > 0 && TopRow + ROWS < EntryCount)) {
		TopRow += delta;
		PositionFromTop();
		RefreshRows = true;
	}
	SDL_Delay(10);
}

} // namespace

char *SDLGui_FileSelect(const char *title, const char *path_and_name, char **zip_path_out, bool allow_new)
{
	if (TopRow < 0) {
		TopRow = 0;
		Position = 0;
	}
	RefreshRows = true;
	DialogObject *d = FileSelectDialog;
	const int title_len = static_cast<int>(strlen(title));
	// Only the pointer is stored, so the title must stay valid while the dialog runs.
	d[TITLE].text = const_cast<char *>(title);
	d[TITLE].w = title_len;
	d[TITLE].x = (40 - title_len) / 2 + 1;

	Selection s;
	if (path_and_name && *path_and_name) {
		snprintf(s.path, sizeof(s.path), "%s", path_and_name);
		// Anything that is not a folder is split into its folder and a file name to preselect.
		if (!HostFs_IsDirectory(s.path)) {
			char dir[FILE_PATH_MAX];
			File_SplitPath(path_and_name, dir, s.fname, nullptr);
			snprintf(s.path, sizeof(s.path), "%s", dir);
		}
	}
	if (!s.path[0] || !HostFs_IsDirectory(s.path)) {
		if (!HostFs_GetCwd(s.path, sizeof(s.path))) {
			perror("SDLGui_FileSelect: non-existing path and CWD failed");
			return nullptr;
		}
	}
	File_MakeAbsoluteName(s.path);
	File_TrimToExistingDir(s.path);

	const bool pointer = SDLGUI_ShowPointer(true);
	SDLGUI_CenterDialog(d);
	// Set on each call, because the array is shared and the previous call may have used the other
	// mode.
	d[FILE_LINE].type = allow_new ? SGEDITFIELD : SGTEXT;
	d[FILE_LINE].flags = allow_new ? SG_EXIT : 0;
	if (!allow_new && (d[FILE_LINE].state & SG_FOCUSED)) {
		// A plain file line cannot be edited: the focus goes back to OK.
		d[FILE_LINE].state &= ~SG_FOCUSED;
		d[OK].state |= SG_FOCUSED;
	}
	ShowFolder(s.path);
	ShowFile(s.fname);

	char *result = nullptr;
	bool keep_current = false;
	for (;;) {
		if (s.reload && !s.Load())
			break;
		// Must come before the rows are refilled, since it settles TopRow.
		UpdateScrollbar();
		if (RefreshRows) {
			if (!RefreshEntries(s.list, s.path, s.zip != nullptr))
				break;
			RefreshRows = false;
		}
		HostEvent ev;
		const int r = SDLGUI_DoDialog(d, &ev, keep_current);
		keep_current = true;
		// The check against the count guards against a row below the end of the list.
		if (r >= FIRST_ROW && r <= LAST_ROW && TopRow + r - FIRST_ROW < s.count) {
			if (!s.Choose(s.list[TopRow + r - FIRST_ROW]->d_name, zip_path_out != nullptr))
				break;
		}
		switch (r) {
		case FILE_LINE:
			snprintf(s.fname, sizeof(s.fname), "%s", FileLine);
			break;
		case UP: s.Up(); break;
		case CWD: s.GoTo(Paths_GetWorkingDir()); break;
		case HOME: s.GoTo(Paths_GetUserHome()); break;
		case ROOT:
			if (s.zip)
				s.LeaveZip();
			snprintf(s.path, sizeof(s.path), "%c", PATHSEP);
			snprintf(FolderLine, sizeof(FolderLine), "%s", s.path);
			s.CommonReset();
			break;
		case SCROLLBAR:
			DragStep();
			SDL_Delay(10);
			break;
		case ARROW_UP: ArrowStep(-1); break;
		case ARROW_DOWN: ArrowStep(1); break;
		case HIDDEN: s.CommonReset(); break;
		// Page down stops at the last full page: with 40 entries, going down from row 10 gives 24
		// and not 26.
		case SDLGUI_UNKNOWNEVENT:
			if (ev.type == HostEventType::KeyDown && ev.key == SDLK_PAGEUP)
				PageTo(TopRow - ROWS);
			else if (ev.type == HostEventType::KeyDown && ev.key == SDLK_PAGEDOWN)
				PageTo(TopRow + 2 * ROWS >= EntryCount ? EntryCount - ROWS : TopRow + ROWS);
			else if (ev.type == HostEventType::MouseButtonDown && ev.button == HOSTBUTTON_WHEELUP)
				ArrowStep(-1);
			else if (ev.type == HostEventType::MouseButtonDown && ev.button == HOSTBUTTON_WHEELDOWN)
				ArrowStep(1);
			break;
		default: break;
		}
		if (r == OK) {
			// Written only on OK, so a caller must set its pointer beforehand if it frees it in
			// all cases.
			if (zip_path_out) {
				char member[FILE_PATH_MAX];
				if (s.zip)
					snprintf(member, sizeof(member), "%s%s", s.zipdir, s.zipfile);
				else
					member[0] = '\0';
				*zip_path_out = strdup(member);
			}
			result = File_MakePath(s.path, s.fname, nullptr);
			break;
		}
		if (r == CANCEL || r == SDLGUI_QUIT || r == SDLGUI_ERROR || QuitRequested)
			break;
	}
	SDLGUI_ShowPointer(pointer);
	return result;
}

bool DlgFileSelect_Browse(const char *title, char *display, char *config_path, int display_width, bool allow_new)
{
	// After a cancel both strings stay as they were.
	char *chosen = SDLGui_FileSelect(title, config_path, nullptr, allow_new);
	if (!chosen)
		return false;
	if (!File_EndsWithSeparator(chosen) && (allow_new || File_Exists(chosen))) {
		snprintf(config_path, FILE_PATH_MAX, "%s", chosen);
		File_ShrinkName(display, chosen, display_width);
	} else {
		config_path[0] = '\0';
		display[0] = '\0';
	}
	free(chosen);
	return true;
}

DialogObject *DlgFileSelect_Dialog() { return FileSelectDialog; }
