#pragma once

// The multicast callback moved to the engine core (the video component and
// the belt share it).
#include "engine/core/MulticastEvent.h"
