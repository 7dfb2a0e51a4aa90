#pragma once

#include <string>

// The health page's units: the server keeps stature in millimetres and
// weight in grams, the page shows and picks centimetres and kilograms.
namespace health_units {

// Picked values to stored ones, rounded to the nearest unit: a product cut
// toward zero in single precision stores 64.2 kg as 64199 g.
int CentimetresToMillimetres(float cm);
int KilogramsToGrams(float kg);

// A value in its shortest form, no trailing zeros ("175.5", "180", "64.2").
std::string ShortestText(double value);
// A picked (single-precision) value in its shortest form: 64.2f gives "64.2".
std::string PickedText(float value);
std::string HeightText(int millimetres);  // "175.5cm"
std::string WeightText(int grams);        // "64.2kg"

}  // namespace health_units
