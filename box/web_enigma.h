// enigma's own web pages that the worker reads: the PID list, the status table and the
// audio switch.
#pragma once
#include "box/receiver.h"
#include "box/web_server.h"

void AddEnigmaRoutes(WebServer* server, Receiver* receiver, const Credentials& credentials);

// The page bodies, apart from HTTP.
std::string PidListPage(const ViewerState& view);
std::string StatusPage(const ViewerState& view);
