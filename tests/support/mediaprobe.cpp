#include "support/mediaprobe.h"

#include <sys/wait.h>

#include <cstdio>
#include <sstream>

#include "support/command.h"

bool MediaProbe_Available() { return Command_Run({.args = {"ffprobe", "-version"}, .out = "/dev/null"}) == 0; }

MediaProbe MediaProbe_Read(const std::string &path)
{
	MediaProbe probe;
	// One line per decoded frame ("video", "audio,<samples>"); anything
	// else on the merged output is what the reader reported.
	std::string text;
	const int status =
	    Command_Read({.args = {"ffprobe", "-v", "error", "-show_entries", "frame=media_type,nb_samples", "-of", "csv=p=0", path}},
	                 &text);
	std::istringstream lines(text);
	for (std::string line; std::getline(lines, line);) {
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		unsigned long long samples = 0;
		if (line == "video" || line == "video,")
			probe.video_frames++;
		else if (sscanf(line.c_str(), "audio,%llu", &samples) == 1)
			probe.audio_samples += samples;
		else
			probe.errors += line + "\n";
	}
	probe.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
	return probe;
}
