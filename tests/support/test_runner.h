#pragma once

// Runs the binary's tests the way the shared main does: its own HOME and XDG
// folders, the programs' settings format and a QApplication. For binaries
// with a main of their own that first handle arguments of their own.
int runVarnoTests(int argc, char** argv);
