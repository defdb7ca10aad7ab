#pragma once
// Measures the skin generator draws into pictures and the forms lay out by.

namespace kit {

// The height of a slider groove's band. A groove picture is as tall as its
// thumb with the band across its middle; a range bar drawn over the groove
// takes the same rows.
constexpr int kGrooveBand = 6;

}  // namespace kit
