// The object the media library page talks to, and the script that reports the page's mouse to it.
#include "shell/library/forms/PlaylistPageBridge.h"

#include <QFile>

namespace {

// Runs in a world of its own, so the page's scripts neither see nor call the library. It listens on
// the document, leaving the elements' own handlers to the page.
const char* const kPointerScript = R"JS(
(function () {
  var buttons = { playbutton_over: 0, repeatbutton_over: 1, exitbutton_over: 2 };
  function where(node) {
    for (; node && node !== document; node = node.parentNode) {
      if (node.nodeType !== 1) continue;
      var name = node.getAttribute('name');
      if (buttons.hasOwnProperty(name)) return [0, buttons[name]];
      if (node.id === 'selectionControl')
        return [1, Array.prototype.indexOf.call(document.querySelectorAll('[id=selectionControl]'), node)];
    }
    return null;
  }
  new QWebChannel(qt.webChannelTransport, function (channel) {
    var library = channel.objects.library;
    document.addEventListener('mouseover', function (e) {
      var at = where(e.target);
      if (at) library.pointAt(at[0], at[1]);
    });
    document.addEventListener('click', function (e) {
      var at = where(e.target);
      if (at) library.activate(at[0], at[1]);
    });
    library.ready();
  });
})();
)JS";

}  // namespace

QString PlaylistPageBridge::pageScript() {
  QFile channelLibrary(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  QString script;
  if (channelLibrary.open(QIODevice::ReadOnly)) script = QString::fromUtf8(channelLibrary.readAll());
  return script + QString::fromLatin1(kPointerScript);
}
