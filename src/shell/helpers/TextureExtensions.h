#pragma once

#include <string>

#include "engine/media/Texture.h"

// Copies, crops, saves and loads pictures.
class TextureExtensions {
public:
    // A new picture holding the camera picture's current pixels (null for none).
    static engine::TexturePtr ToTexture2D(const engine::Texture* texture);
    // The block of w x h pixels starting at column x, row y (rows counted
    // from the bottom). Null when the block does not lie inside the source.
    static engine::TexturePtr SpTexture2D(const engine::Texture* tex, int x, int y, int w, int h);
    // False for none; else writes the picture as PNG, replacing the file.
    static bool SaveFile(const engine::Texture* texture2D, const std::string& file);
    // Null when the file does not exist or holds no PNG or JPEG picture.
    static engine::TexturePtr LoadTexture2D(const std::string& file);
};
