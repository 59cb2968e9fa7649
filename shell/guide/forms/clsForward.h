// The click forwarder: the one object the guide pages reach. The page's items call its default
// method; once armed it calls a method of the guide form by name, with no arguments.
#pragma once

#include <QObject>
#include <QPointer>

class clsForward : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // Stores the target and the method (a slot or invokable method without arguments) and arms.
  void Set_Destination(QObject* oInObject, const char* sInMethod);
  bool armed() const { return armed_; }

  // What a click on a wired item calls; the page sees nothing of the target.
  Q_INVOKABLE int My_Default_Method();

 private:
  QPointer<QObject> target_;
  QByteArray method_;
  bool armed_ = false;
};
