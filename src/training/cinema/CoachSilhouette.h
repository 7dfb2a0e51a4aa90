#pragma once

#include "engine/media/Texture.h"

// The coach figure of the AR set-up page: a standing figure drawn in code on
// a transparent picture of the course video's shape (16:9), the figure as
// tall and as centred as the coach in the course video, so the figure the
// user places covers the coach the workout then shows there.
engine::TexturePtr MakeCoachSilhouette(int width = 480, int height = 270);
