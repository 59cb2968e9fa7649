// The click forwarder: the one object the guide pages reach.
#include "shell/guide/forms/clsForward.h"

#include <QMetaObject>

void clsForward::Set_Destination(QObject* oInObject, const char* sInMethod) {
  target_ = oInObject;
  method_ = sInMethod;
  armed_ = true;
}

int clsForward::My_Default_Method() {
  if (armed_ && target_) QMetaObject::invokeMethod(target_, method_.constData(), Qt::QueuedConnection);
  return 0;
}
