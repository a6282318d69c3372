// The sound dialog (enable, synchronisation, playback rate, YM mixing,
// sound capture) and the devices dialog (printer, RS232, MIDI).
#include "gui/dialogs.h"

#include "configuration.h"
#include "file.h"
#include "gui/dlgfileselect.h"
#include "gui/sdlgui.h"
#include "sound/sound.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Visible widths of the file name lines in characters. They match the widths of the name rows in
// the tables, and the display buffers are one byte longer for the terminator.
constexpr int CAPTURE_WIDTH = 34, DEVICE_WIDTH = 46;

// CaptureName is a display copy, shortened to fit its line; the full name stays in the
// configuration. RecordText and StopText share the shortcut R, since they take turns on the same
// button.
char SoundTitle[] = "SOUND", EnabledText[] = "_Enabled", SyncText[] = "Syn_chronize",
     QualityText[] = "Playback quality:", F11025[] = "11_025 Hz", F12517[] = "_12517 Hz", F16000[] = "1_6000 Hz",
     F22050[] = "_22050 Hz", F25033[] = "25033 _Hz", F32000[] = "_32000 Hz", F44100[] = "_44100 Hz",
     F48000[] = "4_8000 Hz", F50066[] = "_50066 Hz", MixingText[] = "YM voices mixing:", MathText[] = "_Math model",
     TableText[] = "_ST table", LinearText[] = "_Linear", CaptureTitle[] = "Capture YM/WAV",
     FileText[] = "File name (*.wav / *.ym):", CaptureName[CAPTURE_WIDTH + 1], BrowseText[] = " _Browse ",
     RecordText[] = "_Record sound", StopText[] = "Stop _recording", BackText[] = "Back to main menu";

// The nine rate buttons stand in the same order as Rates, column by column, because the position
// in the group is used as the index. The text row before the mixing buttons keeps the two radio
// groups apart.
DialogObject SoundDialog[] = {
	{SGBOX, 0, 0, 0, 0, 40, 25, nullptr, 0},
	{SGBOX, 0, 0, 1, 1, 38, 13, nullptr, 0},
	{SGTEXT, 0, 0, 4, 2, 5, 1, SoundTitle, 0},
	{SGCHECKBOX, 0, 0, 13, 2, 9, 1, EnabledText, 0},
	{SGCHECKBOX, 0, 0, 25, 2, 13, 1, SyncText, 0},
	{SGTEXT, 0, 0, 4, 4, 17, 1, QualityText, 0},
	{SGRADIOBUT, 0, 0, 2, 6, 10, 1, F11025, 0},
	{SGRADIOBUT, 0, 0, 2, 7, 10, 1, F12517, 0},
	{SGRADIOBUT, 0, 0, 2, 8, 10, 1, F16000, 0},
	{SGRADIOBUT, 0, 0, 15, 6, 10, 1, F22050, 0},
	{SGRADIOBUT, 0, 0, 15, 7, 10, 1, F25033, 0},
	{SGRADIOBUT, 0, 0, 15, 8, 10, 1, F32000, 0},
	{SGRADIOBUT, 0, 0, 28, 6, 10, 1, F44100, 0},
	{SGRADIOBUT, 0, 0, 28, 7, 10, 1, F48000, 0},
	{SGRADIOBUT, 0, 0, 28, 8, 10, 1, F50066, 0},
	{SGTEXT, 0, 0, 4, 10, 10, 1, MixingText, 0},
	{SGRADIOBUT, 0, 0, 2, 12, 12, 1, MathText, 0},
	{SGRADIOBUT, 0, 0, 15, 12, 10, 1, TableText, 0},
	{SGRADIOBUT, 0, 0, 28, 12, 8, 1, LinearText, 0},
	{SGBOX, 0, 0, 1, 15, 38, 7, nullptr, 0},
	{SGTEXT, 0, 0, 13, 16, 14, 1, CaptureTitle, 0},
	{SGTEXT, 0, 0, 2, 17, 26, 1, FileText, 0},
	{SGTEXT, 0, 0, 2, 18, 34, 1, CaptureName, 0},
	{SGBUTTON, 0, 0, 28, 17, 8, 1, BrowseText, 0},
	{SGBUTTON, 0, 0, 12, 20, 16, 1, RecordText, 0},
	{SGBUTTON, SG_DEFAULT, 0, 10, 23, 20, 1, BackText, 0},
	{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
};
// Row indices into SoundDialog: FREQ covers rows 6 to 14 and MIXING rows 16 to 18.
enum { ENABLED = 3, SYNC = 4, FREQ = 6, MIXING = 16, BROWSE = 23, RECORD = 24, SOUND_BACK = 25 };
// Adding a rate means changing this list, RATES and the button rows together, and then the later
// row indices too.
constexpr int Rates[] = {11025, 12517, 16000, 22050, 25033, 32000, 44100, 48000, 50066};
constexpr int RATES = 9;

// The five browse labels are the same word with the underscore moved, which gives B, O, W, S and
// E. Five equal labels would stop the program in CollectShortcuts as duplicates.
char DeviceTitle[] = "Devices setup", PrinterText[] = "Enable _printer emulation", PrintToText[] = "Print to file:",
     PrinterBrowse[] = "_Browse", PrinterName[DEVICE_WIDTH + 1], Rs232Text[] = "Enable _RS232 emulation",
     OutText[] = "Write RS232 output to file:", OutBrowse[] = "Br_owse", OutName[DEVICE_WIDTH + 1],
     InText[] = "Read RS232 input from file:", InBrowse[] = "Bro_wse", InName[DEVICE_WIDTH + 1],
     MidiText[] = "Enable _MIDI emulation", MidiInText[] = "Read MIDI input from file:",
     MidiInBrowse[] = "Brow_se", MidiInName[DEVICE_WIDTH + 1], MidiOutText[] = "Write MIDI output to file:",
     MidiOutBrowse[] = "Brows_e", MidiOutName[DEVICE_WIDTH + 1];

// Each browse button is followed directly by the line showing its file name. The button rows 5,
// 10, 13, 18 and 21 are repeated as numbers in DlgDevice_Show and have to be kept in step with
// this table.
DialogObject DeviceDialog[] = {
	{SGBOX, 0, 0, 0, 0, 52, 24, nullptr, 0},
	{SGTEXT, 0, 0, 20, 1, 13, 1, DeviceTitle, 0},
	{SGBOX, 0, 0, 1, 3, 50, 4, nullptr, 0},
	{SGCHECKBOX, 0, 0, 2, 3, 26, 1, PrinterText, 0},
	{SGTEXT, 0, 0, 2, 5, 10, 1, PrintToText, 0},
	{SGBUTTON, 0, 0, 42, 5, 8, 1, PrinterBrowse, 0},
	{SGTEXT, 0, 0, 3, 6, 46, 1, PrinterName, 0},
	{SGBOX, 0, 0, 1, 8, 50, 6, nullptr, 0},
	{SGCHECKBOX, 0, 0, 2, 8, 24, 1, Rs232Text, 0},
	{SGTEXT, 0, 0, 2, 10, 10, 1, OutText, 0},
	{SGBUTTON, 0, 0, 42, 10, 8, 1, OutBrowse, 0},
	{SGTEXT, 0, 0, 3, 11, 46, 1, OutName, 0},
	{SGTEXT, 0, 0, 2, 12, 10, 1, InText, 0},
	{SGBUTTON, 0, 0, 42, 12, 8, 1, InBrowse, 0},
	{SGTEXT, 0, 0, 3, 13, 46, 1, InName, 0},
	{SGBOX, 0, 0, 1, 15, 50, 6, nullptr, 0},
	{SGCHECKBOX, 0, 0, 2, 15, 23, 1, MidiText, 0},
	{SGTEXT, 0, 0, 2, 17, 26, 1, MidiInText, 0},
	{SGBUTTON, 0, 0, 42, 17, 8, 1, MidiInBrowse, 0},
	{SGTEXT, 0, 0, 3, 18, 46, 1, MidiInName, 0},
	{SGTEXT, 0, 0, 2, 19, 26, 1, MidiOutText, 0},
	{SGBUTTON, 0, 0, 42, 19, 8, 1, MidiOutBrowse, 0},
	{SGTEXT, 0, 0, 3, 20, 46, 1, MidiOutName, 0},
	{SGBUTTON, SG_DEFAULT, 0, 16, 22, 20, 1, BackText, 0},
	{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
};
enum { PRINTER = 3, RS232 = 8, MIDI = 16, DEVICE_BACK = 23 };

// The five browse buttons: title, field and display line
struct DeviceFile {
	// Row of the button in DeviceDialog, compared with the result of a run.
	int button;
	const char *title;
	// Points at the full name inside Config, and display at the shortened copy on the screen. The
	// record owns neither.
	char *field;
	char *display;
};

} // namespace

void DlgSound_Show()
{
	DialogObject *d = SoundDialog;
	ConfigSound &s = Config.Sound;
	SDLGUI_CenterDialog(d);
	Dialog_SetCheck(d, ENABLED, s.bEnableSound);
	Dialog_SetCheck(d, SYNC, s.bEnableSoundSync);
	// Stays -1 when the configured frequency is not near a listed rate.
	int rate = -1;
	// A rate matches when it is less than 500 Hz away: 44000 selects 44100. The listed rates are
	// more than 1000 Hz apart, so their ranges do not overlap and at most one matches.
	for (int i = 0; i < RATES; i++)
		if (s.nPlaybackFreq > Rates[i] - 500 && s.nPlaybackFreq < Rates[i] + 500)
			rate = i;
	Dialog_SetRadio(d, FREQ, RATES, rate);
	// The buttons run opposite to the stored numbers: 3 is the first button, 2 the second, and
	// other values select the third. The end of the function maps them back the same way, so an
	// unlisted value is stored as 1.
	Dialog_SetRadio(d, MIXING, 3, s.YmVolumeMixing == 3 ? 0 : s.YmVolumeMixing == 2 ? 1 : 2);
	File_ShrinkName(CaptureName, s.szYMCaptureFileName, CAPTURE_WIDTH);
	// The label follows the recorder's state, as a capture may have been started before the dialog
	// was opened.
	d[RECORD].text = Sound_IsRecording() ? StopText : RecordText;

	int result;
	do {
		result = SDLGUI_DoDialog(d, nullptr, false);
		if (result == BROWSE) {
			// Both the shortened line and the configured name are handed over, so the choice does
			// not wait for the write-back after the loop.
			DlgFileSelect_Browse("Capture file:", CaptureName, s.szYMCaptureFileName, CAPTURE_WIDTH, true);
		} else if (result == RECORD) {
			if (Sound_IsRecording()) {
				d[RECORD].text = RecordText;
				Sound_StopRecording();
			} else {
				// A name of three characters or fewer is too short to hold even an extension such
				// as ".ym" with something before it, so a default is used. It goes into the
				// configuration and also into the displayed line, so the user sees where the sound
				// is written.
				if (strlen(s.szYMCaptureFileName) <= 3) {
					snprintf(s.szYMCaptureFileName, sizeof(s.szYMCaptureFileName), "./dovrin.wav");
					File_ShrinkName(CaptureName, s.szYMCaptureFileName, CAPTURE_WIDTH);
				}
				// The next run of the dialog draws this label, and CollectShortcuts reads it again
				// then.
				d[RECORD].text = StopText;
				Sound_StartRecording(s.szYMCaptureFileName);
			}
		}
	} while (result != SOUND_BACK && !Dialog_LoopEnds(result));

	s.bEnableSound = Dialog_GetCheck(d, ENABLED);
	s.bEnableSoundSync = Dialog_GetCheck(d, SYNC);
	// With no button selected the frequency is kept. Otherwise the exact listed rate is stored, so
	// a configured 44000 becomes 44100 even if the user changed nothing.
	if (const int chosen = Dialog_GetRadio(d, FREQ, RATES); chosen >= 0)
		s.nPlaybackFreq = Rates[chosen];
	const int mixing = Dialog_GetRadio(d, MIXING, 3);
	s.YmVolumeMixing = mixing == 0 ? 3 : mixing == 1 ? 2 : 1;
}

void DlgDevice_Show()
{
	DialogObject *d = DeviceDialog;
	SDLGUI_CenterDialog(d);
	Dialog_SetCheck(d, PRINTER, Config.Printer.bEnablePrinting);
	Dialog_SetCheck(d, RS232, Config.RS232.bEnableRS232);
	Dialog_SetCheck(d, MIDI, Config.Midi.bEnableMidi);
	// This table lets one loop serve the five buttons. It is built on each call, but it points at
	// the lasting Config fields and display buffers.
	const DeviceFile files[] = {
		{5, "Printer output:", Config.Printer.szPrintToFileName, PrinterName},
		{10, "RS232 output:", Config.RS232.szOutFileName, OutName},
		{13, "RS232 input:", Config.RS232.szInFileName, InName},
		{18, "MIDI input:", Config.Midi.sMidiInFileName, MidiInName},
		{21, "MIDI output:", Config.Midi.sMidiOutFileName, MidiOutName},
	};
	// The lines are filled before the first run, because the dialog draws the buffers as they are.
	for (const DeviceFile &f : files)
		File_ShrinkName(f.display, f.field, DEVICE_WIDTH);

	int result;
	do {
		// A browse button ends the run, the file selector works while this dialog is not running,
		// and the next turn draws the dialog again with the new name. The check boxes keep their
		// state in the table between turns.
		result = SDLGUI_DoDialog(d, nullptr, false);
		for (const DeviceFile &f : files)
			if (result == f.button)
				DlgFileSelect_Browse(f.title, f.display, f.field, DEVICE_WIDTH, true);
	} while (result != DEVICE_BACK && !Dialog_LoopEnds(result));

	// The three switches are stored on leaving, whichever result ended the loop.
	Config.Printer.bEnablePrinting = Dialog_GetCheck(d, PRINTER);
	Config.RS232.bEnableRS232 = Dialog_GetCheck(d, RS232);
	Config.Midi.bEnableMidi = Dialog_GetCheck(d, MIDI);
}
