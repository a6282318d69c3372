// Command-line options: the option table, parsing into the configuration
// record and the start-up requests, and the usage text.
#pragma once

bool Options_Parse(int argc, const char *const argv[]);
void Options_ShowUsage(const char *error, const char *optarg);
int Options_NoParachuteFlag();
