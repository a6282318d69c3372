// The alert box: a message of up to four lines with OK, or OK and Cancel.
#pragma once

bool DlgAlert_Notice(const char *text); // OK only
bool DlgAlert_Query(const char *text);  // OK and Cancel; true for OK

// For the tests: the four line buffers after the layout of a text
void DlgAlert_Layout(const char *text);
const char *DlgAlert_Line(int n); // n = 0 to 3
