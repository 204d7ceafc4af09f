// Bit errors of a weak signal come by the thousand a minute, and the box keeps its log in RAM:
// each kind is told once per reception, for as long as the signal stays as it is.
#pragma once

// Logs the line unless one of the same format was told since the last ForgetBitErrors. Called
// by the reading thread's packet steps only.
void LogBitError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A new reception (another service, a restart): every kind is told once again. Called while
// no reading thread runs.
void ForgetBitErrors();
