// An axis over low..high rounded out to numbers a reader takes in at a
// glance. Qt rounds from the axis's present number of ticks and changes that
// number as it rounds, so rounding the same range again coarsens it (0..30
// in four ticks, then 0..40 in three): the ticks go back to five first, and
// the same range always draws the same axis.
#pragma once

#include <QtCharts/QValueAxis>

inline void SetNiceRange(QValueAxis* axis, double low, double high) {
  axis->setTickCount(5);
  axis->setRange(low, high);
  axis->applyNiceNumbers();
}
