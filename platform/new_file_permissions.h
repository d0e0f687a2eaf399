#pragma once

#include <QFileDevice>

namespace ruvo {

// The permissions the system gives a new file made without asking for less:
// read and write for everyone the process's creation mask allows.
QFileDevice::Permissions newFilePermissions();

} // namespace ruvo
