#pragma once
// Text and number conversion, all of it.
#include "text/ConWrite.h"
#include "text/DateTime.h"
#include "text/NumText.h"
#include "text/TextOps.h"
