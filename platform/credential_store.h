#pragma once

#include <QByteArray>

namespace ruvo {

// Generic credentials of this user by target name, kept in the desktop's
// Secret Service (the login keyring) and never in a file of our own.

// The secret stored under `target`, or an empty array when there is none or
// the store cannot be reached.
QByteArray readGenericCredential(const QByteArray& target);

// Stores `secret` under `target`, replacing what was there; false when the
// store refused or cannot be reached.
bool writeGenericCredential(const QByteArray& target, const QByteArray& secret);

// Removes the credential under `target`; true also when there was none.
bool deleteGenericCredential(const QByteArray& target);

} // namespace ruvo
