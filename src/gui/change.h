// Applying a changed configuration to the running machine: which changes
// need a reset, which components are shut down and started again, and the
// options given at run time (settings dialogs, remote control, debugger).
#pragma once

#include "configuration.h"

bool Change_FieldsDiffer(const ConfigParams &old_config, const ConfigParams &new_config);
bool Change_NeedsReset(const ConfigParams &old_config, const ConfigParams &new_config);
// Makes new_config the live configuration (unless it is already) and brings
// every component in step with it; old_config is what was in force.
void Change_ApplyConfiguration(const ConfigParams &old_config, const ConfigParams &new_config, bool force_reset);
// Options given at run time; false when they do not parse or the user
// declines the reset they need (the configuration then stays as it was).
bool Change_ApplyCommandLine(int argc, const char *const argv[]);
// A --memstate among options given at run time restores its snapshot once
// they are applied (at start-up the machine's start restores it).
void Change_RestoreGivenSnapshot();
// The same from one text of words separated by white space; a blank after a
// backslash stays in its word. The text is changed in place.
bool Change_ApplyCommandText(char *text);
