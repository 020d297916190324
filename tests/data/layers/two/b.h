#pragma once
#include "a.h"
#include "../one/a.h"
#include "missing/nowhere.h"
