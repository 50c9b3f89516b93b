// The routing of the data module's workspaces: the 1-based series of the
// design's runs handed to the engine's routines, with the messages and
// flags the design's runs leave.
#pragma once

#include <optional>
#include <vector>

#include "files/storeparameters.h"
#include "model/routing.h"

class TDMQuorell;

// Recharge of every point of the variant's series in dm's workspaces.
// Returns false when the run stops on a wrong time step or a maximum
// storage of 0 or less; the message has been shown and the flag set.
bool RoutePreReservoir(TDMQuorell& dm, TRouteVariant variant);

// Fills Run rows 1..n of the cascade table for every point and RunCalc from
// the last of them, with one time step Delta for every step.
void RouteCascade(TDMQuorell& dm, double alpha, int n, TRouteVariant variant);

// The runoff the model gives for a rainfall series (0-based, one time step
// throughout), routed as the prediction routes it; empty when the routing
// stops (its message shown through dm). Records made by the model itself
// come from this.
std::optional<std::vector<double>> ModelRunoff(TDMQuorell& dm, const std::vector<double>& times,
                                               const std::vector<double>& rains,
                                               const TStoreParameters& store, int nrOfRes,
                                               double alpha, double runIni);
