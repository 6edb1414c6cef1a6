// One program of the three; the build names its profile.

#include "entry/Program.h"

int main(int argc, char** argv)
{
    return runProgram(ZOV_PROFILE(), argc, argv);
}
