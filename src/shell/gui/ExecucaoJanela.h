#pragma once

// The program with its window: whether a display can show it, and the run itself.

// True when a windowing platform is at hand: QT_QPA_PLATFORM is set, or an X11 or Wayland display.
bool JanelaDisponivel();

// Single-instance test, the start-up sequence with the window's own steps, the window (or the
// notification-area icon when it starts hidden) until the closing sequence ends the process.
// `depuracao` switches debug mode on once the start-up is over. Returns the exit status.
int ExecutaJanela(int argc, char* argv[], bool depuracao);
