// The program's entry: command line, signals, and the supervisor daemon's loop.
#pragma once
#include <csignal>

// Written by the signal handler, polled by the main loops.
extern volatile bool daemonMode;
extern volatile sig_atomic_t running;
extern volatile sig_atomic_t startRequested;

#define TEZO_BINARY_PATH "/var/bin/Tezo"

void SignalHandler(int signalNumber);

// The whole program: returns the exit status (0 on every path).
int TezoMain(int argc, char** argv);
