// A low layer that reaches up.
#pragma once
#include "high/high.h"
#include <vector>
