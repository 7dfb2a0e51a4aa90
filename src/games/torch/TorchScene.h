#pragma once

// The scene "Torch": three torches that slide in on the right, the hand
// torches, the panels and the end screen, drawn in code over the pages.
void BuildTorchScene();

// Registers the templates "HandTorch" and "ScorePromptText".
void RegisterTorchTemplates();
