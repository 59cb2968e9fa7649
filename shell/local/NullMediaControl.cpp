// A media control that plays nothing and never changes state, for shells and tests that need no picture.
#include "shell/local/NullMediaControl.h"
