// What the control bar shows: its own visibility, the button group, play or pause, title and times.
#include "shell/session/ControlBarModel.h"
