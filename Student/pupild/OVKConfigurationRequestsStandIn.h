// The configuration requests now live in the class framework; kept so that
// existing includes keep building.
#pragma once

#include "OrvelleKit/OVKConfigurationRequests.h"
