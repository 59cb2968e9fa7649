// How the shell runs its browser engine: pages drawn in software, no zygotes without a sandbox, small caches.
#include "shell/session/forms/BrowserEngine.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QWebEngineProfile>

namespace BrowserEngine {

namespace {
// The guide's pages are a few hundred KiB; a cache far beyond that only holds memory.
constexpr int kHttpCacheBytes = 8 * 1024 * 1024;
constexpr const char* kGlIntegration = "QT_XCB_GL_INTEGRATION";

bool glIntegrationSetHere = false;

bool hasFlag(const QByteArray& flags, const QByteArray& name) {
  for (const QByteArray& flag : flags.split(' '))
    if (flag == name || flag.startsWith(name + '=')) return true;
  return false;
}

void addFlag(QByteArray& flags, const QByteArray& flag) {
  const qsizetype eq = flag.indexOf('=');
  if (hasFlag(flags, eq < 0 ? flag : flag.left(eq))) return;
  if (!flags.isEmpty()) flags += ' ';
  flags += flag;
}
}  // namespace

void prepare() {
  // The shell's pages are still pictures and text: drawing them in software keeps OpenGL (and the
  // shader compiler it brings, tens of MiB) out of the shell. A user who chose another scene graph
  // backend keeps it, and OpenGL with it.
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // The engine makes an OpenGL context at start-up whether or not anything draws with it;
    // without a GL integration that context is never made and no GL driver is loaded.
    if (!qEnvironmentVariableIsSet(kGlIntegration)) {
      qputenv(kGlIntegration, "none");
      glIntegrationSetHere = true;
    }
  } else {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  }
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  // The shell's pages are still pictures and text: no GPU process for them.
  addFlag(flags, "--disable-gpu");
  // Without a sandbox the zygote processes only make a renderer start sooner; the shell starts its
  // renderers early, so they would be two processes kept for nothing.
  if (!qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX") || hasFlag(flags, "--no-sandbox"))
    addFlag(flags, "--no-zygote");
  // No limit on renderer processes: with the guide's two browsers sharing one renderer, the web
  // channel of the visible one stopped answering after its first page (a guide that takes no
  // clicks). The loading browser goes once its page is followed instead (see movieGuide).
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

void tune() {
  // The programs the shell starts get the environment the shell was given.
  if (glIntegrationSetHere) {
    qunsetenv(kGlIntegration);
    glIntegrationSetHere = false;
  }
  QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
  profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile->setHttpCacheMaximumSize(kHttpCacheBytes);
}

}  // namespace BrowserEngine
