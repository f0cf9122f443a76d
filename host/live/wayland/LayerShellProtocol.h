// The layer-shell protocol's client code for C++: wayland-scanner names one
// of its arguments `namespace`, a keyword here.
#pragma once

#include <wayland-client.h>

#define namespace name_space
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
