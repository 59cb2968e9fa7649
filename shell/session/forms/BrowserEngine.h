// How the shell runs its browser engine: pages drawn in software (no OpenGL in the shell, no GPU
// process), no zygote processes where there is no sandbox, and small caches.
#pragma once

namespace BrowserEngine {

// Before the application object exists. Settings the user gave (QT_QUICK_BACKEND, the engine's
// flags in QTWEBENGINE_CHROMIUM_FLAGS) are kept and only completed.
void prepare();
// Once the application object exists: the default profile's caches held small.
void tune();

}  // namespace BrowserEngine
