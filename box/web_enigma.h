// enigma's own web pages that the worker reads: the PID list, the status table and the
// audio switch.
#pragma once
#include "box/receiver.h"
#include "box/web_server.h"

void AddEnigmaRoutes(WebServer* server, Receiver* receiver, const Credentials& credentials);

// The page bodies, apart from HTTP.
std::string PidListPage(const ViewerState& view);
std::string StatusPage(const ViewerState& view);
// The audio switch's language (the audio PID, decimal or 0x hex) and channel (0-2): false
// when either is not a whole number in range.
bool ParseAudioParameters(const std::string& language, const std::string& channel, int* pid, int* channelOut);
