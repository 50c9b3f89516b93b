// A quick guess at the least-squares pair of reservoirs and alpha that
// starts where the pair of a store judged before lay. A calibration judges
// thousands of stores that differ little from one another, and their pairs
// differ as little: looking near the last one costs a few passes over the
// record where a look over every alpha costs some twenty-five.
#pragma once

#include <span>

#include "model/search.h"

// Each number of reservoirs' best candidate (1..10000) of a store judged
// before; 0: none known, the guess looks over the whole range.
struct TPairHint {
  int Candidate[MaxReservoirs + 1]{};
};

// The pair of least sum of squares as far as a local look finds it: a
// lattice of candidates spaced evenly on a log scale, looked at around the
// hint's candidates and further out until each number of reservoirs has
// its least lattice sum between two greater ones; then each number of
// reservoirs that may hold the least sum narrowed down to the single
// candidate whose neighbours both have greater sums. With one least sum for
// each number of reservoirs over the lattice the answer does not depend on
// the hint. found (when given) gets each number of reservoirs' best
// candidate, the hint of the next store. Series 0-based, of one length.
TPairGuess GuessPairNear(std::span<const double> measured, std::span<const double> rech,
                         double delta, const double (&candidates)[CascadeColumns + 1],
                         const TPairHint& hint, TPairHint* found = nullptr);
