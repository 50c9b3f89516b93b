// The criteria of a fit as the windows show them, one text a criterion of
// the table, so that a criterion added there shows everywhere; and a
// model's parameters as the calibration window's lines write them.
#pragma once

#include <QString>

#include "files/extensions.h"
#include "files/storeparameters.h"
#include "model/criteria.h"

// A figure of a window with decimals, "-" for none (not a number).
QString FixedFigure(double value, int decimals);
// Its name as a sentence starts it: "Volume error".
QString CriterionCaption(const TCriterionInfo& info);
// "NSE 0.9989", "volume error -0.30 %": finer than a report's decimals,
// since a change of a parameter moves the fourth; "-" for none.
QString CriterionFigure(const TCriterionInfo& info, double value, bool asCaption = false);
// Every criterion but R square (the output file prints that), joined by
// commas: the Output tab's line.
QString RunCriteriaText(const TFitCriteria& fit);

// "maximum storage 100, initial storage 80, escape rate 2", as stored.
QString StoreText(const TStoreParameters& s);
// ", slow flow share 0.25, reaction factor 0.0123" when the slow path is on.
QString SlowPathText(const TExtensions& e);
// ", snow pack: degree-day factor 2.658, memory weight 0.012, threshold 5.00
// degrees C" when the pack is on; searched is whether it was asked for.
QString SnowText(const TExtensions& e, bool searched);
