#include "support/mediaprobe.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstring>

bool MediaProbe_Available() { return std::system("ffprobe -version > /dev/null 2>&1") == 0; }

MediaProbe MediaProbe_Read(const std::string &path)
{
	MediaProbe probe;
	// One line per decoded frame ("video", "audio,<samples>"); anything
	// else on the merged output is what the reader reported.
	const std::string command =
		"ffprobe -v error -show_entries frame=media_type,nb_samples -of csv=p=0 '" + path + "' 2>&1";
	FILE *out = popen(command.c_str(), "r");
	if (!out)
		return probe;
	char line[512];
	while (fgets(line, sizeof(line), out)) {
		line[strcspn(line, "\r\n")] = '\0';
		unsigned long long samples = 0;
		if (strcmp(line, "video") == 0 || strcmp(line, "video,") == 0)
			probe.video_frames++;
		else if (sscanf(line, "audio,%llu", &samples) == 1)
			probe.audio_samples += samples;
		else
			probe.errors += std::string(line) + "\n";
	}
	const int status = pclose(out);
	probe.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
	return probe;
}
