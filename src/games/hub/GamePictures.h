#pragma once

#include "engine/canvas/Sprite.h"

// The hub's pictures, drawn in code: a cover per game and one for the wall
// game's cards.
enum class GamePicture { Wall, Mole, Torch, ReactionFlow };
engine::SpritePtr DrawGamePicture(GamePicture which);
