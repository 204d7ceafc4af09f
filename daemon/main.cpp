// Tezo: supervisor daemon without arguments, subtitle worker with -nodaemon.
#include "daemon/entry.h"

int main(int argc, char** argv)
{
    return TezoMain(argc, argv);
}
