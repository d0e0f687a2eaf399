#pragma once

#include <QByteArray>
#include <QSettings>

namespace ruvo {

// Qt's INI settings text, read and written as QSettings' IniFormat does on
// this system: a section per first key part ("[General]" for keys without
// one), %-escaped key parts, C-style string escapes, quoted values with ';',
// ',' or '=', comma lists, and "@ByteArray(...)", "@Variant(...)" (a
// QDataStream of Qt 4.0's version), "@DateTime(...)", "@Rect(...)",
// "@Size(...)", "@Point(...)", "@String(...)" and "@Invalid()" for the rest.
// What one writes the other reads unchanged, in either direction.
QByteArray encodeIniSettings(const QSettings::SettingsMap& settings);

// Every key the text holds. Lines that are not a section, a key or a comment
// are passed over, as Qt passes them over; wellFormed says whether there were any.
QSettings::SettingsMap decodeIniSettings(const QByteArray& text, bool* wellFormed = nullptr);

} // namespace ruvo
