#include "cli/run_state.h"

RunSettingsRecord RunSettings;
std::FILE* ReportStream = stdout;
std::FILE* StatusStream = stderr;
std::array<std::uint8_t, kChunkSize> ReadBuffer;

void init_run_state() {
    RunSettings = RunSettingsRecord{};
}
