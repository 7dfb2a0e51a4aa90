#pragma once

namespace engine {
class GameObject;
}

namespace gallery {

// The gallery's two sections, switched by its tab bar.
enum class Section { Controls, Theme };

// Builds the gallery for the current screen: the "Gallery" canvas with every
// control of the toolkit, the "Theme" canvas with the app's colours, text
// roles, icons and page kit (in the app's reference units), and the
// "Sections" canvas with the tab bar between them, plus an event system.
// Each section lays out for landscape or portrait, and is built again when
// the screen turns. Returns the object that owns them.
engine::GameObject* BuildGallery(Section section = Section::Controls);
// Shows `section` of a gallery made by BuildGallery.
void ShowSection(engine::GameObject* gallery, Section section);

// The toast or the loading pop-up of the theme, as the app shows them.
enum class Popup { Toast, Loading };
void ShowDemoPopup(Popup popup);

}  // namespace gallery
