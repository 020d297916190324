// The engine's listener list, under the name the economy's headers use.
#pragma once

#include "platform/engine/event.h"
