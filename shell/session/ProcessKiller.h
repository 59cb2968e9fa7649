// Ends running viewer processes by executable name.
#pragma once

#include <QString>

// Ends every process of this user whose executable file name ends with name (compared without case);
// true when at least one matched. Other users' processes and this process are never touched.
bool killProcessesByName(const QString& name);
