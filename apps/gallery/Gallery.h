#pragma once

namespace engine {
class GameObject;
}

namespace gallery {

// Builds one canvas "Gallery" with every control of the toolkit, laid out
// for a 1280 x 720 reference screen, plus an event system.
engine::GameObject* BuildGallery();

}  // namespace gallery
