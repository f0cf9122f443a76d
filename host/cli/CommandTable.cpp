#include "cli/CommandTable.h"

namespace umbra {

// Each is defined in its own file in commands/; adding a command is that
// file and its name here, in both lists.
extern const CommandSpec kListCommand, kTraceCommand, kRenderCommand, kSettingsCommand, kRunCommand,
    kConfigCommand, kPanelCommand, kGalleryCommand, kSaverCommand;

namespace {
const CommandSpec* const kCommands[] = {
    &kListCommand, &kTraceCommand, &kRenderCommand, &kSettingsCommand,
    &kRunCommand,  &kConfigCommand, &kPanelCommand, &kGalleryCommand, &kSaverCommand,
};
}  // namespace

std::span<const CommandSpec* const> command_table() { return kCommands; }

}  // namespace umbra
