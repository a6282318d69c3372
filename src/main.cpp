// Dovrin's entry point. The start-up and shut-down sequence grows here as
// the components land.
#include <cstdio>

int main(int argc, char **argv)
{
	(void)argc;
	(void)argv;
	std::fprintf(stderr, "Dovrin v" DOVRIN_VERSION "\n");
	return 0;
}
