// The executable's entry: everything else lives in the core library, so the
// tests can drive the same start-up code.
#include "main.h"

int main(int argc, char **argv)
{
	return Main_Program(argc, argv);
}
