#include "cli/CommandTable.h"

namespace umbra {

// Each is defined in its own file in commands/; adding a command is that
// file and its name here, in both lists. `help` is not among them: it reads
// the parser's own help texts, so the command line (CommandLine.cpp) owns it.
extern const CommandInfo kListCommand, kTraceCommand, kRenderCommand, kSettingsCommand, kRunCommand,
    kConfigCommand, kPanelCommand, kGalleryCommand, kVersionCommand, kSaverCommand, kMonitorsCommand;

namespace {
const CommandInfo* const kCommands[] = {
    &kListCommand, &kTraceCommand, &kRenderCommand, &kSettingsCommand,
    &kRunCommand,  &kConfigCommand, &kPanelCommand, &kGalleryCommand, &kVersionCommand, &kSaverCommand,
    &kMonitorsCommand,
};
}  // namespace

std::span<const CommandInfo* const> command_table() { return kCommands; }

}  // namespace umbra
