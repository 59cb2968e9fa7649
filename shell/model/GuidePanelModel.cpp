// The guide form's item panel: the state text, the selected title and the per-item buttons, and the
// running download's title and percentage. Cores set it; the guide form draws it.
#include "shell/model/GuidePanelModel.h"
