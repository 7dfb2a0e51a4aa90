#pragma once

// Registers the calibration page ("View_D01_4_1"), the workout page ("View_D03"), its settings page ("View_D02_2") and, until the results pages are
// built, a titled stand-in for "View_D06" that shows the hand-over figures.
void RegisterWorkoutTemplates();
