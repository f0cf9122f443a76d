// Every command of `umbra`, in the order `umbra --help` lists them.
#pragma once

#include <span>

#include "commands/Command.h"

namespace umbra {

std::span<const CommandInfo* const> command_table();

}  // namespace umbra
