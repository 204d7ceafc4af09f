// tezo-scan-ts's output: the file's tables, the settings it went by, and per service its
// streams and what the worker would show, with the reasons.
#pragma once
#include <string>

#include "daemon/settings.h"
#include "tools/scan-ts/scan_records.h"
#include "tools/scan-ts/ts_tables.h"
#include "tools/scan-ts/worker_choice.h"

void PrintTables(const TsTables& tables);
void PrintSettings(const SettingsRecord& settings, const std::string& channelsPath);
void PrintService(const TsTables& tables, const ScanRecords& scan, const StatusReport& report,
                  const WorkerChoice& choice);
