// The viewer child process as the launcher sees it.
#include "shell/playback/ViewerSpawner.h"
