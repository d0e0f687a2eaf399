#pragma once

#include <QSettings>

namespace ruvo {

// Makes QSettings() keep the programs' settings in their usual file (Qt's INI
// text in varno.conf) through a format of our own, whose write fails when any
// byte of the new file did not reach the disk: Qt then keeps the earlier file
// whole and status() says AccessError, where Qt's own write could put a
// shortened file in its place and report success. Called first thing by
// every program that uses settings; returns the format.
QSettings::Format useSettingsFormat();

} // namespace ruvo
