#pragma once
#include "../low/low.h"
#include "two/b.h"
