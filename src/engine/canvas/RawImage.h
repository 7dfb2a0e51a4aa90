#pragma once

// RawImage lives with Image (they share the geometry helpers).
#include "engine/canvas/Image.h"
