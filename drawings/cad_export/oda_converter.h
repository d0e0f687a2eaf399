#pragma once

#include <QString>
#include <QStringList>

namespace ruvo {

// What is known of an outside DWG converter program.
struct OdaConverterCheck {
    QString executable;
    QString platform; // "Windows x64", "macOS arm64", "Linux ELF" ... or empty
    QString version;
    QString message; // why it cannot be used; empty when it can
    bool usable = false;

    bool operator==(const OdaConverterCheck&) const = default;
};

// Looks at a program file chosen by the user without starting it.
OdaConverterCheck inspectOdaConverter(const QString& path);

// DWG is paused: always the unusable answer with the paused message.
OdaConverterCheck probeOdaConverter(const QString& program, const QStringList& arguments);

// Stands for a converter run: starts nothing and throws the paused message.
[[noreturn]] void throwDwgPaused(const QString& program, const QStringList& arguments);

// "ODA／DWG 功能已暫停；請使用 DXF。"
QString dwgPausedMessage();

} // namespace ruvo
