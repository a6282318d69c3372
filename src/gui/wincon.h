// The console window for the log, the trace and the debugger console.
#pragma once

// Start-up calls this once the configuration is read. Where the program
// has no console of its own the standard streams are reopened on a new
// one when bConsoleWindow asks for it; on this host they are already the
// terminal's (or wherever the user redirected them), so nothing changes.
void WinCon_Open();
