#pragma once
#include "one/a.h"
#include "low/low.h"
