// The real X tests (tests/x11) drive the program with real mouse and keys and read back what it
// shows through this probe. It is there only when DIPDESK_TEST_PROBE is set: each line on
// standard input is then answered on standard output with one JSON line, the widgets on screen,
// or for a line "a" what a screen reader finds in each visible window (AccessCensus.h).
#pragma once

void InstallTestProbeWhenAsked();
